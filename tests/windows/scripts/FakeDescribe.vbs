' The describe side of TessimFake.Database, read from VBScript by member
' name: descriptions, their attributes and values, failures, and the
' counters that show every reference released.

Dim db
Set db = OpenFake(Fixture("values.json"))

Sub DescribesByName()
  Dim sample
  Set sample = db.Describe("SAMPLE")
  Check sample.Type, 7, "Type"
  Check sample.Count, 8, "Count"
  Check db.Describe("sample").Type, 7, "a name not found as given is looked up in upper case"
  Check db.Describe("mixed_Case").Type, 5, "a name found as given"
  Check sample.TYPE, 7, "member names ignore letter case"
End Sub

Sub GivesEachKindOfValue()
  Dim sample, names, types, i, attribute, defaultValue
  Set sample = db.Describe("SAMPLE")
  names = Array("Unset", "Missing", "Flag", "Code", "Ratio", "Label")
  types = Array(vbEmpty, vbNull, vbBoolean, vbLong, vbDouble, vbString)
  For i = 0 To UBound(names)
    Set attribute = sample(names(i))
    Check attribute.Name, names(i), "Name of " & names(i)
    Check VarType(attribute.value), types(i), "the type of " & names(i) & "'s value"
    defaultValue = attribute()
    Check VarType(defaultValue), types(i), "the type of " & names(i) & "'s default member"
  Next
  Check sample("Flag").value, True, "a Boolean"
  Check sample("Code").value, 42, "an integer"
  Check sample("Ratio").value, 2.5, "a double"
  Check sample("Label").Value, "Kiv", "text"
  Check sample("Code")(), 42, "the default member gives the value too"
End Sub

Sub GivesObjectsAsDescriptions()
  Dim sample, inner
  Set sample = db.Describe("SAMPLE")
  CheckTrue IsObject(sample("Inner").value), "a nested description is an object"
  Set inner = sample("Inner").value
  Check inner.Type, 3, "Type of the nested description"
  Check inner("Depth").value, 2, "an attribute of the nested description"
  Set inner = sample("Inner")()
  Check inner("Depth").value, 2, "the nested description through the default member"
  Check sample("Other").value("Label").value, "no type", "a ref is the object referred to"
End Sub

Sub GivesAttributesByPosition()
  Dim sample, position, names
  Set sample = db.Describe("SAMPLE")
  names = Array("Unset", "Missing", "Flag", "Code", "Ratio", "Label", "Inner", "Other")
  For position = 0 To 7
    ' The position is a variable: scripts pass it by reference.
    Check sample(position).Name, names(position), "the attribute at position " & position
  Next
  Check sample(CDbl(3)).Name, "Code", "a position given as a double"
  Check sample(CInt(4)).Name, "Ratio", "a position given as a 16-bit integer"
End Sub

' (wine's engine loses the description of a failing default member in
' Set v = o(1) and in o(1).m, and plain automation errors of v = o(1)
' altogether; v = o(1) keeps exceptions, o.Item(1) keeps everything.)
Sub FailsAsAutomationDoes()
  Dim sample, value, unopened
  Set sample = db.Describe("SAMPLE")
  On Error Resume Next
  value = sample(8)
  CheckError 9, "no attribute at position 8 (it has 8)", "the position after the last"
  value = sample(-1)
  CheckError 9, "no attribute at position -1", "a negative position"
  value = sample("Nope")
  CheckError 5, "has no attribute ""Nope""", "an unknown attribute name"
  value = sample("code")
  CheckError 5, "has no attribute ""code""", "attribute names keep their letter case"
  value = sample("Other").value.Type
  CheckError 5, "has no ""type""", "a description without a type"
  Set value = db.Describe("NOBODY")
  CheckError 5, "no stored object is named ""NOBODY""", "an unknown stored object"
  value = sample.Item(Null)
  CheckError 13, "", "Null as a position"
  value = sample.Type(1)
  CheckError 450, "", "an argument too many"
  value = sample.Item(1, 2)
  CheckError 450, "", "two arguments for the default member"

  value = sample.Missing
  CheckError 438, "", "an unknown member"
  Set unopened = CreateObject("TessimFake.Database")
  Set value = unopened.Describe("SAMPLE")
  CheckError 5, "no describe file is open", "Describe before Open"
  unopened.Open Fixture("broken.json")
  CheckError -2147467259, "broken.json:1:", "a describe file that is not JSON"
  unopened.Open Fixture("absent.json")
  CheckError -2147467259, "absent.json", "a describe file that is not there"
End Sub

' (wine's parser takes no call after an empty argument list: x()(1).)
Sub DescribesTheExample()
  Dim desk, subprograms, names, i, arguments, shipTo
  Set desk = OpenFake(Example("order_desk.json"))
  Set subprograms = desk.Describe("ORDER_DESK")("Subprograms").value
  names = Array("PLACE_ORDER", "CANCEL_ORDER", "CANCEL_ORDER", "GET_ORDER_TOTALS", _
                "REPRICE_ITEMS", "ORDER_STATUS", "CUSTOMER_ADDRESS", "OPEN_ORDERS", _
                "ORDER_NOTES", "ATTACH_DELIVERY_NOTE", "REFRESH_PRICE_LIST")
  Check desk.Describe("ORDER_DESK").Type, 16, "a package"

  Check subprograms.Count, UBound(names) + 1, "the subprograms"
  For i = 0 To UBound(names)
    Check subprograms(i).Name, names(i), "the subprogram at position " & i
  Next
  Check subprograms(5)().Type, 13, "a function"
  Set arguments = subprograms(0).value("Arguments").value
  Check arguments.Count, 5, "PLACE_ORDER's arguments"
  Set shipTo = arguments(2)()
  Check shipTo("TypeName").value, "ADDRESS_T", "an argument's type name"
  Check shipTo("RefTDO").value("TypeCode").value, 108, "a named type through a ref"
  Check arguments(4).value("IO mode").value, "out", "an argument's mode"
End Sub

' Released descriptions are gone at once; the count of Invoke calls on them
' is one a member reached.
Sub CountsLiveObjectsAndCalls()
  Dim sample, attribute, inner, value
  Check db.LiveObjects, 0, "alive before the case"
  Set sample = db.Describe("SAMPLE")
  Set attribute = sample("Inner")
  Set inner = attribute.value
  Check db.LiveObjects, 3, "alive while held"
  Set attribute = Nothing
  Check db.LiveObjects, 2, "alive after releasing the attribute"
  db.ResetCounts
  Check db.InvokeCount, 0, "calls after ResetCounts"
  value = sample.Type
  value = sample("Code").value
  Check db.InvokeCount, 3, "calls: Type, the default member, value"
  value = sample("Flag").Name
  Check db.InvokeCount, 5, "calls after two more"
  Check db.LiveObjects, 2, "temporaries are released"
  Set sample = Nothing
  Set inner = Nothing
  Check db.LiveObjects, 0, "alive after releasing everything"
End Sub

On Error Resume Next
BeginCase "descriptions by name" : DescribesByName : EndCase
BeginCase "each kind of value" : GivesEachKindOfValue : EndCase
BeginCase "objects as descriptions" : GivesObjectsAsDescriptions : EndCase
BeginCase "attributes by position" : GivesAttributesByPosition : EndCase
BeginCase "failures" : FailsAsAutomationDoes : EndCase
BeginCase "the example package" : DescribesTheExample : EndCase
BeginCase "live objects and calls" : CountsLiveObjectsAndCalls : EndCase
On Error GoTo 0
Finish
