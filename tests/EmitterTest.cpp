// The generated text of arguments, argument lists and wrapper procedures,
// byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Status.h"
#include "model/ArgumentColl.h"
#include "model/PelgraMethod.h"
#include "visualbasic/ArgumentListWriter.h"
#include "visualbasic/ArgumentWriter.h"
#include "visualbasic/MethodWriter.h"

namespace codewiz::test {
namespace {

// Checks the Visual Basic and script source that the writers generate by comparing it with
// expected text. A test picks a target with useTarget, builds an argument, list or method record
// through the small builder functions, runs a writer on it and reads the result back through
// output(). The writers append to one static Sink that the tests share, so useTarget has to run
// before each case or text from the case before stays in the result. Most tests are tables of
// cases run once per target, with one expectation for both Visual Basic targets where their text
// is the same.
enum class Target { kClass, kModule, kScript };

// What the writers under test write into, for the test's target.
struct Sink {
  // Only the kind is taken from here: out() pairs target.kind with the separate packageName below,
  // so a package name stored inside target would have no effect on what is generated.
  GenerationTarget target;
  std::u16string packageName = u"PKG";
  std::u16string text;
  std::vector<LoadIssue> findings;
  GenerationOutput out() { return {{target.kind, packageName}, text, findings}; }
};

// The static object lives until the program ends, so its text, findings and package name carry
// over from one test to the next unless they are reset.
Sink& sink() {
  static Sink written;
  return written;
}

// Replacing the whole Sink clears the text and the findings and puts the package name back to PKG.
// A test that wants another package must therefore set it after this call.
void useTarget(Target target) {
  sink() = Sink();
  sink().target.kind = target == Target::kClass    ? VisualBasicTarget::kClassModule
                       : target == Target::kModule ? VisualBasicTarget::kStandardModule
                                                   : VisualBasicTarget::kScript;
}

// Used as a default argument below, this is evaluated again at each call, so two arguments never
// share one inner collection by accident.
std::shared_ptr<ArgumentColl> list() {
  return std::make_shared<ArgumentColl>();
}

// An argument as the reader makes it: through Add, with an inner collection.
std::shared_ptr<Argument> add(ArgumentColl& into, const std::string& name, std::int16_t dataType,
                              const std::string& iomode,
                              std::shared_ptr<ArgumentColl> inner = list(),
                              const std::string& typeName = "", std::int16_t dataSize = 0) {
  // The two zeros and the last empty text are the same for every argument built here; no test in
  // these tables varies them.
  return into.Add(u(name), dataType, u(typeName), dataSize, 0, 0, u(iomode), std::move(inner), u"");
}

// The collection that creates the argument is gone when this returns, and the returned pointer
// alone keeps the argument alive. There is no way to pass a data size here, so it stays 0; a test
// that needs one calls add directly or uses array.
std::shared_ptr<Argument> argument(const std::string& name, std::int16_t dataType,
                                   const std::string& iomode,
                                   std::shared_ptr<ArgumentColl> inner = list(),
                                   const std::string& typeName = "") {
  auto holder = list();
  return add(*holder, name, dataType, iomode, std::move(inner), typeName);
}

// An array whose element description has the code and size.
std::shared_ptr<Argument> array(const std::string& name, const std::string& iomode,
                                std::int16_t elementType, std::int16_t elementSize) {
  // The outer argument carries code 251 and its first inner item gives the type and size, so
  // array("P1", "in", 2, 22) leads to AddTable with 2 and 22. The element's own mode is fixed at
  // "in" and has no say: an "out" array is still expected as KIVPARM_OUTPUT.
  auto element = list();
  add(*element, "ELEMENT", elementType, "in", list(), "", elementSize);
  return argument(name, 251, iomode, element);
}

std::string output() {
  return utf8(sink().text);
}

// The writers, into the thread's context, each argument under its own name.
void bind(const Argument& argument) {
  GenerationOutput out = sink().out();
  ArgumentWriter(argument).genParameterBindingCode(out, argument.name(), 0);
}

void copyBack(const Argument& argument) {
  GenerationOutput out = sink().out();
  ArgumentWriter(argument).genOutParamAssignment(out, argument.name());
}

// The text comes back as a return value and the sink supplies only the target, so output() stays
// empty after this call.
std::u16string declaration(const Argument& argument) {
  return ArgumentWriter(argument).toString(sink().out().target);
}

// The list writer receives the variable names apart from the arguments, so this keeps them in
// collection order, one name for each argument.
std::vector<std::u16string> namesOf(const ArgumentColl& arguments) {
  std::vector<std::u16string> names;
  for (const auto& entry : arguments.NewEnum())
    names.push_back(entry.member->name());
  return names;
}

// The target and package name are handed over when out() is called, so both must be set in the
// sink before this runs.
void writeWrapper(const PelgraMethod& record) {
  GenerationOutput out = sink().out();
  MethodWriter(record).output(out);
}

// A case holds a function and not a finished argument, so each target gets a newly built one and
// nothing can leak from one run into the next. Lines are stored without line ends; crlfLines
// supplies them for the comparison.
struct LinesCase {
  std::string title;
  std::function<std::shared_ptr<Argument>()> make;
  std::vector<std::string> visualBasic;  // both Visual Basic targets
  std::vector<std::string> script;
};

// The parameter array counts from 0 while P1 may start anywhere. For P1 with bounds 5 to 7 the
// table gets 7 - 5 + 1 = 3 elements, and the loop runs from 0 to 2, copying P1(5) to position 0
// and P1(7) to position 2. The space in "UBound( P1)" belongs to the expected text.
const std::vector<std::string> kInArrayBindingVB = {
    "  Dim P1_KivParamArray As KivParamArray",
    "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_INPUT, 2, UBound(P1) - LBound(P1) + 1, 22",
    "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")",
    "  Dim P1_KivParamArray_count As Long",
    "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
    "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
    "  Next P1_KivParamArray_count"};

// VBScript knows neither typed declarations nor a variable after Next, so the As clauses and the
// name in the last line are absent while the other lines match the Visual Basic ones.
const std::vector<std::string> kInArrayBindingScript = {
    "  Dim P1_KivParamArray",
    "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_INPUT, 2, UBound(P1) - LBound(P1) + 1, 22",
    "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")",
    "  Dim P1_KivParamArray_count",
    "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
    "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
    "  Next"};

std::vector<std::string> same(std::string line) {
  return {std::move(line)};
}

// The mode is compared exactly and in lower case: "in" gives KIVPARM_INPUT, "out" gives
// KIVPARM_OUTPUT, and anything else, such as "in/out", "inout", "IN" or an empty mode, gives
// KIVPARM_BOTH. An array gets its copy loop whenever values travel in, so an "out" array stops
// after the Set line.
TEST(ParameterBinding, WritesTheLinesOfEachKindOfArgument) {
  // Optional trailing values are left out only when they are empty: an element size of 0
  // disappears from AddTable but -1 is written, and a type name appears only if there is one.
  // Output-only objects, such as codes 108, 112 and 248, pass Null in place of the variable, while
  // an output NUMBER still passes P1.
  const std::vector<LinesCase> cases = {
      {"IN VARCHAR2", [] { return argument("P1", 1, "in"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 1"),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 1")},
      {"OUT NUMBER passes its own variable", [] { return argument("P1", 2, "out"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_OUTPUT, 2"),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_OUTPUT, 2")},
      {"IN OUT DATE", [] { return argument("P1", 12, "in/out"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_BOTH, 12"),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_BOTH, 12")},
      {"IN array of NUMBER", [] { return array("P1", "in", 2, 22); }, kInArrayBindingVB,
       kInArrayBindingScript},
      {"array with element size 0",
       [] { return array("P1", "in", 2, 0); },
       {"  Dim P1_KivParamArray As KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_INPUT, 2, UBound(P1) - LBound(P1) + 1",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")",
        "  Dim P1_KivParamArray_count As Long",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
        "  Next P1_KivParamArray_count"},
       {"  Dim P1_KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_INPUT, 2, UBound(P1) - LBound(P1) + 1",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")", "  Dim P1_KivParamArray_count",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
        "  Next"}},
      {"OUT array: the table parameter only",
       [] { return array("P1", "out", 1, 30); },
       {"  Dim P1_KivParamArray As KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_OUTPUT, 1, UBound(P1) - LBound(P1) + 1, "
        "30",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")"},
       {"  Dim P1_KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_OUTPUT, 1, UBound(P1) - LBound(P1) + 1, "
        "30",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")"}},
      {"array with iomode IN is both, with the copy loop",
       [] { return array("P1", "IN", 2, -1); },
       {"  Dim P1_KivParamArray As KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_BOTH, 2, UBound(P1) - LBound(P1) + 1, "
        "-1",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")",
        "  Dim P1_KivParamArray_count As Long",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
        "  Next P1_KivParamArray_count"},
       {"  Dim P1_KivParamArray",
        "  KivDatabase.Parameters.AddTable \"P1\", KIVPARM_BOTH, 2, UBound(P1) - LBound(P1) + 1, "
        "-1",
        "  Set P1_KivParamArray = KivDatabase.Parameters(\"P1\")", "  Dim P1_KivParamArray_count",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1_KivParamArray(P1_KivParamArray_count) = P1(P1_KivParamArray_count + LBound(P1))",
        "  Next"}},
      {"OUT object type", [] { return argument("P1", 108, "out", list(), "POINT_T"); },
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 108, \"POINT_T\""),
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 108, \"POINT_T\"")},
      {"IN object type", [] { return argument("P1", 108, "in", list(), "POINT_T"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 108, \"POINT_T\""),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 108, \"POINT_T\"")},
      {"IN OUT object type", [] { return argument("P1", 108, "inout", list(), "POINT_T"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_BOTH, 108, \"POINT_T\""),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_BOTH, 108, \"POINT_T\"")},
      {"OUT large object without type name", [] { return argument("P1", 112, "out"); },
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 112"),
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 112")},
      {"OUT named collection", [] { return argument("P1", 248, "out", list(), "NAME_LIST"); },
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 248, \"NAME_LIST\""),
       same("  KivDatabase.Parameters.Add \"P1\", Null, KIVPARM_OUTPUT, 248, \"NAME_LIST\"")},
      {"IN named collection", [] { return argument("P1", 247, "in", list(), "NAME_LIST"); },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 247, \"NAME_LIST\""),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 247, \"NAME_LIST\"")},
      {"record: one parameter, no line for its fields",
       [] {
         // For code 250 the inner items are ignored, unlike code 251, where the first inner item
         // is required. X and Y are there to show up in the text if the writer ever descended into
         // them.
         auto fields = list();
         add(*fields, "X", 2, "in");
         add(*fields, "Y", 2, "in");
         return argument("P1", 250, "in", fields);
       },
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 250"),
       same("  KivDatabase.Parameters.Add \"P1\", P1, KIVPARM_INPUT, 250")},
      {"unlisted code and odd name are written unchanged", [] { return argument("", 999, ""); },
       same("  KivDatabase.Parameters.Add \"\", , KIVPARM_BOTH, 999"),
       same("  KivDatabase.Parameters.Add \"\", , KIVPARM_BOTH, 999")},
  };
  for (const LinesCase& c : cases) {
    for (Target target : {Target::kClass, Target::kModule, Target::kScript}) {
      useTarget(target);
      // The temporary pointer lives until the end of this full expression, so the reference that
      // bind receives stays valid while the writer runs.
      bind(*c.make());
      EXPECT_EQ(output(), crlfLines(target == Target::kScript ? c.script : c.visualBasic))
          << c.title << ", target " << static_cast<int>(target);
    }
  }
}

TEST(ParameterBinding, ArrayWithoutElementDescriptionFailsAfterItsFirstLine) {
  // The declaring line is written before the element is looked up, so a failure leaves that one
  // line in the output. A caller that catches the failure cannot assume the text is untouched. An
  // empty inner collection and a null one are told apart by status.
  struct Case {
    std::shared_ptr<ArgumentColl> inner;
    Status status;
  };
  for (const Case& c :
       {Case{list(), Status::kPositionOutOfRange}, Case{nullptr, Status::kNoObject}}) {
    for (Target target : {Target::kModule, Target::kScript}) {
      useTarget(target);
      auto arg = argument("P1", 251, "in", c.inner);
      try {
        bind(*arg);
        // ADD_FAILURE records the problem and carries on, so the check of the partial text below
        // runs even when nothing was thrown.
        ADD_FAILURE() << "no failure";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), c.status);
      }
      EXPECT_EQ(output(),
                crlfLines({target == Target::kScript ? "  Dim P1_KivParamArray"
                                                     : "  Dim P1_KivParamArray As KivParamArray"}));
    }
  }
}

struct DeclarationCase {
  std::string title;
  std::function<std::shared_ptr<Argument>()> make;
  std::string visualBasic;
  std::string script;
};

TEST(Declaration, NamesPassingAndType) {
  // The result is built from mode, name and type. For the "out" array of code 1, the mode is not
  // exactly "in", which gives ByRef, code 251 adds the parentheses, and the element's code
  // supplies String: "ByRef P1() As String". The script target stops before the As clause, leaving
  // "ByRef P1()".
  const std::vector<DeclarationCase> cases = {
      {"IN VARCHAR2", [] { return argument("P1", 1, "in"); }, "P1 As String", "P1"},
      {"OUT NUMBER", [] { return argument("P1", 2, "out"); }, "ByRef P1 As Variant", "ByRef P1"},
      {"IN OUT DATE", [] { return argument("P1", 12, "in out"); }, "ByRef P1 As Date", "ByRef P1"},
      {"IN array of NUMBER", [] { return array("P1", "in", 2, 22); }, "P1() As Variant", "P1()"},
      {"OUT array of VARCHAR2", [] { return array("P1", "out", 1, 30); }, "ByRef P1() As String",
       "ByRef P1()"},
      {"OUT object type", [] { return argument("P1", 108, "out", list(), "POINT_T"); },
       "ByRef P1 As KivObject", "ByRef P1"},
      {"IN record", [] { return argument("P1", 250, "in"); }, "P1 As Variant", "P1"},
      {"iomode IN is not input", [] { return argument("P1", 1, "IN"); }, "ByRef P1 As String",
       "ByRef P1"},
      {"collection", [] { return argument("P1", 247, "in", list(), "NAME_LIST"); },
       "P1 As KivCollection", "P1"},
  };
  for (const DeclarationCase& c : cases) {
    for (Target target : {Target::kClass, Target::kModule, Target::kScript}) {
      useTarget(target);
      EXPECT_EQ(utf8(declaration(*c.make())), target == Target::kScript ? c.script : c.visualBasic)
          << c.title;
    }
  }
}

// A script declaration shows no type, yet the element is looked up all the same, so the missing
// description fails there too. The default inner collection is empty, which is what triggers it.
TEST(Declaration, ArrayWithoutElementDescriptionFailsInEveryTarget) {
  for (Target target : {Target::kClass, Target::kScript}) {
    useTarget(target);
    EXPECT_THROW(declaration(*argument("P1", 251, "in")), Failure);
  }
}

TEST(OutValues, CopyBackWhatIsNotInput) {
  // Only the exact mode "in" suppresses the copy, so "In" is copied back. Object values,
  // collections included, need Set, while scalars and records use a plain assignment. Arrays
  // reverse the binding loop: with a lower bound of 5 and a counter of 2, P1(7) receives element
  // 2. An output-only array declares the counter itself because its binding wrote no loop; any
  // other mode finds it already declared.
  const std::vector<LinesCase> cases = {
      {"input writes nothing", [] { return argument("P1", 108, "in"); }, {}, {}},
      {"input array writes nothing", [] { return array("P1", "in", 2, 22); }, {}, {}},
      {"OUT NUMBER", [] { return argument("P1", 2, "out"); },
       same("  P1 = KivDatabase.Parameters(\"P1\").Value"),
       same("  P1 = KivDatabase.Parameters(\"P1\").Value")},
      {"IN OUT DATE", [] { return argument("P1", 12, "In"); },
       same("  P1 = KivDatabase.Parameters(\"P1\").Value"),
       same("  P1 = KivDatabase.Parameters(\"P1\").Value")},
      {"OUT object type", [] { return argument("P1", 108, "out"); },
       same("  Set P1 = KivDatabase.Parameters(\"P1\").Value"),
       same("  Set P1 = KivDatabase.Parameters(\"P1\").Value")},
      {"OUT collection is an object", [] { return argument("P1", 247, "out"); },
       same("  Set P1 = KivDatabase.Parameters(\"P1\").Value"),
       same("  Set P1 = KivDatabase.Parameters(\"P1\").Value")},
      {"OUT record", [] { return argument("P1", 250, "out"); },
       same("  P1 = KivDatabase.Parameters(\"P1\").Value"),
       same("  P1 = KivDatabase.Parameters(\"P1\").Value")},
      {"OUT array of NUMBER",
       [] { return array("P1", "out", 2, 22); },
       {"  Dim P1_KivParamArray_count As Long",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next P1_KivParamArray_count"},
       {"  Dim P1_KivParamArray_count",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next"}},
      {"IN OUT array reuses the counter of its binding block",
       [] { return array("P1", "in out", 2, 22); },
       {"  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next P1_KivParamArray_count"},
       {"  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next"}},
      {"an array's copy does not need its element description",
       [] { return argument("P1", 251, "out", nullptr); },
       {"  Dim P1_KivParamArray_count As Long",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next P1_KivParamArray_count"},
       {"  Dim P1_KivParamArray_count",
        "  For P1_KivParamArray_count = 0 To UBound( P1) - LBound(P1)",
        "    P1(P1_KivParamArray_count + LBound(P1)) = P1_KivParamArray(P1_KivParamArray_count)",
        "  Next"}},
  };
  for (const LinesCase& c : cases) {
    for (Target target : {Target::kModule, Target::kScript}) {
      useTarget(target);
      // No binding code is written beforehand, so the expected text is the copy alone, even where
      // it relies on a counter that the binding block would declare.
      copyBack(*c.make());
      EXPECT_EQ(output(), crlfLines(target == Target::kScript ? c.script : c.visualBasic))
          << c.title;
    }
  }
}

// Visual Basic rejects a second declaration of the same variable within one procedure, so the
// binding and copying code must agree on which of them writes the Dim line. Running both into one
// text, in the order a wrapper needs, shows that agreement.
TEST(OutValues, InOutArrayDeclaresItsCounterOnceInAWrapper) {
  useTarget(Target::kModule);
  auto arguments = list();
  auto element = list();
  add(*element, "E", 2, "in", list(), "", 22);
  add(*arguments, "P1", 251, "in/out", element);
  GenerationOutput out = sink().out();
  ArgumentListWriter(*arguments).genParameterBindingCode(out, namesOf(*arguments), false);
  ArgumentListWriter(*arguments).genOutParamAssignment(out, namesOf(*arguments));
  const std::string text = output();
  const std::string declaration = "  Dim P1_KivParamArray_count As Long\r\n";
  // This has to be a fatal check first: if the line were missing, find and rfind would both return
  // npos and the comparison below would pass. Equal positions prove a single occurrence only once
  // one is known to exist.
  ASSERT_NE(text.find(declaration), std::string::npos);
  EXPECT_EQ(text.find(declaration), text.rfind(declaration));
}

TEST(ArgumentLists, JoinDeclarationsAndBindVariablesOfTheirOwnLevel) {
  struct Case {
    std::vector<std::string> names;
    std::string declarations;
    std::string bindList;
    std::vector<std::string> removals;
  };
  // With no arguments the bind list is still a pair of parentheses, while the declarations and
  // removals are empty. Names keep their letter case, as p_Id shows, and removals follow the order
  // of the arguments.
  const std::vector<Case> cases = {
      {{}, "", "()", {}},
      {{"A"}, "A As String", "(:A)", {"  KivDatabase.Parameters.Remove \"A\""}},
      {{"p_Id", "B", "C"},
       "p_Id As String, B As String, C As String",
       "(:p_Id, :B, :C)",
       {"  KivDatabase.Parameters.Remove \"p_Id\"", "  KivDatabase.Parameters.Remove \"B\"",
        "  KivDatabase.Parameters.Remove \"C\""}},
  };
  for (const Case& c : cases) {
    useTarget(Target::kModule);
    ArgumentColl arguments;
    for (const std::string& name : c.names) {
      auto inner = list();
      add(*inner, "NESTED", 1, "out");  // inner items add nothing to the lists
      add(arguments, name, 1, "in", inner);
    }
    const ArgumentListWriter writer(arguments);
    EXPECT_EQ(utf8(writer.toString(sink().out().target)), c.declarations);
    EXPECT_EQ(utf8(writer.toSQLParams()), c.bindList);
    // The two calls above return their text, so the sink holds only the removal lines when it is
    // compared.
    GenerationOutput out = sink().out();
    writer.genParameterRemovingCode(out);
    EXPECT_EQ(output(), crlfLines(c.removals));
  }
}

// The package "PKG": a procedure LOG_TEXT and a function TRIM_TEXT, each with
// one IN VARCHAR2 argument MSG.
std::shared_ptr<PelgraMethod> method(const std::string& name, std::int16_t returnType,
                                     const std::vector<std::string>& argumentNames = {"MSG"}) {
  auto arguments = list();
  for (const std::string& argumentName : argumentNames)
    add(*arguments, argumentName, 1, "in");
  auto record = std::make_shared<PelgraMethod>();
  record->setName(u(name));
  record->setReturnType(returnType);
  // A return type of -1 marks a procedure, which gets no return description. Any other value, 0
  // included, gets an output argument with the same code, so a test that wants a function without
  // one must clear it afterwards.
  if (returnType != -1)
    record->setReturnArg(argument("RESULT", returnType, "out"));
  record->setArgments(arguments);
  return record;
}

std::string wrapper(const PelgraMethod& record, Target target, const std::string& package = "PKG") {
  // The order matters: useTarget resets the package name to PKG, and setting the package first
  // would lose it.
  useTarget(target);
  sink().packageName = u(package);
  writeWrapper(record);
  return output();
}

// The class header has no connection parameter, while the other two take KivDatabase after the
// method's own arguments. The expected body is built from the header alone, so it must be the same
// for the three targets.
TEST(Wrapper, ProcedureInEveryTarget) {
  const std::pair<Target, std::string> headers[] = {
      {Target::kClass, "Public Sub LOG_TEXT(MSG As String)"},
      {Target::kModule, "Public Sub LOG_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)"},
      {Target::kScript, "Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"},
  };
  for (const auto& [target, header] : headers) {
    EXPECT_EQ(wrapper(*method("LOG_TEXT", -1), target), crlfLines(logTextWrapper(header)));
  }
}

// Only the class target declares the function's result type; the standard module leaves it out
// although its arguments are typed.
TEST(Wrapper, FunctionInEveryTarget) {
  const std::pair<Target, std::string> headers[] = {
      {Target::kClass, "Public Function TRIM_TEXT(MSG As String) As String"},
      {Target::kModule,
       "Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)"},
      {Target::kScript, "Public Function TRIM_TEXT(MSG, ByRef KivDatabase)"},
  };
  for (const auto& [target, header] : headers) {
    EXPECT_EQ(wrapper(*method("TRIM_TEXT", 1), target), crlfLines(trimTextWrapper(header)));
  }
}

// With nothing in front of it, the KivDatabase parameter must not be preceded by a comma, and the
// call keeps its empty parentheses. Nothing is bound, so the counter and the error handling are
// left out as well.
TEST(Wrapper, ProcedureWithoutArguments) {
  const std::pair<Target, std::string> headers[] = {
      {Target::kClass, "Public Sub RESET_ALL()"},
      {Target::kModule, "Public Sub RESET_ALL(ByRef KivDatabase as KivDatabase)"},
      {Target::kScript, "Public Sub RESET_ALL(ByRef KivDatabase)"},
  };
  for (const auto& [target, header] : headers) {
    EXPECT_EQ(wrapper(*method("RESET_ALL", -1, {}), target),
              crlfLines({header, "", "  KivDatabase.ExecuteSQL (\"Begin PKG.RESET_ALL(); end;\")",
                         "", "", "End Sub"}));
  }
}

TEST(Wrapper, ObjectAndCollectionResultsAreCopiedWithSet) {
  struct Case {
    std::int16_t returnType;
    std::string vbType;
  };
  // Collections too: a plain assignment of a collection object fails when the
  // generated code runs. The block declares no variable: the value goes to
  // its bind parameter.
  for (const Case& c : {Case{108, "KivObject"}, Case{112, "KivCLOB"}, Case{247, "KivCollection"},
                        Case{248, "KivCollection"}}) {
    const std::string number = std::to_string(c.returnType);
    // KivAdded is raised only after the Add line has succeeded, so the failure path can tell which
    // parameters exist and removes just those. The server type is set on the parameter after it
    // was added, and the number there is the return type itself, for example 108.
    EXPECT_EQ(wrapper(*method("GET_IT", c.returnType, {}), Target::kClass),
              crlfLines(concatenated(
                  {"Public Function GET_IT() As " + c.vbType,
                   "  Dim KivAdded As Long, KivError As Variant", "  On Error GoTo KivFailed",
                   "  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT", "  KivAdded = 1",
                   "  KivDatabase.Parameters(\"result\").serverType = " + number, "",
                   "  KivDatabase.ExecuteSQL (\"Begin :result := PKG.GET_IT(); end;\")", "", "",
                   "  Set GET_IT = KivDatabase.Parameters(\"result\").Value",
                   "  KivDatabase.Parameters.Remove \"result\""},
                  typedWrapperEnd("Function", {"result"}))))
        << c.returnType;
  }
}

// Bind names ignore letter case: a function's value takes one that no
// argument has.
TEST(Wrapper, FunctionValueTakesABindNameThatNoArgumentHas) {
  // "result" collides with Result and "result_2" with RESULT_2, so the value is bound as result_3.
  // The 3 in "KivAdded >= 3" has another source: the value is the third parameter added, after the
  // two arguments.
  const std::string text = wrapper(*method("F", 1, {"Result", "RESULT_2"}), Target::kModule);
  for (const char* line :
       {"  KivDatabase.Parameters.Add \"result_3\", 0, KIVPARM_OUTPUT\r\n",
        "  KivDatabase.Parameters(\"result_3\").serverType = 1\r\n",
        "  KivDatabase.ExecuteSQL (\"Begin :result_3 := PKG.F(:Result, :RESULT_2); end;\")\r\n",
        "  F = KivDatabase.Parameters(\"result_3\").Value\r\n",
        "  KivDatabase.Parameters.Remove \"result_3\"\r\n",
        "  If KivAdded >= 3 Then KivDatabase.Parameters.Remove \"result_3\"\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // The search is case-sensitive and includes the quotes, so the argument's own "Result" does not
  // match; only an unnumbered name for the function's value would.
  EXPECT_EQ(text.find("\"result\""), std::string::npos);
}

// A variable of the name of something that the wrapper uses would hide it.
TEST(Wrapper, ArgumentsDoNotHideWhatTheWrapperUses) {
  // Names are compared without regard to case, so KIVERROR clashes with the wrapper's KivError.
  // The wrapper's own variables lead to a numbered name such as KivAdded_2, the other names to a
  // plain trailing underscore such as Err_.
  const std::string text = wrapper(
      *method("P", -1, {"KIVPARM_INPUT", "Err", "KivAdded", "KIVERROR", "ChrW"}), Target::kModule);
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "Public Sub P(KIVPARM_INPUT_ As String, Err_ As String, KivAdded_2 As String, "
            "KIVERROR_2 As String, ChrW_ As String, ByRef KivDatabase as KivDatabase)");
  // Only the variable is renamed. The bind parameter keeps the argument's real name, so the quoted
  // name and the variable after it differ.
  EXPECT_NE(text.find("  KivDatabase.Parameters.Add \"KIVPARM_INPUT\", KIVPARM_INPUT_, "
                      "KIVPARM_INPUT, 1\r\n"),
            std::string::npos);
  // KivAdded is the third argument, so the wrapper's own counter reaches 3 right after it is
  // added. Without the renaming, that assignment would overwrite the caller's value.
  EXPECT_NE(text.find("  KivDatabase.Parameters.Add \"KivAdded\", KivAdded_2, KIVPARM_INPUT, 1\r\n"
                      "  KivAdded = 3\r\n"),
            std::string::npos);
}

TEST(Wrapper, PackageNameAsGiven) {
  // The lower-case package name must reach the call unchanged, neither converted to upper case nor
  // quoted.
  const std::string text = wrapper(*method("LOG_TEXT", -1), Target::kScript, "pkg");
  EXPECT_NE(text.find("(\"Begin pkg.LOG_TEXT(:MSG); end;\")"), std::string::npos);
}

TEST(Wrapper, ClassFunctionWithoutReturnDescriptionFailsBeforeWriting) {
  auto record = method("F", 0, {});
  record->setReturnArg(nullptr);
  // The writer is called directly, since wrapper() would leave by the exception and the sink still
  // has to be inspected. The class header needs the result type, and it is looked up before any
  // text is written, so the output stays empty, unlike the partial line a failed array binding
  // leaves.
  useTarget(Target::kClass);
  EXPECT_THROW(writeWrapper(*record), Failure);
  EXPECT_EQ(output(), "");
  // The other targets do not read it; return type 0 names no type to declare.
  EXPECT_NE(wrapper(*record, Target::kScript).find("(\"Begin :result := PKG.F(); end;\")"),
            std::string::npos);
}

}  // namespace
}  // namespace codewiz::test
