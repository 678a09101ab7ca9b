' ExecuteSQL of TessimFake.Database: what it records (LastSQL, LastBinds),
' how it answers each parameter for each mode and kind, the blocks it
' refuses and the failures a test chooses for it. And what loaded generated
' code relies on: Character, and LoadScript's ChrW and Option Explicit.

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

' A block that declares a variable of a type that no server has, or of a
' string or raw type without a length, fails as it would there, and is not
' recorded.
Sub RefusesUndeclarableVariables()
  Dim db, refused, i, accepted, block
  Set db = NewDatabase()
  refused = Array(Array("unknownType", "which does not exist"), _
                  Array("TABLE", "which does not exist"), Array("VARRAY", "which does not exist"), _
                  Array("table", "which does not exist"), Array("VARCHAR2", "without a length"), _
                  Array("VARCHAR", "without a length"), Array("STRING", "without a length"), _
                  Array("NVARCHAR2", "without a length"), Array("RAW", "without a length"), _
                  Array("varchar2", "without a length"), Array("VARCHAR2 ", "without a length"))
  On Error Resume Next
  For i = 0 To UBound(refused)
    db.ExecuteSQL "declare result " & refused(i)(0) & "; Begin :result := PKG.F(); end;"
    CheckError &H80004005, refused(i)(1), "a variable of the type """ & refused(i)(0) & """"
  Next
  On Error GoTo 0
  Check db.LastSQL, "", "LastSQL after the refused calls"
  accepted = Array("VARCHAR2(40)", "varchar2 (40)", "RAW(16)", "NVARCHAR2(10)", "STRING(5)", _
                   "NUMBER", "CLOB", "DATE")
  For i = 0 To UBound(accepted)
    block = "declare result " & accepted(i) & "; Begin :result := PKG.F(); end;"
    db.ExecuteSQL block
    Check db.LastSQL, block, "a variable of the type """ & accepted(i) & """"
  Next
  db.ExecuteSQL "Begin :result := PKG.F(); end;"
  Check db.LastSQL, "Begin :result := PKG.F(); end;", "a function's block without a variable"
End Sub

' FailExecuteSQLAt n, number, source, description: the n-th ExecuteSQL from
' then on raises exactly that error and records nothing; the calls before and
' after it run.
Sub FailsTheChosenCall()
  Dim db, errors, i, n, number, source, description
  errors = Array(Array(1, &H80040E14, "Tessim Server", "the order is locked"), _
                 Array(3, 5, "", ""), _
                 Array(2, -1, "Kiv", "a description" & vbCrLf & "of two lines"))
  For i = 0 To UBound(errors)
    Set db = NewDatabase()
    db.Parameters.Add "A", 1, MODE_BOTH, 2
    db.ExecuteSQL "call 0"
    db.FailExecuteSQLAt errors(i)(0), errors(i)(1), errors(i)(2), errors(i)(3)
    For n = 1 To errors(i)(0) + 1
      On Error Resume Next
      db.ExecuteSQL "call " & n
      number = Err.Number : source = Err.Source : description = Err.Description
      On Error GoTo 0
      If n = errors(i)(0) Then
        Check number, errors(i)(1), "the number of the failed call " & n
        Check source, errors(i)(2), "the source of the failed call " & n
        Check description, errors(i)(3), "the description of the failed call " & n
        Check db.LastSQL, "call " & (n - 1), "LastSQL after the failed call " & n
        Check db.Parameters("A").Value, n + 1, "A, not answered by the failed call " & n
      Else
        Check number, 0, "the error of call " & n & " with the failure at " & errors(i)(0)
        Check db.LastSQL, "call " & n, "LastSQL of call " & n
      End If
    Next
    Check db.Parameters.Count, 1, "the parameters, left to their caller"
  Next
End Sub

' The failure chosen last counts its calls from then on; 0 chooses none.
Sub ChoosesFailuresAgain()
  Dim db
  Set db = NewDatabase()
  db.FailExecuteSQLAt 1, 5, "first", "first"
  db.FailExecuteSQLAt 2, 7, "second", "second"
  db.ExecuteSQL "call 1"
  On Error Resume Next
  db.ExecuteSQL "call 2"
  CheckError 7, "second", "the failure chosen last"
  db.FailExecuteSQLAt 1, 5, "none", "none"
  db.FailExecuteSQLAt 0, 5, "none", "none"
  db.ExecuteSQL "call 3"
  CheckNoError "a call after FailExecuteSQLAt 0"
  db.FailExecuteSQLAt -1, 5, "", ""
  CheckError 5, "no call has the number -1", "a negative call number"
  db.FailExecuteSQLAt 1, 0, "", ""
  CheckError 5, "the error number 0 is no error", "the error number 0"
  db.FailExecuteSQLAt 1, 5, ""
  CheckError 450, "", "FailExecuteSQLAt without a description"
  db.ExecuteSQL "call 4"
  CheckNoError "a call after the refused choices"
  On Error GoTo 0
  Check db.LastSQL, "call 4", "LastSQL of the last call"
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

' Every code from 0 to 65535 gives one character, each above the one before
' in a binary comparison: the character of that code (wine's engine has no
' AscW to ask).
Sub GivesTheCharacterOfEachCode()
  Dim db, code, previous, current, wrong
  Set db = NewDatabase()
  Check db.Character(65), "A", "Character(65)"
  Check db.Character(0), Chr(0), "Character(0)"
  previous = db.Character(0)
  wrong = 0
  For code = 1 To 65535
    current = db.Character(code)
    If Len(current) <> 1 Or StrComp(previous, current, vbBinaryCompare) <> -1 Then
      If wrong = 0 Then Fail "Character(" & code & ") is not one character after the one before"
      wrong = wrong + 1
    End If
    previous = current
  Next
  Check wrong, 0, "codes whose character is wrong"
  On Error Resume Next
  previous = db.Character(-1)
  CheckError 5, "no UTF-16 character has the code -1", "Character(-1)"
  previous = db.Character(65536)
  CheckError 5, "no UTF-16 character has the code 65536", "Character(65536)"
  On Error GoTo 0
End Sub

' LoadScript's ChrW gives Character's, and neither it nor another load
' leaves a fake object alive; an undeclared variable stops the loaded code.
Sub LoadsCodeAsGeneratedCodeNeedsIt()
  Dim db, text, loaded, objectsBefore
  Set db = NewDatabase()
  text = "Function Text()" & vbCrLf & _
         "  Text = ""Pr"" & ChrW(252) & ""fe"" & ChrW(8364) & ChrW(0)" & vbCrLf & _
         "End Function" & vbCrLf & _
         "Sub UsesAnUndeclaredVariable()" & vbCrLf & _
         "  undeclared = 1" & vbCrLf & _
         "End Sub" & vbCrLf & _
         "Function DeclaresItsVariable()" & vbCrLf & _
         "  Dim declared" & vbCrLf & _
         "  declared = KIVPARM_BOTH" & vbCrLf & _
         "  DeclaresItsVariable = declared" & vbCrLf & _
         "End Function"
  Set loaded = LoadScript(text)
  objectsBefore = db.LiveFakeObjects
  Check loaded.Text(), "Pr" & db.Character(252) & "fe" & db.Character(8364) & Chr(0), "ChrW"
  Set loaded = LoadScript(text)
  Check loaded.Text(), "Pr" & db.Character(252) & "fe" & db.Character(8364) & Chr(0), _
        "ChrW of the second load"
  Check db.LiveFakeObjects, objectsBefore, "fake objects alive after ChrW and a second load"
  Check loaded.DeclaresItsVariable(), 3, "a declared variable"
  On Error Resume Next
  loaded.UsesAnUndeclaredVariable
  CheckTrue Err.Number <> 0, "an undeclared variable raises an error"
  Err.Clear
  On Error GoTo 0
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
BeginCase "variables refused" : RefusesUndeclarableVariables : EndCase
BeginCase "a chosen call failed" : FailsTheChosenCall : EndCase
BeginCase "failures chosen again" : ChoosesFailuresAgain : EndCase
BeginCase "type names" : RecordsTypeNames : EndCase
BeginCase "characters" : GivesTheCharacterOfEachCode : EndCase
BeginCase "loaded code" : LoadsCodeAsGeneratedCodeNeedsIt : EndCase
On Error GoTo 0
Finish
