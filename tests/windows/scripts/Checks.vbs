' Checks for the VBScript tests, put in front of each test by
' RunScript.cmake (after Option Explicit and the constants FIXTURES_DIR,
' EXAMPLES_DIR and OUTPUT_DIR).
'
' A test is a list of cases at the top level, under On Error Resume Next:
'   BeginCase "what the case is about" : CaseSub : EndCase
' An error that a case does not expect ends that case, and EndCase reports
' it; the test goes on with the next case. Finish prints PASS, the line that
' RunScript.cmake looks for, when no check failed.
'
' wine's script engine has no Execute, ExecuteGlobal, Eval, GetRef or Join,
' and TypeName(Nothing) crashes it; nothing here or in the tests uses them.

Dim failedChecks, caseName, loadedScript
failedChecks = 0
caseName = "(before the first case)"

Sub BeginCase(name)
  caseName = name
  Err.Clear
End Sub

Sub EndCase()
  If Err.Number <> 0 Then
    Fail "stopped by error " & Err.Number & " (0x" & Hex(Err.Number) & "): " & Err.Description
  End If
  Err.Clear
End Sub

Sub Fail(what)
  failedChecks = failedChecks + 1
  WScript.Echo "FAIL [" & caseName & "] " & what
End Sub

Sub Finish()
  If failedChecks = 0 Then
    WScript.Echo "PASS"
    WScript.Quit 0
  End If
  WScript.Echo failedChecks & " check(s) failed"
  WScript.Quit 1
End Sub

' A value as a message shows it: text in quotes, the rest with its type.
Function Shown(value)
  If IsObject(value) Then
    If value Is Nothing Then
      Shown = "Nothing"
    Else
      Shown = "an object"
    End If
  ElseIf IsArray(value) Then
    Shown = "an array"
  ElseIf IsNull(value) Then
    Shown = "Null"
  ElseIf IsEmpty(value) Then
    Shown = "Empty"
  ElseIf VarType(value) = vbString Then
    Shown = """" & value & """"
  Else
    Shown = CStr(value) & " (" & TypeName(value) & ")"
  End If
End Function

' Equal as values, where Empty, Null and objects equal only themselves
' (VBScript's = finds Empty equal to 0 and to "").
Function SameValue(actual, expected)
  SameValue = False
  If IsObject(actual) Or IsObject(expected) Then
    If IsObject(actual) And IsObject(expected) Then SameValue = (actual Is expected)
  ElseIf IsArray(actual) Or IsArray(expected) Then
    SameValue = False
  ElseIf IsNull(actual) Or IsNull(expected) Then
    SameValue = IsNull(actual) And IsNull(expected)
  ElseIf IsEmpty(actual) Or IsEmpty(expected) Then
    SameValue = IsEmpty(actual) And IsEmpty(expected)
  Else
    SameValue = (actual = expected)
  End If
End Function

Sub Check(actual, expected, what)
  If Not SameValue(actual, expected) Then
    Fail what & ": " & Shown(actual) & ", expected " & Shown(expected)
  End If
End Sub

Sub CheckTrue(condition, what)
  If Not condition Then Fail what
End Sub

' After a statement run under On Error Resume Next: that it failed with
' `number` and a description that contains `descriptionPart`. Clears Err.
Sub CheckError(number, descriptionPart, what)
  Dim actualNumber, actualDescription
  actualNumber = Err.Number
  actualDescription = Err.Description
  Err.Clear
  If actualNumber = 0 Then
    Fail what & ": no error, expected error " & number
  ElseIf actualNumber <> number Then
    Fail what & ": error " & actualNumber & " (" & actualDescription & "), expected error " & number
  ElseIf InStr(actualDescription, descriptionPart) = 0 Then
    Fail what & ": the description """ & actualDescription & """ does not say """ & _
         descriptionPart & """"
  End If
End Sub

Sub CheckNoError(what)
  If Err.Number <> 0 Then Fail what & ": error " & Err.Number & " (" & Err.Description & ")"
  Err.Clear
End Sub

' A new TessimFake.Database with the describe file open.
Function OpenFake(describeFile)
  Dim database
  Set database = CreateObject("TessimFake.Database")
  database.Open describeFile
  Set OpenFake = database
End Function

Function Fixture(name)
  Fixture = FIXTURES_DIR & "/" & name
End Function

Function Example(name)
  Example = EXAMPLES_DIR & "/" & name
End Function

' Generated code, loaded into a script engine of its own under Option
' Explicit, so that a wrapper that uses an undeclared variable fails, with
' the Tessim parameter modes defined; the result is that script's global
' object, whose procedures take arguments by reference as the generated code
' declares them: `Set code = LoadScript(text)` then `code.PROC a, b, db`.
' (wine's engine has no ExecuteGlobal; a script control plays its part.) The
' control of the last load stays alive with the script.
'
' Generated code writes each character outside printable ASCII as ChrW(n),
' which wine's engine lacks (error 445): a ChrW of the loaded script's own,
' which shadows the missing one, stands in for it with the fake's Character.
' One fake, made at the first load, gives them to every load: wine's
' CreateObject keeps alive each class factory it used, so that a fake made
' at each ChrW would add one to the count of live fake objects each time.
Dim characterSource

Function LoadScript(code)
  If IsEmpty(characterSource) Then Set characterSource = CreateObject("TessimFake.Database")
  Set loadedScript = CreateObject("MSScriptControl.ScriptControl")
  loadedScript.Language = "VBScript"
  loadedScript.AddObject "TessimFakeCharacters", characterSource
  loadedScript.AddCode "Option Explicit" & vbCrLf & _
                       "Function ChrW(code)" & vbCrLf & _
                       "  ChrW = TessimFakeCharacters.Character(code)" & vbCrLf & _
                       "End Function" & vbCrLf & _
                       "Const KIVPARM_INPUT = 1" & vbCrLf & "Const KIVPARM_OUTPUT = 2" & vbCrLf & _
                       "Const KIVPARM_BOTH = 3" & vbCrLf & code
  Set LoadScript = loadedScript.CodeObject
End Function

' A value that an object's default member gives, as Tessim objects have:
' stands for the objects that scripts pass in.
Class ScriptObject
  Public Label
  Public Default Function Value()
    Value = Label
  End Function
End Class

Function NewScriptObject(label)
  Dim made
  Set made = New ScriptObject
  made.Label = label
  Set NewScriptObject = made
End Function

' For the tests that run generated code against a fake database: what a
' wrapper leaves behind after each call.
Dim watchedDatabase, fakeObjectsBefore

Sub WatchCalls(db)
  Set watchedDatabase = db
  fakeObjectsBefore = db.LiveFakeObjects
End Sub

' Every parameter and answer that the calls made is gone once the cases'
' variables are.
Sub CheckReleased()
  Check watchedDatabase.LiveFakeObjects, fakeObjectsBefore, "fake objects alive"
End Sub

' The SQL the last call sent, the parameters bound at that moment, and none
' left after it.
Sub CheckCall(sql, binds)
  Check watchedDatabase.LastSQL, sql, "the SQL sent"
  Check watchedDatabase.LastBinds, binds, "the parameters bound"
  Check watchedDatabase.Parameters.Count, 0, "the parameters left"
End Sub
