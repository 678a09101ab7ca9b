' The parameters of TessimFake.Database as generated code uses them: Add,
' AddTable, Remove, Count, lookup by name, table elements by position, and
' the failures.

Const MODE_INPUT = 1
Const MODE_OUTPUT = 2
Const MODE_BOTH = 3

Function NewDatabase()
  Set NewDatabase = CreateObject("TessimFake.Database")
End Function

Sub AddsAndCounts()
  Dim db
  Set db = NewDatabase()
  Check db.Parameters.Count, 0, "Count of a new database"
  db.Parameters.Add "P_NUMBER", 42, MODE_INPUT, 2
  db.Parameters.Add "P_NAMED", "x", MODE_BOTH, 108, "POINT_T"
  db.Parameters.Add "result", 0, MODE_OUTPUT
  Check db.Parameters.Count, 3, "Count after three Add"
  Check db.Parameters("P_NUMBER").Value, 42, "Value"
  Check db.Parameters("P_NUMBER").Name, "P_NUMBER", "Name"
  Check db.Parameters("P_NUMBER").serverType, 2, "serverType"
  Check db.Parameters("P_NAMED").typeName, "POINT_T", "typeName"
  Check db.Parameters("P_NAMED").Mode, MODE_BOTH, "Mode"
  Check db.Parameters("result").serverType, 0, "serverType when Add leaves it out"
  Check db.Parameters("result").typeName, "", "typeName when Add leaves it out"
  Check db.Parameters.Item("P_NUMBER").Value, 42, "Item by name"
End Sub

' Scripts pass variables by reference; a parameter keeps the value that
' it was given, not the variable.
Sub CopiesValuesWhenAdded()
  Dim db, number
  Set db = NewDatabase()
  number = 7
  db.Parameters.Add "P_NUMBER", number, MODE_INPUT, 2
  number = 8
  Check db.Parameters("P_NUMBER").Value, 7, "the value after the variable changed"
  Check number, 8, "the variable"
End Sub

Sub PutsValueAndServerType()
  Dim db, pallet
  Set db = NewDatabase()
  db.Parameters.Add "result", 0, MODE_OUTPUT
  db.Parameters("result").serverType = 108
  Check db.Parameters("result").serverType, 108, "serverType after a put"
  db.Parameters("result").Value = "new"
  Check db.Parameters("result").Value, "new", "Value after a put"
  Set pallet = NewScriptObject("pallet")
  Set db.Parameters("result").Value = pallet
  CheckTrue db.Parameters("result").Value Is pallet, "an object put with Set"
End Sub

Sub RemovesByName()
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "A", 1, MODE_INPUT
  db.Parameters.Add "B", 2, MODE_INPUT
  db.Parameters.AddTable "T", MODE_INPUT, 2, 2
  db.Parameters.Add "C", 3, MODE_INPUT
  db.Parameters.Remove "B"
  db.Parameters.Remove "T"
  Check db.Parameters.Count, 2, "Count after two Remove"
  db.ExecuteSQL "Begin NULL; end;"
  Check db.LastBinds, "A=1; C=3", "the parameters left, in their order"
  db.Parameters.Add "B", 4, MODE_INPUT
  Check db.Parameters("B").Value, 4, "a removed name can be added again"
End Sub

' A table parameter of n elements has positions 0 to n - 1.
Sub ReadsAndWritesTableElements()
  Dim db, sizes, i, size, table, position, value
  Set db = NewDatabase()
  sizes = Array(0, 1, 3)
  For i = 0 To UBound(sizes)
    size = sizes(i)
    db.Parameters.AddTable "T" & size, MODE_BOTH, 2, size, 22
    Set table = db.Parameters("T" & size)
    For position = 0 To size - 1
      CheckTrue IsEmpty(table(position)), "T" & size & "(" & position & ") before it is written"
      table(position) = position * 10
    Next
    For position = 0 To size - 1
      Check table(position), position * 10, "T" & size & "(" & position & ") after it was written"
    Next
    On Error Resume Next
    value = table(size)
    CheckError 9, "no element at position " & size & " (it has " & size & ", from 0)", _
               "reading T" & size & "(" & size & ")"
    table(size) = 1
    CheckError 9, "no element at position " & size, "writing T" & size & "(" & size & ")"
    value = table(-1)
    CheckError 9, "no element at position -1", "reading T" & size & "(-1)"
    On Error GoTo 0
  Next
  Check table.serverType, 2, "serverType of a table"
  Check table.ElementSize, 22, "ElementSize of a table"
  Check table.Name, "T3", "Name of a table"
End Sub

' A parameter goes when it is removed and no script holds it any more.
Sub ReleasesRemovedParameters()
  Dim db, before, table
  Set db = NewDatabase()
  before = db.LiveFakeObjects
  db.Parameters.Add "A", 1, MODE_INPUT
  db.Parameters.AddTable "T", MODE_INPUT, 2, 3
  Check db.LiveFakeObjects, before + 2, "fake objects with two parameters"
  Set table = db.Parameters("T")
  db.Parameters.Remove "A"
  db.Parameters.Remove "T"
  Check db.LiveFakeObjects, before + 1, "fake objects while the script holds the removed table"
  Set table = Nothing
  Check db.LiveFakeObjects, before, "fake objects after the table is let go"
End Sub

Sub FailsAsAutomationDoes()
  Dim db, value
  Set db = NewDatabase()
  db.Parameters.Add "A", 1, MODE_INPUT
  On Error Resume Next
  db.Parameters.Remove "ABSENT"
  CheckError 5, "no parameter is named ""ABSENT""", "Remove of an absent name"
  value = db.Parameters("ABSENT").Value
  CheckError 5, "no parameter is named ""ABSENT""", "Parameters of an absent name"
  value = db.Parameters("a").Value
  CheckError 5, "no parameter is named ""a""", "names keep their letter case"
  db.Parameters.Add "A", 2, MODE_INPUT
  CheckError 457, "a parameter named ""A"" is present already", "Add of a present name"
  db.Parameters.AddTable "A", MODE_INPUT, 2, 3
  CheckError 457, "present already", "AddTable of a present name"
  db.Parameters.Add "M", 1, 0
  CheckError 5, "the mode 0 is none of", "Add with mode 0, as an undefined constant gives"
  db.Parameters.Add "M", 1, 4
  CheckError 5, "the mode 4 is none of", "Add with mode 4"
  db.Parameters.AddTable "M", 7, 2, 3
  CheckError 5, "the mode 7 is none of", "AddTable with mode 7"
  db.Parameters.AddTable "M", MODE_INPUT, 2, -1
  CheckError 5, "cannot have -1 elements", "AddTable with a negative size"
  db.Parameters.Add "M", 1
  CheckError 450, "", "Add without a mode"
  db.Parameters.AddTable "M", MODE_INPUT, 2
  CheckError 450, "", "AddTable without a size"
  db.Parameters.Add "M", 1, "input"
  CheckError 13, "", "a mode that is no number"
  db.Parameters("A").Name = "B"
  CheckError 438, "", "a put of Name"
  On Error GoTo 0
  Check db.Parameters.Count, 1, "Count after the failures"
End Sub

On Error Resume Next
BeginCase "Add and Count" : AddsAndCounts : EndCase
BeginCase "values copied when added" : CopiesValuesWhenAdded : EndCase
BeginCase "Value and serverType put" : PutsValueAndServerType : EndCase
BeginCase "Remove" : RemovesByName : EndCase
BeginCase "table elements" : ReadsAndWritesTableElements : EndCase
BeginCase "removed parameters released" : ReleasesRemovedParameters : EndCase
BeginCase "failures" : FailsAsAutomationDoes : EndCase

On Error GoTo 0
Finish
