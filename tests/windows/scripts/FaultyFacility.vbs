' Tessimcodewiz.Converter over a describe facility that fails or answers
' strangely, as a script sees it: each operation either gives a text or
' raises an error from Tessimcodewiz.Converter that names the package; no
' description stays alive, and the next operation gives the full text again.
' And a facility that calls back into the wizard in the middle of a call.
'
' The first metadata call of a load reads the package's type: a fault there
' makes the wizard show "ORDER_DESK is not a package name" and wait for a
' user, so the injected calls start at the second.

Dim desk, wizard
Set desk = OpenFake(Example("order_desk.json"))
Set wizard = CreateObject("Tessimcodewiz.Converter")
wizard.Init desk

Dim targets, fullTexts, calls, t
targets = Array("script", "module procedure", "class")
fullTexts = Array(Empty, Empty, Empty)

Function Generate(target)
  Dim name
  name = "order_status"
  Select Case target
    Case "script" : Generate = wizard.GenCodeForVBScript("ORDER_DESK")
    Case "module procedure" : Generate = wizard.GenProcCodeForVBModule("ORDER_DESK", name)
    Case "class" : Generate = wizard.GenVBClass("ORDER_DESK")
  End Select
End Function

desk.ResetCounts
For t = 0 To 2
  fullTexts(t) = Generate(targets(t))
Next
calls = desk.InvokeCount \ 3

' What the operations gave over all faults: a check that they were felt.
Dim fullTextsSeen, otherTextsSeen, errorsSeen
fullTextsSeen = 0 : otherTextsSeen = 0 : errorsSeen = 0

Sub CheckOneOperation(t, what)
  Dim text, number, description, source
  On Error Resume Next
  text = "unchanged"
  desk.ResetCounts
  Err.Clear
  text = Generate(targets(t))
  number = Err.Number : description = Err.Description : source = Err.Source
  Err.Clear
  If number <> 0 Then
    errorsSeen = errorsSeen + 1
    CheckTrue InStr(description, """ORDER_DESK""") > 0, what & ": the error names the package: " & description
    Check source, "Tessimcodewiz.Converter", what & ": the error's source"
    Check text, "unchanged", what & ": the result of the failed operation"
  ElseIf text = fullTexts(t) Then
    fullTextsSeen = fullTextsSeen + 1
  Else
    otherTextsSeen = otherTextsSeen + 1
  End If
  Check desk.LiveObjects, 0, what & ": descriptions alive afterwards"
End Sub

Sub CheckFault(member, kind)
  Dim n, t, ns, i
  If member = "FailWith" Then desk.FailWith kind Else desk.AnswerWith kind
  ' The n-th call at a stride through the load, then every n-th.
  For n = 2 To calls Step 29
    desk.FailAt n
    For t = 0 To 2
      CheckOneOperation t, member & " " & kind & ", FailAt " & n & ", " & targets(t)
    Next
  Next
  ns = Array(2, 3, 10, 100)
  For i = 0 To UBound(ns)
    desk.FailEvery ns(i)
    For t = 0 To 2
      CheckOneOperation t, member & " " & kind & ", FailEvery " & ns(i) & ", " & targets(t)
    Next
  Next
  desk.FailAt 0
  For t = 0 To 2
    CheckTrue Generate(targets(t)) = fullTexts(t), member & " " & kind & ": the next " & targets(t)
  Next
End Sub

Sub SurvivesEveryKindOfFault()
  Dim failures, answers, i
  failures = Array("exception", "E_FAIL", "RPC_E_DISCONNECTED", "E_OUTOFMEMORY", "Empty")
  answers = Array("Null", "Error", "Unknown", "ForeignObject", "Array", "Text", "Number", _
                  "Overflow", "TextWithNul", "NullText")
  For i = 0 To UBound(failures)
    CheckFault "FailWith", failures(i)
  Next
  For i = 0 To UBound(answers)
    CheckFault "AnswerWith", answers(i)
  Next
  WScript.Echo "full texts " & fullTextsSeen & ", other texts " & otherTextsSeen & ", errors " & _
               errorsSeen
  CheckTrue fullTextsSeen > 0 And otherTextsSeen > 0 And errorsSeen > 0, _
            "full texts, other texts and errors were seen: " & fullTextsSeen & ", " & _
            otherTextsSeen & ", " & errorsSeen
End Sub

Sub RefusesUnknownFaults()
  On Error Resume Next
  desk.FailWith "Null"
  CheckError 5, "no fault is named ""Null""", "an answer's name for a failure"
  desk.AnswerWith "timeout"
  CheckError 5, "no fault is named ""timeout""", "an unknown answer"
  On Error GoTo 0
End Sub

' Called by the fake on Describe: generates another target of the same
' package in the middle of the call.
Class NestedCall
  Public Text
  Public Default Function Run()
    Text = wizard.GenCodeForVBScript("ORDER_DESK")
  End Function
End Class

Sub GivesBothTextsOfANestedCall()
  Dim nested, name, text
  Set nested = New NestedCall
  desk.CallBackOnDescribe nested
  name = "order_status"
  text = wizard.GenProcCodeForVBModule("ORDER_DESK", name)
  desk.CallBackOnDescribe Nothing
  Check nested.Text, fullTexts(0), "the text of the nested call"
  Check text, fullTexts(1), "the text of the call around it"
  Check desk.LiveObjects, 0, "descriptions alive afterwards"
End Sub

On Error Resume Next
BeginCase "every kind of fault" : SurvivesEveryKindOfFault : EndCase
BeginCase "unknown faults" : RefusesUnknownFaults : EndCase
BeginCase "a nested call" : GivesBothTextsOfANestedCall : EndCase
desk.FailAt 0
desk.CallBackOnDescribe Nothing
On Error GoTo 0
Finish
