// Every text that the wizard writes, from every fixture, the examples and
// generated packages with awkward names and every data type, read as the
// Visual Basic and VBScript compilers read it (VisualBasicRules): what they
// would refuse before running anything fails the test, with the place to mend.
#include "VisualBasicRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "codewiz/PackageCatalog.h"
#include "common/Status.h"
#include "describefile/DescribeFile.h"
#include "metadata/Metadata.h"
#include "source/SourceDatabase.h"
#include "source/SourceError.h"
#include "wizard/Converter.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;

// ---- the checker on texts written by hand ---------------------------------

std::string text(std::initializer_list<std::string_view> lines) {
  return crlfLines(lines);
}

// Gives an empty string when nothing is broken, so a test can compare with "" and show the whole
// list on failure.
std::string rulesBroken(const std::vector<VbViolation>& violations) {
  std::string rules;
  for (const VbViolation& violation : violations) {
    rules += "line " + std::to_string(violation.line) + ": " +
             std::string(ruleName(violation.rule)) + ": " + violation.detail + "\n";
  }
  return rules;
}

// One wrapper of each target as the wizard writes it, with what the checker
// must read past: a continued header, a continued literal, a `'` and doubled
// quotes in literals, comments.
const std::string kCleanClass = text({
    "VERSION 1.0 CLASS",
    "BEGIN",
    "  MultiUse = -1",
    "End",
    "Attribute VB_Name = \"ORDER_DESK\"",
    "Attribute VB_Ext_KEY = \"Top_Level\" ,\"Yes\"",
    "' local variable(s) to hold property value(s)",
    "Private KivDatabase As KivDatabase 'local copy",
    "Public Property Let database(ByVal vData As KivDatabase)",
    "   set KivDatabase = vData",
    "End Property",
    "",
    "Public Function ORDER_STATUS(P_ORDER_NO As Variant, _",
    "    P_SKUS() As String) As String ' P_X: unsupportedType (data type 250)",
    "  Dim KivAdded As Long, KivError As Variant",
    "  On Error GoTo KivFailed",
    "  Dim P_SKUS_KivParamArray As KivParamArray",
    "  KivDatabase.ExecuteSQL (\"Begin :result := ORDER_DESK.\"\"it's\"\"(:P_ORDER_NO); \" & _",
    "    \"end;\")",
    "  Exit Function",
    "KivFailed:",
    "  Resume KivRemoveAdded",
    "KivRemoveAdded:",
    "  On Error Resume Next",
    "  On Error GoTo 0",
    "End Function",
});

// Covers what a module may do and a class may not: a last parameter named KivDatabase. It also has
// a lower-case `as`, jumps to labels further down and Err and ChrW used without being declared.
const std::string kCleanModule = text({
    "Public Sub CANCEL_ORDER(P_ORDER_NO As Variant, ByRef KivDatabase as KivDatabase)",
    "  Dim KivAdded As Long, KivError As Variant",
    "  On Error GoTo KivFailed",
    "  KivDatabase.ExecuteSQL (\"Begin ORDER_DESK.PR\" & ChrW(220) & \"FE(:P_ORDER_NO); end;\")",
    "  Exit Sub",
    "KivFailed:",
    "  Resume KivRemoveAdded",
    "KivRemoveAdded:",
    "  Err.Raise KivError(0), KivError(1), KivError(2)",
    "End Sub",
});

// Has no types and no labels, and its Next names no counter. `On Error GoTo 0` is there because it
// must not be taken for a jump to a label.
const std::string kCleanScript = text({
    "Public Sub CANCEL_ORDER(P_ORDER_NO, P_SKUS(), ByRef KivDatabase)",
    "  Dim KivAdded, KivError",
    "  On Error Resume Next",
    "  Do",
    "  Dim P_SKUS_KivParamArray_count",
    "  For P_SKUS_KivParamArray_count = 0 To UBound( P_SKUS) - LBound(P_SKUS)",
    "  Next",
    "  Loop While False",
    "  If Err.Number <> 0 Then",
    "    On Error GoTo 0",
    "  End If",
    "End Sub",
});

// Comparing with the empty string makes any false report fail the test and name its line. The
// empty text shows that having no lines at all is no fault.
TEST(VisualBasicRulesCheckerTest, PassesWhatTheCompilersTake) {
  EXPECT_EQ(rulesBroken(checkVisualBasicRules(kCleanClass, VbTarget::kClass)), "");
  EXPECT_EQ(rulesBroken(checkVisualBasicRules(kCleanModule, VbTarget::kModule)), "");
  EXPECT_EQ(rulesBroken(checkVisualBasicRules(kCleanScript, VbTarget::kScript)), "");
  EXPECT_EQ(rulesBroken(checkVisualBasicRules("", VbTarget::kModule)), "");
}

// A text that breaks one rule, at one line.
struct Broken {
  VbTarget target;
  std::string text;
  VbRule rule;
  // Physical and counted from 1; for a continued statement, the line where it begins.
  int line;
};

std::string continuedHeader(int continuations) {
  std::string header = "Public Sub P(A0 As String";
  for (int i = 1; i <= continuations; ++i)
    header += ", _\r\n  A" + std::to_string(i) + " As String";
  return header + ")\r\nEnd Sub\r\n";
}

// Every text must give exactly one violation, so the test also catches a fault that is reported
// twice or sets off a second rule. A new case has to be correct in all other respects, down to its
// End line.
TEST(VisualBasicRulesCheckerTest, FindsEachRuleBroken) {
  using enum VbTarget;
  using enum VbRule;
  // Several cases sit just past a limit: X and 255 letters make a name of 256, and four characters
  // before 1,022 more make a line of 1,026. Others pair two spellings of one name, as both
  // languages ignore letter case.
  const Broken cases[] = {
      {kModule, text({"Public Sub P(A As unsupportedType)", "End Sub"}), kUnknownType, 1},
      {kClass, text({"Public Function F() As Decimal", "End Function"}), kUnknownType, 1},
      {kModule, text({"Public Sub P()", "  Dim N As Int", "End Sub"}), kUnknownType, 2},
      {kModule, text({"Sub CANCEL()", "End Sub", "Public Sub cancel()", "End Sub"}),
       kMemberNameTaken, 3},
      {kClass, text({"Public Sub Database()", "End Sub"}), kMemberNameTaken, 1},
      {kClass,
       text({"Public Property Let database(ByVal vData As KivDatabase)", "End Property",
             "Public Function DATABASE()", "End Function"}),
       kMemberNameTaken, 3},
      {kModule, text({"Public Sub P(A_B As String, a_b As String)", "End Sub"}), kNameDeclaredTwice,
       1},
      {kModule, text({"Public Function F(f As String)", "End Function"}), kNameDeclaredTwice, 1},
      {kScript, text({"Public Sub S(s)", "End Sub"}), kNameDeclaredTwice, 1},
      {kModule, text({"Public Sub P(A)", "  Dim a As Long", "End Sub"}), kNameDeclaredTwice, 2},
      {kScript, text({"Public Sub P()", "  Dim X, Y", "  Dim x", "End Sub"}), kNameDeclaredTwice,
       3},
      {kModule, text({"Public Sub P()", "  Dim KivFailed As Long", "KIVFAILED:", "End Sub"}),
       kNameDeclaredTwice, 3},
      {kModule, text({"Public Sub P(KIVPARM_INPUT As String)", "End Sub"}), kNameTheWrappersUse, 1},
      {kModule, text({"Public Sub P(KivDatabase As String, B As String)", "End Sub"}),
       kNameTheWrappersUse, 1},
      {kClass, text({"Public Sub P(kivdatabase As String)", "End Sub"}), kNameTheWrappersUse, 1},
      {kScript, text({"Public Sub Err(ByRef KivDatabase)", "End Sub"}), kNameTheWrappersUse, 1},
      {kModule, text({"Public Sub P()", "  Dim CHRW As Long", "End Sub"}), kNameTheWrappersUse, 2},
      {kClass, text({"Public Sub CLASS_INITIALIZE()", "End Sub"}), kNameTheWrappersUse, 1},
      {kModule, text({"Public Sub P(End_ As String, END As String)", "End Sub"}), kNotAnIdentifier,
       1},
      {kModule, text({"Public Sub A$B()", "End Sub"}), kNotAnIdentifier, 1},
      {kScript, text({"Public Sub X" + std::string(255, 'A') + "()", "End Sub"}), kNotAnIdentifier,
       1},
      {kClass, text({"Attribute VB_Name = \"A\"\"B\""}), kNotAnIdentifier, 1},
      {kModule, text({"Public Sub P()", "  ' " + std::string(1022, 'x'), "End Sub"}), kLineTooLong,
       2},
      {kModule, continuedHeader(25), kTooManyContinuations, 1},
      {kScript,
       text({"Public Sub P()",
             "  X = \"PR\xC3\x9C"
             "FE\"",
             "End Sub"}),
       kNotAscii, 2},
      {kScript, text({"Public Sub P(A As String)", "End Sub"}), kNotVBScript, 1},
      {kScript, text({"Public Sub P()", "KivFailed:", "End Sub"}), kNotVBScript, 2},
      {kScript, text({"Public Sub P()", "  For I = 0 To 1", "  Next I", "End Sub"}), kNotVBScript,
       3},
      {kModule, text({"Public Function F()", "End Sub"}), kMismatchedEnd, 2},
      {kModule, text({"Public Function F()", "  Exit Sub", "End Function"}), kMismatchedEnd, 2},
      {kModule, text({"Public Sub P()"}), kMismatchedEnd, 1},
      {kModule, text({"Public Sub P()", "  On Error GoTo KivFailed", "End Sub"}), kUndefinedLabel,
       2},
      {kModule, text({"Public Sub P()", "  Resume KivRemove", "KivRemoveAdded:", "End Sub"}),
       kUndefinedLabel, 2},
      {kModule, text({"Attribute VB_Name = \"M\""}), kUnreadable, 1},
      {kModule, text({"Public Sub P()", "  X = \"open", "End Sub"}), kUnreadable, 2},
      {kModule, text({"Public Sub P(Optional A As String)", "End Sub"}), kUnreadable, 1},
      {kModule, text({"Public Sub P()", "  X = 1\n  Y = 2", "End Sub"}), kUnreadable, 2},
      {kModule, text({"Public Sub P(A As String, _"}), kUnreadable, 1},
  };
  for (const Broken& c : cases) {
    const std::vector<VbViolation> violations = checkVisualBasicRules(c.text, c.target);
    // ASSERT and not EXPECT, because the next lines read violations[0]. It ends the test at the
    // first case with another count.
    ASSERT_EQ(violations.size(), 1u) << c.text << rulesBroken(violations);
    EXPECT_EQ(violations[0].rule, c.rule) << c.text << rulesBroken(violations);
    EXPECT_EQ(violations[0].line, c.line) << c.text << rulesBroken(violations);
  }
}

// ---- every text of a package ------------------------------------------------

VbTarget targetOf(GenerationOperation operation) {
  switch (operation) {
    case GenerationOperation::kGenCodeForVBModule:
    case GenerationOperation::kGenProcCodeForVBModule:
      return VbTarget::kModule;
    case GenerationOperation::kGenCodeForVBScript:
    case GenerationOperation::kGenProcCodeForVBScript:
      return VbTarget::kScript;
    default:
      return VbTarget::kClass;
  }
}

// The names in the package's list of subprograms, each once, in their order.
std::vector<std::u16string> subprogramNames(Database& database, std::u16string package) {
  // Overloads appear in the list under one name, and the set keeps the first of them. If reading
  // fails partway, the names gathered until then are returned.
  std::vector<std::u16string> names;
  try {
    const std::shared_ptr<MetadataObject> description = database.describe(package);
    std::shared_ptr<MetadataObject> holder;
    MetadataObject& list = description->readObject(u"Subprograms", holder);
    std::unordered_set<std::u16string> seen;
    for (std::int32_t i = 0; i < list.count(); ++i) {
      std::u16string name = list.attribute(i)->name();
      // insert() copies the name into the set, so moving it afterwards leaves the set's entry
      // whole.
      if (seen.insert(name).second)
        names.push_back(std::move(name));
    }
  } catch (const Failure&) {
    // A package without a readable list: the operations fail, and write nothing.
  }
  return names;
}

std::vector<std::u16string> packagesOf(Database& database,
                                       const std::vector<DefinedName>& storedObjects) {
  // Holds views into the caller's objects instead of copies; they are needed just for the catalog,
  // which lives until the end of the return statement.
  std::vector<std::u16string_view> names;
  for (const DefinedName& object : storedObjects)
    names.emplace_back(object.name);
  return PackageCatalog(database, names).packages();
}

struct Input {
  // Starts each line of the report, so that a fault can be traced to its file or files.
  std::string label;
  std::shared_ptr<Database> database;
  std::vector<DefinedName> storedObjects;
};

// What each text breaks, a line each: the input, the target, the package, the
// operation (and subprogram), the line and the rule.
class RuleReport {
 public:
  // A failed generation is neither checked nor counted: a refusal to write is no broken rule. The
  // text is checked as UTF-8, where a character outside ASCII becomes bytes from 0x80 up, which
  // the checker reports.
  void check(const Input& input, GenerationOperation operation, const std::u16string& package,
             const std::u16string& subprogram, const GenerationResult& result) {
    if (!result.succeeded())
      return;
    const VbTarget target = targetOf(operation);
    std::string where = input.label + ": " + std::string(targetName(target)) + " " + utf8(package) +
                        " " + std::string(operationName(operation));
    // The subprogram is named just for the operations that take one; for the others the caller
    // passes an empty name.
    if (takesProcedureName(operation))
      where += "(" + utf8(subprogram) + ")";
    for (const VbViolation& violation : checkVisualBasicRules(utf8(result.text), target)) {
      ++counts_[violation.rule];
      lines_ += where + " line " + std::to_string(violation.line) + ": " +
                std::string(ruleName(violation.rule)) + ": " + violation.detail + "\n";
    }
    // Counts texts without a fault as well. expectEveryTextFollowsTheRules() uses the number to
    // tell that something was checked at all.
    ++texts_;
  }

  int texts() const { return texts_; }
  // Puts the totals per rule before the single places, so that a fault repeated in hundreds of
  // texts is seen as one kind first. Without violations the result is empty, which is what the
  // caller tests.
  std::string summary() const {
    std::string text;
    for (const auto& [rule, count] : counts_)
      text += std::string(ruleName(rule)) + ": " + std::to_string(count) + "\n";
    return text.empty() ? "" : text + lines_;
  }

 private:
  int texts_ = 0;
  // An ordered map, so the totals come in the order in which VbRule declares its rules.
  std::map<VbRule, int> counts_;
  std::string lines_;
};

// Runs each operation once for the package, or once for each subprogram name if the operation
// takes one. The converter needs its database before the first run, and the names come from that
// same database.
void checkEveryText(const Input& input, const std::u16string& package, RuleReport& report) {
  Converter converter;
  converter.Init(input.database);
  const std::vector<std::u16string> subprograms = subprogramNames(*input.database, package);
  for (const GenerationOperation operation : kGenerationOperations) {
    if (!takesProcedureName(operation)) {
      // runGeneration() is given a name for every operation, so those that take none get an empty
      // one.
      std::u16string none;
      report.check(input, operation, package, none,
                   runGeneration(converter, operation, package, none));
      continue;
    }
    for (const std::u16string& subprogram : subprograms) {
      // A copy goes to the run, so that the report names the subprogram as the package lists it
      // even if the run changes its argument.
      std::u16string asked = subprogram;
      report.check(input, operation, package, subprogram,
                   runGeneration(converter, operation, package, asked));
    }
  }
  converter.Init(nullptr);
}

// Checks every text of every package of the inputs; fails with the report.
void expectEveryTextFollowsTheRules(const std::vector<Input>& inputs) {
  // One report gathers all inputs, so a failure shows the whole extent and not just the first
  // text.
  RuleReport report;
  for (const Input& input : inputs) {
    for (const std::u16string& package : packagesOf(*input.database, input.storedObjects))
      checkEveryText(input, package, report);
  }
  // Without this a directory with no readable input, or operations that all fail, would pass
  // because nothing was checked.
  ASSERT_GT(report.texts(), 0) << "no text was generated";
  const std::string broken = report.summary();
  EXPECT_TRUE(broken.empty()) << "rules broken, how often, then each where:\n" << broken;
}

// ---- the fixtures and the examples -------------------------------------------

std::vector<fs::path> filesIn(const fs::path& directory, std::initializer_list<const char*> kinds) {
  // Searches subdirectories too and compares extensions with their dot and letter case, so `.JSON`
  // is not taken for `.json`.
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && std::any_of(kinds.begin(), kinds.end(),
                                               [&](const char* kind) { return extension == kind; }))
      files.push_back(entry.path());
  }
  // Directory iteration has no set order. Sorting fixes the order of the report and decides which
  // file describeFileFixtures() tries first as a partner.
  std::sort(files.begin(), files.end());
  return files;
}

// The directory's name and the file's, as `b/c.json` for `a/b/c.json`: enough to tell apart files
// of the same name in different directories.
std::string shortName(const fs::path& file) {
  return file.parent_path().filename().string() + "/" + file.filename().string();
}

// Loads the files together as one database. A DescribeFileError becomes an empty result, which
// lets the caller try another combination; any other exception goes through and fails the test.
std::optional<Input> describeFiles(const std::vector<fs::path>& files) {
  std::string label;
  for (const fs::path& file : files)
    label += (label.empty() ? "" : " + ") + shortName(file);
  try {
    auto database = DescribeFileDatabase::load(files);
    return Input{label, database, database->definedNames()};
  } catch (const DescribeFileError&) {
    return std::nullopt;
  }
}

// The counterpart of describeFiles() for source files, with SourceError as the failure that gives
// an empty result.
std::optional<Input> sources(const std::vector<fs::path>& files) {
  std::string label;
  for (const fs::path& file : files)
    label += (label.empty() ? "" : " + ") + shortName(file);
  try {
    auto database = source::SourceDatabase::load(files);
    return Input{label, database, database->definedNames()};
  } catch (const source::SourceError&) {
    return std::nullopt;
  }
}

// Each describe file alone; one that refers to what another file of its
// directory describes, with the first such file. Files that no reader takes
// (the fixtures of malformed input) give no text.
std::vector<Input> describeFileFixtures(const fs::path& directory) {
  // Malformed files fail alone and with every partner, and so drop out without a message. A file
  // that needs two others drops out as well, as pairs are the largest combination tried.
  const std::vector<fs::path> files = filesIn(directory, {".json"});
  std::vector<Input> inputs;
  for (const fs::path& file : files) {
    std::optional<Input> input = describeFiles({file});
    for (const fs::path& other : files) {
      // Stops at the first success. A file that loads alone leaves here before any partner is
      // tried.
      if (input)
        break;
      if (other != file && other.parent_path() == file.parent_path())
        input = describeFiles({file, other});
    }
    if (input)
      inputs.push_back(std::move(*input));
  }
  return inputs;
}

// Reads each file alone and tries no partners; one that cannot be read alone is left out.
std::vector<Input> sourceFixtures(const fs::path& directory) {
  std::vector<Input> inputs;
  for (const fs::path& file : filesIn(directory, {".pks", ".sql", ".tps"})) {
    if (std::optional<Input> input = sources({file}))
      inputs.push_back(std::move(*input));
  }
  return inputs;
}

TEST(VisualBasicRulesTest, EveryTextOfTheFixtures) {
  std::vector<Input> inputs = describeFileFixtures(CODEWIZ_FIXTURES_DIR);
  // The loop's temporary vector lives until the loop ends, so its elements can be moved out of it.
  for (Input& input : describeFileFixtures(CODEWIZ_WINDOWS_FIXTURES_DIR))
    inputs.push_back(std::move(input));
  for (Input& input : sourceFixtures(CODEWIZ_FIXTURES_DIR))
    inputs.push_back(std::move(input));
  expectEveryTextFollowsTheRules(inputs);
}

// Each describe file alone, and each package specification with the types
// script, as the command's --source inputs are read together.
TEST(VisualBasicRulesTest, EveryTextOfTheExamples) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;
  std::vector<Input> inputs;
  // value() throws for an example that cannot be read and so fails the test, whereas the fixtures
  // may hold malformed files on purpose.
  for (const fs::path& file : filesIn(examples, {".json"}))
    inputs.push_back(describeFiles({file}).value());
  // The types script goes with every specification, so that the types it declares are known when
  // the package is read.
  for (const fs::path& file : filesIn(examples, {".pks"}))
    inputs.push_back(sources({examples / "order_desk_types.sql", file}).value());
  expectEveryTextFollowsTheRules(inputs);
}

// ---- generated packages -------------------------------------------------------

using Json = nlohmann::ordered_json;

// One argument of a generated subprogram, nested to any depth through `below`. Only the name has
// no default.
struct Parameter {
  std::string name;
  int dataType = 1;
  // One of `in`, `out` and `in/out`, written to the file as it stands.
  std::string mode = "in";
  std::vector<Parameter> below = {};  // a record's fields, a type's attributes, an element
  std::string typeName = {};          // data type 108: a type under "objects"
};

struct Subprogram {
  std::string name;
  bool isFunction = false;
  // The value has an empty name; function() puts it in front, and code that changes it relies on
  // that place.
  std::vector<Parameter> parameters;  // a function's value first
};

// Declared ahead because the two functions call each other: an entry holds the list of the level
// below. The recursion ends at a parameter with nothing in `below`.
Json argumentEntries(const std::vector<Parameter>& parameters);

Json argumentEntry(const Parameter& parameter) {
  Json attributes = Json::object();
  attributes["name"] = parameter.name;
  attributes["DataType"] = parameter.dataType;
  if (!parameter.typeName.empty()) {
    attributes["TypeName"] = parameter.typeName;
    // Refers to the type by its name, so the same name must be a key under "objects"; namedTypes()
    // supplies those keys.
    attributes["RefTDO"] = Json{{"ref", parameter.typeName}};
  }
  attributes["IO mode"] = parameter.mode;
  attributes["DataSize"] = 20;
  attributes["Precision"] = 0;
  attributes["Scale"] = 0;
  // A parameter with nothing below gets an empty object here, not an object with an empty list of
  // attributes.
  attributes["Next-Level-Arguments"] =
      parameter.below.empty() ? Json::object() : argumentEntries(parameter.below);
  return Json{{"name", parameter.name}, {"value", Json{{"attributes", attributes}}}};
}

Json argumentEntries(const std::vector<Parameter>& parameters) {
  Json entries = Json::array();
  for (const Parameter& parameter : parameters)
    entries.push_back(argumentEntry(parameter));
  return Json{{"attributes", entries}};
}

// Subprograms are an array of name and value pairs rather than an object keyed by name, as
// overloads repeat a name and a key can occur once.
Json packageObject(const std::vector<Subprogram>& subprograms) {
  Json entries = Json::array();
  for (const Subprogram& subprogram : subprograms) {
    const Json description = {
        {"type", subprogram.isFunction ? 17 : 12},
        {"attributes", Json{{"Arguments", argumentEntries(subprogram.parameters)}}}};
    entries.push_back(Json{{"name", subprogram.name}, {"value", description}});
  }
  return Json{{"type", 16}, {"attributes", Json{{"Subprograms", Json{{"attributes", entries}}}}}};
}

// The named types that arguments of data type 108 refer to.
const char* const kObjectType = "ADDRESS_T";
// Each of these names is used twice, as a key in namedTypes() and as the typeName of a parameter,
// and the two have to agree.
const char* const kTableType = "LINES_T";
const char* const kVarrayType = "CODES_T";
// Quotes and letters outside ASCII put the type's name to the test wherever a wrapper writes it
// into a literal or a comment.
const char* const kQuotedType = "Odd \"Type\"";
const char* const kNonAsciiType = "ADRESSE_\xC3\x9C";

Json namedTypes() {
  const auto type = [](int typeCode, int collectionTypeCode) {
    Json attributes = {{"TypeCode", typeCode}};
    // A code of 0 stands for no collection and leaves the attribute out, as for the object types
    // below.
    if (collectionTypeCode != 0)
      attributes["CollectionTypeCode"] = collectionTypeCode;
    return Json{{"type", 6}, {"attributes", attributes}};
  };
  return Json{{kObjectType, type(108, 0)},
              {kTableType, type(122, 248)},
              {kVarrayType, type(122, 247)},
              {kQuotedType, type(108, 0)},
              {kNonAsciiType, type(108, 0)}};
}

// Every data type code of the table of types, and some that it lacks.
const int kDataTypes[] = {1,   2,   3,   4,   5,   7,   8,   9,   12,    21,  22,  23,  24,
                          25,  26,  27,  28,  29,  68,  96,  97,  100,   101, 102, 104, 108,
                          110, 112, 113, 114, 115, 187, 188, 189, 190,   232, 246, 250, 251,
                          252, 0,   6,   11,  99,  247, 248, 999, 32767, -1};

Parameter simple(std::string name, int dataType, std::string mode = "in") {
  return {std::move(name), dataType, std::move(mode)};
}

// An argument of the code with what lies below it: the fields of a record,
// the element of an array, the attributes of an object or a collection's element.
Parameter ofType(std::string name, int dataType, const std::string& mode) {
  // The parts below get the mode of the whole. Codes other than these three get nothing below
  // them; a caller that wants another structure replaces `below` or typeName afterwards.
  Parameter parameter = simple(std::move(name), dataType, mode);
  if (dataType == 250)
    parameter.below = {simple("FIELD_A", 1, mode), simple("FIELD_B", 2, mode)};
  if (dataType == 251)
    parameter.below = {simple("", 2, mode)};
  if (dataType == 108) {
    parameter.typeName = kObjectType;
    parameter.below = {simple("STREET", 1, mode)};
  }
  return parameter;
}

std::string repeated(std::size_t count, char c) {
  return std::string(count, c);
}

// Three hundred characters, the first 255 shared.
std::string longName(char last) {
  // 1 + 254 + 44 + 1 = 300 characters. Two such names differ in the last one alone, so cutting
  // them at the 255 that Visual Basic allows makes them equal.
  return "L" + repeated(254, 'O') + repeated(44, 'N') + last;
}

Subprogram procedure(std::string name, std::vector<Parameter> parameters) {
  return {std::move(name), false, std::move(parameters)};
}

Subprogram function(std::string name, int valueType, std::vector<Parameter> parameters) {
  // Inserted at the front, without a name and with mode `out`, as Subprogram expects a function's
  // value. ofType() gives a record, array or object value its inner parts.
  parameters.insert(parameters.begin(), ofType("", valueType, "out"));
  return {std::move(name), true, std::move(parameters)};
}

// Names that are distinct in the database but close in Visual Basic: they differ in letter case,
// in a character that no identifier may hold, or beyond the 255th character. CANCEL is also
// overloaded, and P_SAME and Q_SAME have an argument with their own name.
std::vector<Subprogram> namesThatMeet() {
  return {
      procedure("a:b", {simple("P", 1)}),
      procedure("a b", {simple("P", 1)}),
      procedure("A_B", {simple("P", 1)}),
      procedure("PR$", {simple("P", 1)}),
      procedure("PR#", {simple("P", 1)}),
      procedure("CANCEL", {simple("P_ORDER_NO", 2)}),
      procedure("CANCEL", {simple("P_ORDER_NO", 2), simple("P_REASON", 1)}),
      procedure("cancel", {simple("P_ORDER_NO", 2)}),
      procedure(longName('A'), {simple("P", 1)}),
      procedure(longName('B'), {simple("P", 1)}),
      procedure("ARGUMENTS_THAT_MEET", {simple("end", 1), simple("END", 1), simple("A$B", 1),
                                        simple("A#B", 1), simple("A_B", 1), simple("a_b", 2)}),
      procedure("LONG_ARGUMENTS", {simple(longName('A'), 1), simple(longName('B'), 1),
                                   simple(longName('A') + "_2", 1)}),
      function("P_SAME", 1, {simple("P_SAME", 1), simple("p_same", 2)}),
      procedure("Q_SAME", {simple("q_same", 1)}),
  };
}

// Uses the names on which the wrappers rely, first as arguments and then as subprograms, in
// several letter cases and together with reserved words. The arguments are `in/out`, so that each
// is both passed in and handed back.
std::vector<Subprogram> namesTheWrappersUse() {
  std::vector<Parameter> arguments;
  for (const char* name :
       {"KIVPARM_INPUT", "KIVPARM_OUTPUT", "KIVPARM_BOTH", "KivDatabase", "KIVDATABASE",
        "KivDatabase_2", "KivAdded", "KivError", "KivFailed", "KivRemoveAdded", "database", "ERR",
        "ChrW", "vData", "Class_Initialize"})
    arguments.push_back(simple(name, 1, "in/out"));
  std::vector<Subprogram> subprograms = {
      procedure("WRAPPER_NAMES", arguments),
      function("RESULT_NAMES", 1, {simple("RESULT", 1), simple("result", 2, "out")}),
  };
  for (const char* name : {"CLASS_INITIALIZE", "Class_Terminate", "DATABASE", "KivDatabase", "ERR",
                           "CHRW", "KIVPARM_BOTH", "KivFailed", "END", "Type", "sub"})
    subprograms.push_back(procedure(name, {simple("P", 1)}));
  // The event's name in another letter case and without arguments, next to the CLASS_INITIALIZE
  // with one argument from the loop.
  subprograms.push_back(procedure("Class_Initialize", {}));
  return subprograms;
}

// Puts each code in three places: as a function's value, as the element of an array and as one of
// the arguments of EVERY_TYPE. The named types follow, which need a typeName besides their code.
std::vector<Subprogram> everyType() {
  std::vector<Parameter> arguments;
  std::vector<Subprogram> subprograms;
  const std::string modes[] = {"in", "out", "in/out"};
  for (std::size_t i = 0; i < std::size(kDataTypes); ++i) {
    const int code = kDataTypes[i];
    // Named by position and not by code, since -1 would bring a hyphen into the name and test
    // something else.
    const std::string name = "T_" + std::to_string(i);
    // The modes take turns by position: 0 is `in`, 1 is `out`, 2 is `in/out`, 3 is `in` again.
    // Inserting a code into the table therefore shifts the mode of those after it.
    arguments.push_back(ofType(name, code, modes[i % 3]));
    subprograms.push_back(function("VALUE_" + std::to_string(i), code, {simple("P", 1)}));
    Parameter array = simple("A_" + std::to_string(i), 251, modes[i % 3]);
    // Sets the element directly, because ofType() would give an array of type 251 a plain element
    // and not one of the code under test.
    array.below = {ofType("", code, modes[i % 3])};
    subprograms.push_back(procedure("ARRAY_" + std::to_string(i), {array}));
  }
  subprograms.push_back(procedure("EVERY_TYPE", arguments));
  Parameter collection = simple("P_LINES", 108, "in/out");
  collection.typeName = kTableType;
  collection.below = {ofType("ELEMENT", 108, "in/out")};
  Parameter varray = simple("P_CODES", 108);
  varray.typeName = kVarrayType;
  varray.below = {simple("ELEMENT", 1)};
  Parameter quoted = ofType("P_QUOTED", 108, "in");
  quoted.typeName = kQuotedType;
  Parameter nonAscii = ofType("P_ADRESSE", 108, "out");
  nonAscii.typeName = kNonAsciiType;
  Parameter nested = ofType("P_NESTED", 250, "in");
  // Adds a record as the third field of a record, for code that has to go down more than one
  // level.
  nested.below.push_back(ofType("INNER", 250, "in"));
  subprograms.push_back(procedure("NAMED_TYPES", {collection, varray, quoted, nonAscii, nested}));
  subprograms.push_back(function("COLLECTION_VALUE", 108, {}));
  // The front parameter is the function's value. ofType() made it an object of kObjectType, and
  // this turns it into a collection.
  subprograms.back().parameters.front().typeName = kTableType;
  return subprograms;
}

std::vector<Subprogram> outsideAscii() {
  // The literal is split after \x9C because a hexadecimal escape takes in all hexadecimal digits
  // that follow, and F and E are such digits. The other names hold quotes or begin with a digit,
  // which no identifier does.
  return {
      procedure("PR\xC3\x9C"
                "FE",
                {simple("\xC3\x84NDERUNG", 1), simple("WERT_\xC3\x9F", 2)}),
      procedure("\xE5\x90\x8D\xE5\x89\x8D", {simple("P", 1)}),
      procedure("X\"Y", {simple("P", 1)}),
      procedure("Say \"hi\"", {simple("P", 1)}),
      procedure("1ST", {simple("P", 1)}),
  };
}

// Headers longer than a line; the last one longer than 25 lines can hold.
std::vector<Subprogram> longHeaders() {
  std::vector<Parameter> many;
  for (int i = 0; i < 70; ++i)
    many.push_back(simple("P_ARGUMENT_WITH_A_LONG_NAME_" + std::to_string(i), 1 + i % 2, "in/out"));
  const auto longNames = [](int count, int dataType) {
    std::vector<Parameter> parameters;
    for (int i = 0; i < count; ++i) {
      // Q, three digits and 251 letters make 255 characters, the longest name allowed. Starting at
      // 100 keeps three digits up to the 110th name, 209, so all have the same length.
      parameters.push_back(simple("Q" + std::to_string(100 + i) + repeated(251, 'W'), dataType));
      if (dataType == 251)
        parameters.back().below = {simple("", 1)};
    }
    return parameters;
  };
  // The last procedure cannot fit: 110 names of 255 characters are 28,050, while 25 lines of 1,023
  // hold 25,575. An operation may refuse it, which RuleReport does not count as a fault, but it
  // must not write a header that breaks the limits.
  return {procedure("MANY_ARGUMENTS", many), function("MANY_LONG_ARGUMENTS", 1, longNames(30, 1)),
          procedure("LONG_ARRAY_ARGUMENTS", longNames(3, 251)),
          procedure("TOO_MANY_LONG_ARGUMENTS", longNames(110, 2))};
}

// Names of every kind that the database allows, drawn with a fixed seed.
class NameDraw {
 public:
  explicit NameDraw(std::uint32_t seed) : random_(seed) {}

  // Gives 0 to bound - 1, so the bound must not be 0. The C++ standard fixes the numbers of
  // mt19937 for a seed, whereas the results of uniform_int_distribution may differ between
  // libraries.
  std::size_t below(std::size_t bound) { return random_() % bound; }

  std::string argumentName() {
    static const char* const kAwkward[] = {"END",
                                           "end",
                                           "Type",
                                           "DATE",
                                           "Sub",
                                           "Function",
                                           "Dim",
                                           "Me",
                                           "Rem",
                                           "Class",
                                           "Err",
                                           "ChrW",
                                           "Next",
                                           "Resume",
                                           "GoTo",
                                           "Object",
                                           "Property",
                                           "Decimal",
                                           "KivAdded",
                                           "KivError",
                                           "KivFailed",
                                           "KivRemoveAdded",
                                           "database",
                                           "RESULT",
                                           "result",
                                           "vData",
                                           "KivDatabase",
                                           "KIVPARM_INPUT",
                                           "A$",
                                           "A#",
                                           ("PR\xC3\x9C"
                                            "FE"),
                                           "\xC3\x84NDERUNG"};
    // Of six equally likely cases three fall to the default, so half of the names are plain. The
    // others are an awkward name, a plain one in lower case, or a long one with one of three
    // endings.
    switch (below(6)) {
      case 0:
        return kAwkward[below(std::size(kAwkward))];
      case 1:
        return lowerCase(plain());
      case 2:
        return longName(static_cast<char>('A' + below(3)));
      default:
        return plain();
    }
  }

  std::string subprogramName() {
    static const char* const kQuoted[] = {"a b", "a:b", "Mixed Case", "X\"Y", "1ST", "A-B"};
    // One name in five would need quotes in the database. The rest come from argumentName(), so
    // subprograms and arguments can share a name.
    if (below(5) == 0)
      return kQuoted[below(std::size(kQuoted))];
    return argumentName();
  }

  int dataType() { return kDataTypes[below(std::size(kDataTypes))]; }

  std::string mode() {
    static const char* const kModes[] = {"in", "out", "in/out"};
    return kModes[below(3)];
  }

 private:
  std::string plain() {
    std::string name = "P_";
    // The length is drawn once, before the loop: 1 to 6 letters from A to D after the prefix.
    for (std::size_t length = 1 + below(6); length > 0; --length)
      name += static_cast<char>('A' + below(4));  // few letters, so that names meet
    return name;
  }

  static std::string lowerCase(std::string name) {
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }

  // Each draw advances this one state, so adding or removing a draw changes all the names and
  // types after it.
  std::mt19937 random_;
};

// Draws 0 to 7 arguments and then makes about one subprogram in three a function. Names may repeat
// among the arguments, which is wanted here.
Subprogram drawnSubprogram(NameDraw& draw) {
  std::vector<Parameter> parameters;
  for (std::size_t count = draw.below(8); count > 0; --count)
    parameters.push_back(ofType(draw.argumentName(), draw.dataType(), draw.mode()));
  if (draw.below(3) == 0)
    return function(draw.subprogramName(), draw.dataType(), std::move(parameters));
  return procedure(draw.subprogramName(), std::move(parameters));
}

// With 40 subprograms drawn from few names, overloads and names that differ just in letter case
// are likely within one package.
std::vector<Subprogram> drawnSubprograms(NameDraw& draw) {
  std::vector<Subprogram> subprograms;
  for (int i = 0; i < 40; ++i)
    subprograms.push_back(drawnSubprogram(draw));
  return subprograms;
}

// Builds one describe file in memory, with the named types beside the packages, because arguments
// refer to the types by key. Names have to be valid UTF-8, since dump() throws on anything else.
std::string generatedDescribeFile() {
  Json objects = namedTypes();
  objects["GEN_NAMES"] = packageObject(namesThatMeet());
  objects["GEN_WRAPPER_NAMES"] = packageObject(namesTheWrappersUse());
  objects["GEN_TYPES"] = packageObject(everyType());
  objects["gen_outside_ascii"] = packageObject(outsideAscii());
  objects["GEN_LONG_HEADERS"] = packageObject(longHeaders());
  // Shared by the four packages below, so each continues the sequence and gets different content.
  // Two of their names differ in letter case alone, and the others are a reserved word and a name
  // with characters that no identifier holds.
  NameDraw draw(20270104);
  for (const char* package : {"GEN_DRAWN", "gen_drawn", "END", "SALES.ORDER$DESK#"})
    objects[package] = packageObject(drawnSubprograms(draw));
  return Json{{"objects", objects}}.dump(1);
}

// Parses the text directly without writing a file; the name given serves as the label. All
// generated packages form one input, so the report covers them together.
TEST(VisualBasicRulesTest, EveryTextOfGeneratedPackages) {
  auto database = DescribeFileDatabase::parse(generatedDescribeFile(), "generated.json");
  expectEveryTextFollowsTheRules({{"generated.json", database, database->definedNames()}});
}

}  // namespace
}  // namespace codewiz::test
