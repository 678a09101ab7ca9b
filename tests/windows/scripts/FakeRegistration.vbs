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

' Empty when the registry has no such value.
Function RegistryValue(path)
  On Error Resume Next
  RegistryValue = Empty
  RegistryValue = shell.RegRead(path)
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
  ElseIf actual <> expected Then
    Fault path & " is '" & actual & "', not '" & expected & "'"
  End If
End Sub

Sub ExpectRegistered(dll)
  Dim server
  server = RegistryValue(CLASS_KEY & "InprocServer32\")
  If IsEmpty(server) Then
    Fault "the class has no InprocServer32"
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

Sub ExpectGone(path)
  If Not IsEmpty(RegistryValue(path)) Then Fault path & " is left"
End Sub

Sub ExpectUnregistered()
  ExpectGone CLASS_KEY
  ExpectGone CLASS_KEY & "InprocServer32\"
  ExpectGone "HKCR\TessimFake.Database\"
  ExpectGone "HKCR\TessimFake.Database\CLSID\"
  ExpectGone "HKCR\TessimFake.Database.1\"
  ExpectGone "HKCR\TessimFake.Database.1\CLSID\"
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
