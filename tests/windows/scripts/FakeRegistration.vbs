' Checks the registration of TessimFake.Database as the cscript that runs it
' (64- or 32-bit) sees it:
'   cscript FakeRegistration.vbs registered|unregistered DLL
' "registered": the class and both ProgIDs lead to DLL, in the apartment
' model, and CreateObject makes a database through each ProgID;
' "unregistered": none of that is left. Prints each fault, then PASS when
' there was none.
Option Explicit
Const CLASS_KEY = "HKCR\CLSID\{37BB5144-8153-434A-809F-BE5DCB402279}\"
Const CLASS_ID = "{37BB5144-8153-434A-809F-BE5DCB402279}"
Dim shell, faults
Set shell = CreateObject("WScript.Shell")
faults = 0

Sub Fault(what)
  faults = faults + 1
  WScript.Echo "FAIL " & what
End Sub

' What RegRead raises for a value that is not there; it raises the same for a
' key that is there but has no default value.
Const NOT_FOUND = &H80070002

' Empty when the registry has no such value; Null, with a fault, when the
' value may be there but cannot be read.
Function RegistryValue(path)
  On Error Resume Next
  RegistryValue = shell.RegRead(path)
  If Err.Number = NOT_FOUND Then
    RegistryValue = Empty
  ElseIf Err.Number <> 0 Then
    Fault path & " cannot be read: error " & Hex(Err.Number) & " " & Err.Description
    RegistryValue = Null
  End If
End Function

' Whether the key is there, with values or without: reg.exe of the script's
' own bitness, which sees the same view of the registry, exits with 0 for a
' key that it finds and 1 for one that it does not.
Function KeyExists(key)
  Dim status
  status = shell.Run("reg query """ & key & """", 0, True)
  If status > 1 Then Fault "reg query """ & key & """ exited with " & status
  KeyExists = (status <> 1)
End Function

Function CreatesDatabase(progId)
  Dim database
  On Error Resume Next
  Set database = CreateObject(progId)
  CreatesDatabase = False
  If Err.Number = 0 Then CreatesDatabase = (database.LiveObjects = 0)
End Function

Function SamePath(a, b)
  SamePath = (LCase(Replace(a, "/", "\")) = LCase(Replace(b, "/", "\")))
End Function

Sub ExpectValue(path, expected)
  Dim actual
  actual = RegistryValue(path)
  If IsEmpty(actual) Then
    Fault path & " is missing"
  ElseIf IsNull(actual) Then
    ' a fault already
  ElseIf actual <> expected Then
    Fault path & " is '" & actual & "', not '" & expected & "'"
  End If
End Sub

Sub ExpectRegistered(dll)
  Dim server
  server = RegistryValue(CLASS_KEY & "InprocServer32\")
  If IsEmpty(server) Then
    Fault "the class has no InprocServer32"
  ElseIf IsNull(server) Then
    ' a fault already
  ElseIf Not SamePath(server, dll) Then
    Fault "the class is served by '" & server & "', not '" & dll & "'"
  End If
  ExpectValue CLASS_KEY & "InprocServer32\ThreadingModel", "Apartment"
  ExpectValue CLASS_KEY & "ProgID\", "TessimFake.Database.1"
  ExpectValue CLASS_KEY & "VersionIndependentProgID\", "TessimFake.Database"
  ExpectValue "HKCR\TessimFake.Database\CLSID\", CLASS_ID
  ExpectValue "HKCR\TessimFake.Database\CurVer\", "TessimFake.Database.1"
  ExpectValue "HKCR\TessimFake.Database.1\CLSID\", CLASS_ID
  If Not CreatesDatabase("TessimFake.Database") Then Fault "CreateObject(""TessimFake.Database"") fails"
  If Not CreatesDatabase("TessimFake.Database.1") Then Fault "CreateObject(""TessimFake.Database.1"") fails"
End Sub

' The key and, with it, all below it.
Sub ExpectGone(key)
  If KeyExists(key) Then Fault key & " is left"
End Sub

Sub ExpectUnregistered()
  ExpectGone "HKCR\CLSID\" & CLASS_ID
  ExpectGone "HKCR\TessimFake.Database"
  ExpectGone "HKCR\TessimFake.Database.1"
  If CreatesDatabase("TessimFake.Database") Then Fault "CreateObject(""TessimFake.Database"") still works"
End Sub

If WScript.Arguments.Count <> 2 Then
  Fault "usage: FakeRegistration.vbs registered|unregistered DLL"
ElseIf WScript.Arguments(0) = "registered" Then
  ExpectRegistered WScript.Arguments(1)
ElseIf WScript.Arguments(0) = "unregistered" Then
  ExpectUnregistered
Else
  Fault "the first argument is neither registered nor unregistered"
End If
If faults = 0 Then WScript.Echo "PASS"
WScript.Quit faults
