/*
 * Builds the inputs and expected texts that tests compare against, and reads and writes the files
 * they use. Expected Visual Basic code is put together as vectors of lines without line ends: a
 * wrapper's opening lines are joined to a shared error-handling end, and crlfLines turns such a
 * vector into file text. The JSON builders nest from the inside out, with arguments inside
 * subprograms inside a package, and describeFile wraps the finished objects. They work on plain
 * strings, so what goes in must already be valid at its place.
 */
#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "common/Text.h"

namespace codewiz::test {

// Meant for text known to be valid UTF-8: when the conversion yields no value, value() throws and
// the test ends there.
std::u16string u(std::string_view utf8Text) {
  return utf8ToUtf16(utf8Text).value();
}

std::string utf8(std::u16string_view utf16) {
  return utf16ToUtf8(utf16);
}

// The last line gets its line end too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines)
    text.append(line).append("\r\n");
  return text;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text.append(line).append("\r\n");
  return text;
}

// The class name goes into the VB_Name line only. The lines carry no line ends.
std::vector<std::string> classScaffolding(const std::string& className) {
  return {"VERSION 1.0 CLASS",
          "BEGIN",
          "  MultiUse = -1",
          "End",
          "Attribute VB_Name = \"" + className + "\"",
          "Attribute VB_GlobalNameSpace = False",
          "Attribute VB_Creatable = True",
          "Attribute VB_PredeclaredId = False",
          "Attribute VB_Exposed = False",
          "Attribute VB_Ext_KEY = \"Top_Level\" ,\"Yes\"",
          "' local variable(s) to hold property value(s)",
          "Private KivDatabase As KivDatabase 'local copy",
          "Public Property Let database(ByVal vData As KivDatabase)",
          "   set KivDatabase = vData",
          "End Property"};
}

namespace {

// A script's header declares no type; the Visual Basic targets' headers do.
bool isScriptHeader(const std::string& header) {
  // The test is for " As " with both spaces and in this case: `Sub LOG_TEXT(MSG)` is a script's
  // header, `Sub LOG_TEXT(MSG As String)` is not. It relies on a typed header giving its parameter
  // a type.
  return header.find(" As ") == std::string::npos;
}

}  // namespace

// `added` lists the parameters in the order the wrapper adds them, because KivAdded counts how
// many Add calls succeeded. With {"MSG", "result"} and KivAdded at 1, only MSG is removed.
std::vector<std::string> typedWrapperEnd(std::string_view kind,
                                         const std::vector<std::string>& added) {
  // Exit keeps a successful run out of the handler. The error is saved first, since Resume clears
  // Err, and Resume Next lets the cleanup go on when a Remove fails.
  std::vector<std::string> lines{"  Exit " + std::string(kind),
                                 "KivFailed:",
                                 "  KivError = VBA.Array(Err.Number, Err.Source, Err.Description)",
                                 "  Resume KivRemoveAdded",
                                 "KivRemoveAdded:",
                                 "  On Error Resume Next"};
  for (std::size_t count = 1; count <= added.size(); ++count) {
    lines.push_back("  If KivAdded >= " + std::to_string(count) +
                    " Then KivDatabase.Parameters.Remove \"" + added[count - 1] + "\"");
  }
  // Without this line Resume Next would still be in force and swallow the Raise, so the caller
  // would never see the error.
  lines.emplace_back("  On Error GoTo 0");
  lines.emplace_back("  Err.Raise KivError(0), KivError(1), KivError(2)");
  lines.push_back("End " + std::string(kind));
  return lines;
}

// VBScript has no GoTo to a label, so the body is a loop that runs once and `Exit Do` serves as
// the jump here. Success arrives at the same place with Err.Number 0 and skips the cleanup.
std::vector<std::string> scriptWrapperEnd(std::string_view kind,
                                          const std::vector<std::string>& added) {
  std::vector<std::string> lines{"  Loop While False", "  If Err.Number <> 0 Then",
                                 "    KivError = Array(Err.Number, Err.Source, Err.Description)"};
  for (std::size_t count = 1; count <= added.size(); ++count) {
    lines.push_back("    If KivAdded >= " + std::to_string(count) +
                    " Then KivDatabase.Parameters.Remove \"" + added[count - 1] + "\"");
  }
  lines.emplace_back("    On Error GoTo 0");
  lines.emplace_back("    Err.Raise KivError(0), KivError(1), KivError(2)");
  lines.emplace_back("  End If");
  lines.push_back("End " + std::string(kind));
  return lines;
}

// Takes the first list by value, so a temporary is extended without a copy and a caller's own
// vector stays unchanged.
std::vector<std::string> concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// KivAdded becomes 1 only after the Add, so a failed Add leaves nothing to remove. The script form
// has to check Err.Number after each step, as nothing jumps by itself under Resume Next.
std::vector<std::string> logTextWrapper(const std::string& header, const std::string& package) {
  const std::string call =
      "  KivDatabase.ExecuteSQL (\"Begin " + package + ".LOG_TEXT(:MSG); end;\")";
  if (isScriptHeader(header)) {
    return concatenated(
        {header, "  Dim KivAdded, KivError", "  On Error Resume Next", "  Do",
         "  KivDatabase.Parameters.Add \"MSG\", MSG, KIVPARM_INPUT, 1",
         "  If Err.Number <> 0 Then Exit Do", "  KivAdded = 1", "", call,
         "  If Err.Number <> 0 Then Exit Do", "", "", "  KivDatabase.Parameters.Remove \"MSG\"",
         "  If Err.Number <> 0 Then Exit Do"},
        scriptWrapperEnd("Sub", {"MSG"}));
  }
  return concatenated(
      {header, "  Dim KivAdded As Long, KivError As Variant", "  On Error GoTo KivFailed",
       "  KivDatabase.Parameters.Add \"MSG\", MSG, KIVPARM_INPUT, 1", "  KivAdded = 1", "", call,
       "", "", "  KivDatabase.Parameters.Remove \"MSG\""},
      typedWrapperEnd("Sub", {"MSG"}));
}

// KivAdded becomes 2 before serverType is set, so a failure there removes both parameters. The
// result is read before its parameter is removed. KivAdded stays at 2 after MSG is gone, so a
// later failure tries that Remove again and ignores its error.
std::vector<std::string> trimTextWrapper(const std::string& header, const std::string& package) {
  const std::string call =
      "  KivDatabase.ExecuteSQL (\"Begin :result := " + package + ".TRIM_TEXT(:MSG); end;\")";
  if (isScriptHeader(header)) {
    return concatenated({header,
                         "  Dim KivAdded, KivError",
                         "  On Error Resume Next",
                         "  Do",
                         "  KivDatabase.Parameters.Add \"MSG\", MSG, KIVPARM_INPUT, 1",
                         "  If Err.Number <> 0 Then Exit Do",
                         "  KivAdded = 1",
                         "  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT",
                         "  If Err.Number <> 0 Then Exit Do",
                         "  KivAdded = 2",
                         "  KivDatabase.Parameters(\"result\").serverType = 1",
                         "  If Err.Number <> 0 Then Exit Do",
                         "",
                         call,
                         "  If Err.Number <> 0 Then Exit Do",
                         "",
                         "",
                         "  KivDatabase.Parameters.Remove \"MSG\"",
                         "  If Err.Number <> 0 Then Exit Do",
                         "  TRIM_TEXT = KivDatabase.Parameters(\"result\").Value",
                         "  If Err.Number <> 0 Then Exit Do",
                         "  KivDatabase.Parameters.Remove \"result\"",
                         "  If Err.Number <> 0 Then Exit Do"},
                        scriptWrapperEnd("Function", {"MSG", "result"}));
  }
  return concatenated(
      {header, "  Dim KivAdded As Long, KivError As Variant", "  On Error GoTo KivFailed",
       "  KivDatabase.Parameters.Add \"MSG\", MSG, KIVPARM_INPUT, 1", "  KivAdded = 1",
       "  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT", "  KivAdded = 2",
       "  KivDatabase.Parameters(\"result\").serverType = 1", "", call, "", "",
       "  KivDatabase.Parameters.Remove \"MSG\"",
       "  TRIM_TEXT = KivDatabase.Parameters(\"result\").Value",
       "  KivDatabase.Parameters.Remove \"result\""},
      typedWrapperEnd("Function", {"MSG", "result"}));
}

// Undoes line wrapping so that texts compare whatever the break. Split literals go first, as the
// second pattern also matches inside such a break and would leave `"ab" & "cd"` instead of
// `"abcd"`. The second pass makes `f(a, _` and an indented `b)` into `f(a, b)`.
std::string joinedContinuations(const std::string& text) {
  static const std::regex literalBreak("\" & _\r\n +\"");
  static const std::regex blankBreak(" _\r\n +");
  return std::regex_replace(std::regex_replace(text, literalBreak, ""), blankBreak, " ");
}

// Binary mode keeps each "\r\n" as it is on every platform. A file that cannot be opened reads as
// an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
  // The stream is a temporary that closes at the end of this statement, so the contents can be
  // read back as soon as the function returns. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << contents;
}

// A directory is listed in no fixed order; the set sorts the names for comparison. Subdirectories
// count as entries but are not entered.
std::set<std::string> entriesOf(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> wrapperHeads(const std::string& text) {
  std::vector<std::string> heads;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Public Sub ") || line.starts_with("Public Function ")) {
      // getline splits at "\n" and leaves the "\r" of a CRLF line: "Public Sub P\r" has 13
      // characters, of which 12 are kept.
      heads.push_back(line.substr(0, line.size() - (line.ends_with('\r') ? 1 : 0)));
    }
  }
  return heads;
}

std::string messageOf(const std::optional<NotAPackage>& notice) {
  return notice ? utf16ToUtf8(notice->message()) : "";
}

namespace {

// Nothing is escaped, so the text must hold no quotation mark, backslash or control character.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

// Calls argumentList for the inner arguments, which calls back here for each of them; the
// recursion ends at an argument with none, written as {"attributes": []}. The two type members
// appear only when `ref` is set.
std::string argumentObject(const Arg& arg) {
  std::string attributes =
      "\"name\": " + quoted(arg.name) + ", \"DataType\": " + std::to_string(arg.dataType);
  if (!arg.ref.empty()) {
    attributes += ", \"RefTDO\": {\"ref\": " + quoted(arg.ref) + "}";
    attributes += ", \"TypeName\": " + quoted(arg.typeName);
  }
  attributes +=
      ", \"IO mode\": " + quoted(arg.iomode) + ", \"DataSize\": " + std::to_string(arg.dataSize) +
      ", \"Precision\": 0, \"Scale\": 0, \"Next-Level-Arguments\": " + argumentList(arg.inner);
  return "{\"type\": 1, \"attributes\": {" + attributes + "}}";
}

std::string argumentList(const std::vector<Arg>& args) {
  std::string entries;
  for (const Arg& arg : args) {
    // An entry is never empty, so text already present means that this is not the first and needs
    // a comma.
    if (!entries.empty())
      entries += ", ";
    entries += "{\"name\": " + quoted(arg.name) + ", \"value\": " + argumentObject(arg) + "}";
  }
  return "{\"attributes\": [" + entries + "]}";
}

std::string packageObject(const std::vector<Sub>& subprograms) {
  std::string entries;
  for (const Sub& sub : subprograms) {
    if (!entries.empty())
      entries += ", ";
    entries += "{\"name\": " + quoted(sub.name) +
               ", \"value\": {\"type\": " + std::to_string(sub.type) +
               ", \"attributes\": {\"Arguments\": " + argumentList(sub.args) + "}}}";
  }
  return "{\"type\": 16, \"attributes\": {\"Subprograms\": {\"attributes\": [" + entries + "]}}}";
}

// Each second string goes in as it is and must already be a JSON object, such as packageObject or
// namedType returns.
std::string describeFile(std::initializer_list<std::pair<std::string, std::string>> objects) {
  std::string members;
  for (const auto& [name, object] : objects) {
    if (!members.empty())
      members += ", ";
    members += quoted(name) + ": " + object;
  }
  return "{\"objects\": {" + members + "}}";
}

// For 108 the collection code is left out and the second argument has no effect; namedType(122,
// 248) writes both codes.
std::string namedType(int typeCode, int collectionTypeCode) {
  std::string attributes = "\"TypeCode\": " + std::to_string(typeCode);
  if (typeCode != 108)
    attributes += ", \"CollectionTypeCode\": " + std::to_string(collectionTypeCode);
  return "{\"type\": 2, \"attributes\": {" + attributes + "}}";
}

}  // namespace codewiz::test
