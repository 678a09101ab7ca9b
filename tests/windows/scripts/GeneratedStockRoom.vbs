' The script-target code of STOCK_ROOM (fixture stock_room.json), generated
' by Tessimcodewiz.Converter inside this script and run against
' TessimFake.Database: arrays, objects, records and collections in each mode,
' scalars of each mode, and functions returning scalars and objects. Each
' case checks what every argument holds afterwards, the SQL sent, the
' parameters bound at that moment, and that no parameter is left behind.

Dim db, wizard, code
Set db = OpenFake(Fixture("stock_room.json"))
Set wizard = CreateObject("Tessimcodewiz.Converter")
wizard.Init db
Set code = LoadScript(wizard.GenCodeForVBScript("STOCK_ROOM"))
WatchCalls db

' Each array passes all its elements and keeps its bounds; output elements
' come from the table parameter, elements of mode both come back answered.
Sub PassesArraysInEachMode()
  Dim ids, labels(2), levels, i
  ids = Array(101, 102, 103)
  levels = Array(5, 6.5, 7)
  code.COUNT_BINS ids, labels, levels, db
  CheckCall "Begin STOCK_ROOM.COUNT_BINS(:P_BIN_IDS, :P_LABELS, :P_LEVELS); end;", _
            "P_BIN_IDS=[101, 102, 103]; P_LABELS=[, , ]; P_LEVELS=[5, 6.5, 7]"
  For i = 0 To 2
    Check ids(i), 101 + i, "ids(" & i & "), input"
    Check labels(i), "P_LABELS(" & i & ")", "labels(" & i & "), output"
  Next
  Check levels(0), 6, "levels(0), both"
  Check levels(1), 7.5, "levels(1), both"
  Check levels(2), 8, "levels(2), both"
End Sub

Sub PassesArraysOfTheirOwnSizes()
  Dim ids, labels(1), levels
  ids = Array(9)
  levels = Array(1, 2, 3, 4)
  code.COUNT_BINS ids, labels, levels, db
  CheckCall "Begin STOCK_ROOM.COUNT_BINS(:P_BIN_IDS, :P_LABELS, :P_LEVELS); end;", _
            "P_BIN_IDS=[9]; P_LABELS=[, ]; P_LEVELS=[1, 2, 3, 4]"
  Check UBound(labels), 1, "the labels keep their bounds"
  Check labels(1), "P_LABELS(1)", "the last label, output"
  Check UBound(levels), 3, "the levels keep their bounds"
  Check levels(3), 5, "the last level, both"
End Sub

' An output object starts as Null and becomes the answer's object; an
' object of mode both comes back as the same object.
Sub PassesObjectsInEachMode()
  Dim pallet, destination, tag, originalTag
  Set pallet = NewScriptObject("pallet 7")
  Set tag = NewScriptObject("tag 9")
  Set originalTag = tag
  code.MOVE_PALLET pallet, destination, tag, db
  CheckCall "Begin STOCK_ROOM.MOVE_PALLET(:P_PALLET, :P_DESTINATION, :P_TAG); end;", _
            "P_PALLET=pallet 7; P_DESTINATION=Null; P_TAG=tag 9"
  Check pallet.Label, "pallet 7", "the pallet, input"
  CheckTrue IsObject(destination), "the destination, output, is an object"
  Check CStr(destination), "P_DESTINATION", "the destination's default member"
  CheckTrue tag Is originalTag, "the tag, both, is the same object"
End Sub

' Records are bound as one value each, whatever the caller holds in them.
Sub PassesRecordsInEachMode()
  Dim filter, summary, totals
  filter = "bins 1-9"
  totals = 100
  code.BIN_SUMMARY filter, summary, totals, db
  CheckCall "Begin STOCK_ROOM.BIN_SUMMARY(:P_FILTER, :P_SUMMARY, :P_TOTALS); end;", _
            "P_FILTER=bins 1-9; P_SUMMARY=; P_TOTALS=100"
  Check filter, "bins 1-9", "the filter, input"
  Check summary, "P_SUMMARY", "the summary, output"
  Check totals, 101, "the totals, both"
End Sub

Sub PassesCollectionsInEachMode()
  Dim items, history, batches, originalBatches
  Set items = NewScriptObject("items")
  Set batches = NewScriptObject("batches")
  Set originalBatches = batches
  code.RESTOCK items, history, batches, db
  CheckCall "Begin STOCK_ROOM.RESTOCK(:P_ITEMS, :P_HISTORY, :P_BATCHES); end;", _
            "P_ITEMS=items; P_HISTORY=Null; P_BATCHES=batches"
  Check items.Label, "items", "the items, input"
  CheckTrue IsObject(history), "the history, an output VARRAY, is an object"
  Check CStr(history), "P_HISTORY", "the history's default member"
  CheckTrue batches Is originalBatches, "the batches, both, are the same object"
End Sub

Sub PassesScalarsInEachMode()
  Dim bin, note, level, counted, label
  bin = 4
  note = "old note"
  level = 10
  counted = DateSerial(2024, 12, 31)
  label = "shelf"
  code.ADJUST_LEVEL bin, note, level, counted, label, db
  CheckCall "Begin STOCK_ROOM.ADJUST_LEVEL(:P_BIN, :P_NOTE, :P_LEVEL, :P_WHEN, :P_LABEL); end;", _
            "P_BIN=4; P_NOTE=old note; P_LEVEL=10; P_WHEN=" & CStr(DateSerial(2024, 12, 31)) & _
            "; P_LABEL=shelf"
  Check bin, 4, "the bin, input"
  Check note, "P_NOTE", "the note, output"
  Check level, 11, "the level, a number of mode both"
  Check counted, DateSerial(2025, 1, 1), "the date of mode both"
  Check label, "shelf!", "the label, text of mode both"
End Sub

Sub ReturnsScalars()
  Dim aisle, bin, suffix
  aisle = "A"
  bin = 4
  suffix = "-x"
  Check code.BIN_COUNT(aisle, db), "result", "BIN_COUNT, a number"
  CheckCall "Begin :result := STOCK_ROOM.BIN_COUNT(:P_AISLE); end;", _
            "P_AISLE=A; result=0"
  Check code.LAST_COUNTED(bin, db), "result", "LAST_COUNTED, a date"
  CheckCall "Begin :result := STOCK_ROOM.LAST_COUNTED(:P_BIN); end;", _
            "P_BIN=4; result=0"
  Check code.BIN_LABEL(bin, suffix, db), "result", "BIN_LABEL, text"
  CheckCall "Begin :result := STOCK_ROOM.BIN_LABEL(:P_BIN, :P_SUFFIX); end;", _
            "P_BIN=4; P_SUFFIX=-x; result=0"
  Check suffix, "-x!", "BIN_LABEL's argument of mode both"
  Check aisle & bin, "A4", "the input arguments"
End Sub

Sub ReturnsObjects()
  Dim bin, pallet, moves
  bin = 4
  Set pallet = code.PALLET_AT(bin, db)
  CheckCall "Begin :result := STOCK_ROOM.PALLET_AT(:P_BIN); end;", _
            "P_BIN=4; result=0"
  Check CStr(pallet), "result", "PALLET_AT, an object type"
  Set moves = code.RECENT_MOVES(db)
  CheckCall "Begin :result := STOCK_ROOM.RECENT_MOVES(); end;", "result=0"
  Check CStr(moves), "result", "RECENT_MOVES, a collection"
End Sub

On Error Resume Next
BeginCase "arrays in each mode" : PassesArraysInEachMode : EndCase
BeginCase "arrays of their own sizes" : PassesArraysOfTheirOwnSizes : EndCase
BeginCase "objects in each mode" : PassesObjectsInEachMode : EndCase
BeginCase "records in each mode" : PassesRecordsInEachMode : EndCase
BeginCase "collections in each mode" : PassesCollectionsInEachMode : EndCase
BeginCase "scalars in each mode" : PassesScalarsInEachMode : EndCase
BeginCase "functions returning scalars" : ReturnsScalars : EndCase
BeginCase "functions returning objects" : ReturnsObjects : EndCase
BeginCase "descriptions released" : Check db.LiveObjects, 0, "metadata objects alive" : EndCase
BeginCase "parameters and answers released" : CheckReleased : EndCase

On Error GoTo 0
Finish
