' Tells where the smoke type library is registered for the platform given
' (win32 or win64): prints "registered: PATH" or "not registered", and exits
' with 0 when it could tell. (wine's cscript ends a script that fails with
' status 0 and without a word, so a caller checks the output too.)
Option Explicit
Dim shell, path
If WScript.Arguments.Count <> 1 Then WScript.Quit 1
Set shell = CreateObject("WScript.Shell")
On Error Resume Next
path = shell.RegRead("HKCR\TypeLib\{C03364BC-5BCD-4C1B-A753-B1E5A95A9740}\1.0\0\" & WScript.Arguments(0) & "\")
If Err.Number = 0 Then
  WScript.Echo "registered: " & path
Else
  WScript.Echo "not registered"
End If
WScript.Quit 0
