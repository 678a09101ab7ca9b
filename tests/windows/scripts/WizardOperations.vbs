' The seven generation operations of Tessimcodewiz.Converter called from
' VBScript: their texts, the subprogram name upper-cased in the caller's
' variable, the package name used as given, the errors they raise, and the
' database that Init sets for every converter of the thread.

Dim desk, stock, wizard
Set desk = OpenFake(Example("order_desk.json"))
Set stock = OpenFake(Fixture("stock_room.json"))
Set wizard = CreateObject("Tessimcodewiz.Converter")
wizard.Init desk

' The subprograms of STOCK_ROOM, in the package's order; none is overloaded.
Dim stockNames
stockNames = Array("COUNT_BINS", "MOVE_PALLET", "BIN_SUMMARY", "RESTOCK", "ADJUST_LEVEL", _
                   "BIN_COUNT", "LAST_COUNTED", "BIN_LABEL", "PALLET_AT", "RECENT_MOVES")

' One operation by the name of its target, with the caller's variables
' passed on by reference.
Function Generate(operation, pkgName, procedureName)
  Select Case operation
    Case "script" : Generate = wizard.GenCodeForVBScript(pkgName)
    Case "module" : Generate = wizard.GenCodeForVBModule(pkgName)
    Case "class" : Generate = wizard.GenVBClass(pkgName)
    Case "class header" : Generate = wizard.GenVBClassHeader(pkgName)
    Case "script procedure" : Generate = wizard.GenProcCodeForVBScript(pkgName, procedureName)
    Case "module procedure" : Generate = wizard.GenProcCodeForVBModule(pkgName, procedureName)
    Case "class procedure" : Generate = wizard.GenProcCodeForVBClass(pkgName, procedureName)
    Case Else : Err.Raise 5, , "no operation " & operation
  End Select
End Function

' (wine's engine gives Empty for Split(text, vbCrLf)(n).)
Function LineOf(text, n)
  Dim lines
  lines = Split(text, vbCrLf)
  LineOf = lines(n)
End Function

Function EndsLinesWithCrLf(text)
  Dim rest
  rest = Replace(text, vbCrLf, "")
  EndsLinesWithCrLf = (InStr(rest, vbCr) = 0 And InStr(rest, vbLf) = 0 And Right(text, 2) = vbCrLf)
End Function

' A package's text is its subprograms' wrappers one after the other (each
' with the empty line before it), behind the scaffolding for the class.
Sub WritesEachTarget()
  Dim targets, headers, t, whole, joined, i, name
  wizard.Init stock
  targets = Array("script", "module", "class")
  headers = Array("", "", wizard.GenVBClassHeader("STOCK_ROOM"))
  For t = 0 To 2
    whole = Generate(targets(t), "STOCK_ROOM", Empty)
    joined = headers(t)
    For i = 0 To UBound(stockNames)
      name = stockNames(i)
      joined = joined & Generate(targets(t) & " procedure", "STOCK_ROOM", name)
    Next
    CheckTrue Len(whole) > 0, "the " & targets(t) & " text is not empty"
    CheckTrue whole = joined, "the " & targets(t) & " text is the wrappers of its subprograms"

    CheckTrue EndsLinesWithCrLf(whole), "the " & targets(t) & " text ends its lines with CR LF"
  Next
  wizard.Init desk
End Sub

' Of two subprograms of one name, the package text has both, the second
' under a name of its own; a single subprogram's text is the first one.
Sub WritesOverloads()
  Dim name, single, whole
  name = "cancel_order"
  single = wizard.GenProcCodeForVBScript("ORDER_DESK", name)
  Check LineOf(single, 1), "Public Sub CANCEL_ORDER(P_ORDER_NO, ByRef KivDatabase)", "the single one"
  CheckTrue InStr(single, "P_REASON") = 0, "the single text holds only the first"
  whole = wizard.GenCodeForVBScript("ORDER_DESK")
  CheckTrue InStr(whole, single & vbCrLf & _
                  "Public Sub CANCEL_ORDER_2(P_ORDER_NO, P_REASON, ByRef KivDatabase)" & vbCrLf) > 0, _
            "the package text holds both, in the package's order"
End Sub

Sub WritesTheFirstLineOfEachTarget()
  Dim targets, firstLines, t, name
  targets = Array("script procedure", "module procedure", "class procedure")
  firstLines = Array("Public Function ORDER_STATUS(P_ORDER_NO, ByRef KivDatabase)", _
                     "Public Function ORDER_STATUS(P_ORDER_NO As Variant, ByRef KivDatabase as KivDatabase)", _
                     "Public Function ORDER_STATUS(P_ORDER_NO As Variant) As String")
  For t = 0 To 2
    name = "ORDER_STATUS"
    Check LineOf(Generate(targets(t), "ORDER_DESK", name), 1), firstLines(t), _
          "the first line of the " & targets(t)
  Next
  Check LineOf(wizard.GenVBClassHeader("ORDER_DESK"), 4), "Attribute VB_Name = ""ORDER_DESK""", _
        "the class name in the class header"
  CheckTrue Left(wizard.GenVBClass("ORDER_DESK"), 17) = "VERSION 1.0 CLASS", "the class text's start"
End Sub

Sub UpperCasesTheSubprogramName()
  Dim targets, t, pkgName, name, text
  targets = Array("script procedure", "module procedure", "class procedure")
  For t = 0 To 2
    pkgName = "ORDER_DESK"
    name = "order_Status"
    text = Generate(targets(t), pkgName, name)
    Check name, "ORDER_STATUS", "the name after the " & targets(t)
    Check pkgName, "ORDER_DESK", "the package name after the " & targets(t)
    CheckTrue InStr(text, "Function ORDER_STATUS(") > 0, "the " & targets(t) & " of the name upper-cased"
    name = "no_such"
    Check Generate(targets(t), pkgName, name), "", "the " & targets(t) & " of an unknown name"
    Check name, "NO_SUCH", "an unknown name after the " & targets(t)
  Next
End Sub

Sub UsesThePackageNameAsGiven()
  Dim pkgName, text
  pkgName = "order_desk"
  text = wizard.GenCodeForVBScript(pkgName)
  Check pkgName, "order_desk", "the package name after the call"
  CheckTrue InStr(text, "Begin order_desk.PLACE_ORDER(") > 0, "the calls name the package as given"
  CheckTrue InStr(text, "ORDER_DESK.") = 0, "no call names the package otherwise"
End Sub

' BROKEN_SHELF's one procedure has an array without an element description:
' every operation that writes it fails with "Subscript out of range".
Sub RaisesErrorsOnFailure()
  Dim targets, t, name, text
  wizard.Init stock
  targets = Array("script", "module", "class", "script procedure", "module procedure", _
                  "class procedure")
  For t = 0 To UBound(targets)
    name = "put_back"
    text = "unchanged"
    On Error Resume Next
    text = Generate(targets(t), "BROKEN_SHELF", name)
    CheckError 9, "P_SLOTS", "the " & targets(t) & " of BROKEN_SHELF"
    On Error GoTo 0
    Check text, "unchanged", "the result of the failed " & targets(t)
  Next
  Check LineOf(wizard.GenVBClassHeader("BROKEN_SHELF"), 4), _
        "Attribute VB_Name = ""BROKEN_SHELF""", "the class header, which writes no subprogram"
  Check stock.LiveObjects, 0, "metadata objects alive after the failures"
  wizard.Init desk
End Sub

' Init sets the database of the calling thread, for every converter on it.
Sub SharesTheDatabaseOfTheThread()
  Dim other, deskText
  deskText = wizard.GenCodeForVBScript("ORDER_DESK")
  Set other = CreateObject("Tessimcodewiz.Converter")
  CheckTrue other.GenCodeForVBScript("ORDER_DESK") = deskText, "a new converter uses the database"
  other.Init stock
  CheckTrue InStr(wizard.GenCodeForVBScript("STOCK_ROOM"), "Begin STOCK_ROOM.COUNT_BINS(") > 0, _
            "the first converter uses the database that the second one was given"
  wizard.Init desk
End Sub

On Error Resume Next
BeginCase "the text of each target" : WritesEachTarget : EndCase
BeginCase "first lines" : WritesTheFirstLineOfEachTarget : EndCase
BeginCase "overloads" : WritesOverloads : EndCase

BeginCase "the subprogram name upper-cased" : UpperCasesTheSubprogramName : EndCase
BeginCase "the package name as given" : UsesThePackageNameAsGiven : EndCase
BeginCase "errors" : RaisesErrorsOnFailure : EndCase
BeginCase "the database of the thread" : SharesTheDatabaseOfTheThread : EndCase
BeginCase "descriptions released" : Check desk.LiveObjects, 0, "metadata objects alive" : EndCase
On Error GoTo 0
Finish
