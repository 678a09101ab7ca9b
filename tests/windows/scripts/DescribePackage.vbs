' DescribePackage of Tessimcodewiz.Converter from VBScript, as a user
' captures a package to generate from it elsewhere: the describe file is
' written to a file of OUTPUT_DIR, and beside it the text that the server
' gives for each of the seven operations, with the manifest of what codewiz
' is to generate from the file for each text (CompareWithCodewiz.cmake).

Dim wizard, files, manifest
Set wizard = CreateObject("Tessimcodewiz.Converter")
Set files = CreateObject("Scripting.FileSystemObject")
Set manifest = files.CreateTextFile(OUTPUT_DIR & "\manifest.txt", True, False)

' The describe file is ASCII, and so is the generated text of these
' packages: a text file in the system's code page holds them byte for byte.
Sub WriteText(name, text)
  Dim stream
  Set stream = files.CreateTextFile(OUTPUT_DIR & "\" & name, True, False)
  stream.Write text
  stream.Close
End Sub

Dim caseNumber
caseNumber = 0

' The server's text, and the line of the manifest: the file of the text, the
' package, and codewiz's options that are to give the same text.
Sub Record(pkgName, text, options)
  caseNumber = caseNumber + 1
  WriteText pkgName & "." & caseNumber & ".txt", text
  manifest.WriteLine pkgName & "." & caseNumber & ".txt" & vbTab & pkgName & vbTab & options
End Sub

Sub Capture(describeFile, pkgName, subprograms)
  Dim database, described, i, name, options
  Set database = OpenFake(describeFile)
  wizard.Init database
  described = wizard.DescribePackage(pkgName)
  CheckTrue Left(described, 1) = "{", "the describe file of " & pkgName
  WriteText pkgName & ".json", described

  Record pkgName, wizard.GenVBClass(pkgName), "--target" & vbTab & "class"
  Record pkgName, wizard.GenVBClassHeader(pkgName), "--target" & vbTab & "class" & vbTab & "--header-only"
  Record pkgName, wizard.GenCodeForVBModule(pkgName), "--target" & vbTab & "module"
  Record pkgName, wizard.GenCodeForVBScript(pkgName), "--target" & vbTab & "script"
  For i = 0 To UBound(subprograms)
    options = vbTab & "--subprogram" & vbTab & subprograms(i)
    name = subprograms(i)
    Record pkgName, wizard.GenProcCodeForVBClass(pkgName, name), "--target" & vbTab & "class" & options
    name = subprograms(i)
    Record pkgName, wizard.GenProcCodeForVBModule(pkgName, name), "--target" & vbTab & "module" & options
    name = subprograms(i)
    Record pkgName, wizard.GenProcCodeForVBScript(pkgName, name), "--target" & vbTab & "script" & options
  Next
  Check database.LiveObjects, 0, "metadata objects alive after " & pkgName
End Sub

Sub CapturesOrderDesk()
  Capture Example("order_desk.json"), "ORDER_DESK", _
          Array("PLACE_ORDER", "cancel_order", "GET_ORDER_TOTALS", "REPRICE_ITEMS", "ORDER_STATUS", _
                "CUSTOMER_ADDRESS", "OPEN_ORDERS", "ORDER_NOTES", "ATTACH_DELIVERY_NOTE", _
                "REFRESH_PRICE_LIST", "NO_SUCH")
End Sub

Sub CapturesStockRoom()
  Capture Fixture("stock_room.json"), "STOCK_ROOM", _
          Array("COUNT_BINS", "MOVE_PALLET", "BIN_SUMMARY", "RESTOCK", "ADJUST_LEVEL", _
                "BIN_COUNT", "LAST_COUNTED", "BIN_LABEL", "PALLET_AT", "RECENT_MOVES")
End Sub

' Without a package, the error of the other operations (an empty name loads
' nothing and shows no message).
Sub RaisesTheErrorOfTheOtherOperations()
  Dim text
  wizard.Init OpenFake(Fixture("stock_room.json"))
  text = "unchanged"
  On Error Resume Next
  text = wizard.DescribePackage("")
  CheckError 91, "The package """" could not be described", "an empty package name"
  On Error GoTo 0
  Check text, "unchanged", "the result of the failed call"
End Sub

On Error Resume Next
BeginCase "ORDER_DESK" : CapturesOrderDesk : EndCase
BeginCase "STOCK_ROOM" : CapturesStockRoom : EndCase
BeginCase "errors" : RaisesTheErrorOfTheOtherOperations : EndCase
On Error GoTo 0
manifest.Close
Finish
