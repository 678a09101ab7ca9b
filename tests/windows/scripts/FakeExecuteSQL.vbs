' ExecuteSQL of TessimFake.Database: what it records (LastSQL, LastBinds)
' and how it answers each parameter for each mode and kind.

Const MODE_INPUT = 1
Const MODE_OUTPUT = 2
Const MODE_BOTH = 3
Const SQL = "Begin PKG.PROC(:A); end;"

Function NewDatabase()
  Set NewDatabase = CreateObject("TessimFake.Database")
End Function

' The value that Parameters(name) holds after one ExecuteSQL, for a single
' parameter added with `value`, `mode` and `serverType`.
Function Answered(value, mode, serverType)
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "P", value, mode, serverType
  db.ExecuteSQL SQL
  If IsObject(db.Parameters("P").Value) Then
    Set Answered = db.Parameters("P").Value
  Else
    Answered = db.Parameters("P").Value
  End If
End Function

Sub RecordsNothingBeforeACall()
  Dim db
  Set db = NewDatabase()
  Check db.LastSQL, "", "LastSQL"
  Check db.LastBinds, "", "LastBinds"
  db.ExecuteSQL SQL
  Check db.LastSQL, SQL, "LastSQL of a call without parameters"
  Check db.LastBinds, "", "LastBinds of a call without parameters"
End Sub

' Values as CStr writes them; Null as "Null", an object as its default
' member's value, a table as its elements in brackets.
Sub RecordsEveryParameterInOrder()
  Dim db, delivery, table
  Set db = NewDatabase()
  delivery = DateSerial(2024, 5, 31)
  db.Parameters.Add "N", 42, MODE_INPUT, 2
  db.Parameters.Add "R", 2.5, MODE_INPUT, 2
  db.Parameters.Add "S", "text", MODE_INPUT, 1
  db.Parameters.Add "D", delivery, MODE_INPUT, 12
  db.Parameters.Add "E", Empty, MODE_INPUT, 1
  db.Parameters.Add "U", Null, MODE_OUTPUT, 108
  db.Parameters.Add "O", NewScriptObject("pallet"), MODE_INPUT, 108
  db.Parameters.Add "B", True, MODE_INPUT, 252
  db.Parameters.AddTable "T", MODE_INPUT, 1, 3
  Set table = db.Parameters("T")
  table(0) = 1
  table(1) = "two"
  db.Parameters.AddTable "Z", MODE_OUTPUT, 1, 0
  db.ExecuteSQL SQL
  Check db.LastSQL, SQL, "LastSQL"
  Check db.LastBinds, "N=42; R=2.5; S=text; D=" & CStr(delivery) & "; E=; U=Null; O=pallet; " & _
                      "B=True; T=[1, two, ]; Z=[]", "LastBinds"
End Sub

' LastBinds holds the values the call was given, before its answers.
Sub RecordsBeforeAnswering()
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "A", 1, MODE_BOTH, 2
  db.Parameters.Add "B", "b", MODE_OUTPUT, 1
  db.ExecuteSQL SQL
  Check db.LastBinds, "A=1; B=b", "LastBinds of the first call"
  db.ExecuteSQL "second"
  Check db.LastSQL, "second", "LastSQL of the second call"
  Check db.LastBinds, "A=2; B=B", "LastBinds of the second call"
  Check db.Parameters("A").Value, 3, "answered twice"
End Sub

Sub LeavesInputAlone()
  Dim pallet
  Set pallet = NewScriptObject("pallet")
  Check Answered(41, MODE_INPUT, 2), 41, "a number"
  Check Answered("ab", MODE_INPUT, 1), "ab", "text"
  CheckTrue IsNull(Answered(Null, MODE_INPUT, 1)), "Null"
  CheckTrue Answered(pallet, MODE_INPUT, 108) Is pallet, "an object"
End Sub

' Output: an object for the server types of objects, whose default member
' gives the parameter's name; the name as text for the others.
Sub AnswersOutput()
  Dim objectTypes, plainTypes, i, answer
  objectTypes = Array(102, 108, 110, 112, 113, 114, 115, 247, 248)
  plainTypes = Array(0, 1, 2, 12, 96, 101, 109, 111, 116, 246, 249, 250, 251)
  For i = 0 To UBound(objectTypes)
    Set answer = Answered(Null, MODE_OUTPUT, objectTypes(i))
    Check CStr(answer), "P", "the default member of the object for server type " & objectTypes(i)
  Next
  For i = 0 To UBound(plainTypes)
    Check Answered(Null, MODE_OUTPUT, plainTypes(i)), "P", "the answer for server type " & plainTypes(i)
  Next
  Check Answered(5, MODE_OUTPUT, 2), "P", "output ignores the value given"
End Sub

' The "result" of a function: added as output, its server type put later.
Sub AnswersResultByItsServerTypePut()
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "result", 0, MODE_OUTPUT
  db.Parameters("result").serverType = 108
  db.ExecuteSQL SQL
  CheckTrue IsObject(db.Parameters("result").Value), "the result is an object"
  Check CStr(db.Parameters("result").Value), "result", "its default member"
End Sub

' Both: a number or a date one more, text with "!", the same object, a
' Boolean negated, the parameter's name for Empty and Null.
Sub AnswersBoth()
  Dim pallet, delivery
  Set pallet = NewScriptObject("pallet")
  delivery = DateSerial(2024, 2, 28)
  Check Answered(41, MODE_BOTH, 2), 42, "an integer"
  Check Answered(2.5, MODE_BOTH, 2), 3.5, "a double"
  Check Answered(CLng(-1), MODE_BOTH, 2), 0, "a negative number"
  Check Answered("ab", MODE_BOTH, 1), "ab!", "text"
  Check Answered("", MODE_BOTH, 1), "!", "empty text"
  Check Answered(delivery, MODE_BOTH, 12), DateSerial(2024, 2, 29), "a date"
  Check VarType(Answered(delivery, MODE_BOTH, 12)), vbDate, "a date stays a date"
  Check Answered(Empty, MODE_BOTH, 1), "P", "Empty"
  Check Answered(Null, MODE_BOTH, 1), "P", "Null"
  Check Answered(True, MODE_BOTH, 252), False, "a Boolean"
  CheckTrue Answered(pallet, MODE_BOTH, 108) Is pallet, "an object"
End Sub

Sub AnswersTables()
  Dim db, modes, expected, m, table, position
  modes = Array(MODE_INPUT, MODE_OUTPUT, MODE_BOTH)
  expected = Array(Array(1, "x", Empty), Array("T(0)", "T(1)", "T(2)"), Array(2, "x!", "T"))
  For m = 0 To 2
    Set db = NewDatabase()
    db.Parameters.AddTable "T", modes(m), 2, 3, 22
    Set table = db.Parameters("T")
    table(0) = 1
    table(1) = "x"
    db.ExecuteSQL SQL
    Check db.LastBinds, "T=[1, x, ]", "LastBinds of a table of mode " & modes(m)
    For position = 0 To 2
      Check table(position), expected(m)(position), _
            "T(" & position & ") of a table of mode " & modes(m)
    Next
  Next
End Sub

Sub FailsAsAutomationDoes()
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "A", Array(1, 2), MODE_BOTH
  On Error Resume Next
  db.ExecuteSQL
  CheckError 450, "", "ExecuteSQL without SQL"
  db.ExecuteSQL SQL
  CheckError 13, "cannot answer a value of variant type 8204 in the parameter A", _
             "an array in a parameter of mode both"
  db.LastSQL = "x"
  CheckError 438, "", "a put of LastSQL"
  On Error GoTo 0
  Check db.LastBinds, "A=(type 8204)", "LastBinds of an array"
End Sub

' A block that declares a variable of a type that no server has fails as it
' would there, and is not recorded.
Sub RefusesTypesThatDoNotExist()
  Dim db, types, i, declared
  Set db = NewDatabase()
  types = Array("unknownType", "TABLE", "VARRAY", "table")
  On Error Resume Next
  For i = 0 To UBound(types)
    db.ExecuteSQL "declare result " & types(i) & "; Begin :result := PKG.F(); end;"
    CheckError &H80004005, "which does not exist", "a variable of the type " & types(i)
  Next
  On Error GoTo 0
  Check db.LastSQL, "", "LastSQL after the refused calls"
  declared = "declare result VARCHAR2; Begin :result := PKG.F(); end;"
  db.ExecuteSQL declared
  Check db.LastSQL, declared, "a variable of a type that exists"
End Sub

' LastTypeNames: the type name of each parameter given one, as it was given.
Sub RecordsTypeNames()
  Dim db
  Set db = NewDatabase()
  db.Parameters.Add "A", Null, MODE_OUTPUT, 108, "POINT_T"
  db.Parameters.Add "B", 1, MODE_INPUT, 2
  db.Parameters.Add "C", Null, MODE_INPUT, 108, "SCOTT.""Odd"" T"
  db.ExecuteSQL SQL
  Check db.LastTypeNames, "A=POINT_T; C=SCOTT.""Odd"" T", "LastTypeNames"
End Sub

On Error Resume Next
BeginCase "before any call" : RecordsNothingBeforeACall : EndCase
BeginCase "LastBinds: every parameter, in order" : RecordsEveryParameterInOrder : EndCase
BeginCase "LastBinds before the answers" : RecordsBeforeAnswering : EndCase
BeginCase "input" : LeavesInputAlone : EndCase
BeginCase "output" : AnswersOutput : EndCase
BeginCase "a function's result" : AnswersResultByItsServerTypePut : EndCase
BeginCase "both" : AnswersBoth : EndCase
BeginCase "tables" : AnswersTables : EndCase
BeginCase "failures" : FailsAsAutomationDoes : EndCase
BeginCase "types that do not exist" : RefusesTypesThatDoNotExist : EndCase
BeginCase "type names" : RecordsTypeNames : EndCase
On Error GoTo 0
Finish
