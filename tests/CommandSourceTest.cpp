// Pelgra sources given to the command, a schema's install tree among them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandTestSupport.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// --- Pelgra sources --------------------------------------------------------------

const fs::path kSourceFixtures = fs::path(CODEWIZ_FIXTURES_DIR) / "source";

// The source has one unit, and it does not parse. The error gives file, line and column, a warning
// then says which package is lost by it, and the exit status is 2.
TEST_F(CommandTest, SourceThatCannotBeParsedIsAUsageErrorWithItsPlace) {
  const std::string broken = (kSourceFixtures / "broken.pks").string();
  const fs::path output = work() / "Archive.cls";

  const Outcome run =
      codewiz({"--source", broken, "--target", "class", "--output", output.string(), "ARCHIVE"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err, broken +
                         ":3:3: expected ';' at the end of the declaration of MOVE_ORDERS, found "
                         "'PROCEDURE'\n"
                         "codewiz: warning: ARCHIVE: left out: its unit at " +
                         broken + ":1:1 could not be parsed\n");
  // The path given with `--output` must not exist afterwards, not even as an empty file.
  EXPECT_FALSE(fs::exists(output));
}

// --- A schema's install tree ---------------------------------------------------

const fs::path kInstallTree = fs::path(CODEWIZ_FIXTURES_DIR) / "install-tree";
// A folder beside the install tree, not inside it, so that `filesBelow(kInstallTree)` does not
// pick up the broken file. Tests add that file by name.
const fs::path kBrokenUnit = fs::path(CODEWIZ_FIXTURES_DIR) / "install-tree-broken";

// Every file below the folder, in the order of their paths: the order that a
// user's `find | sort` gives.
std::vector<std::string> filesBelow(const fs::path& folder) {
  // A directory iterator gives its entries in no specified order, and the order of the sources
  // shows in the messages, hence the sort below.
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.push_back(entry.path().string());
  }
  // Compares whole paths character by character. "00_settings.sql" therefore comes first, ahead of
  // the scripts in the folders, and customer_types.sql comes before customers.pks, since "_" sorts
  // before "s".
  std::sort(files.begin(), files.end());
  return files;
}

// "FILE: NAME NAME ..." for each file written, the subprograms in their order.
std::string subprogramsWritten(const fs::path& directory) {
  // A file without wrappers still gets its line, such as "SHIPPING_INTERNAL.vbs:", so the result
  // tells an empty file from a missing one.
  std::string written;
  for (const std::string& file : entriesOf(directory)) {
    written += file + ":";
    for (const std::string& head : wrapperHeads(readFile(directory / file))) {
      // The name starts after the second space and ends at the parenthesis. In "Public Sub
      // RESET(ByRef KivDatabase)" the spaces are at 6 and 10, so the name starts at 11, and with
      // the parenthesis at 16 it has 5 characters. "Public Function" works the same way.
      const std::size_t name = head.find(' ', head.find(' ') + 1) + 1;
      written += " " + head.substr(name, head.find('(') - name);
    }
    written += "\n";
  }
  return written;
}

// The messages with the fixtures' folder written FIXTURES.
// On Windows the paths below the folder are written with backslashes, as the
// system writes them: they read as on every system.
std::string withFixturesFolder(std::string messages) {
  // Replaces the folder wherever it occurs, since one message can name two places. This lets the
  // expected texts be constants that do not depend on where the fixtures lie.
  const std::string folder = fs::path(CODEWIZ_FIXTURES_DIR).string();
  for (std::size_t at = messages.find(folder); at != std::string::npos;
       at = messages.find(folder, at)) {
    messages.replace(at, folder.size(), "FIXTURES");
    // The 8 is the length of "FIXTURES". From there the loop walks to the end of the path, which a
    // colon, a parenthesis, a space or a line end marks, and turns backslashes into slashes.
    // Backslashes outside such a path stay, and the next search goes on from where the walk
    // stopped.
    for (at += 8; at < messages.size() &&
                  std::string_view(":) \n").find(messages[at]) == std::string_view::npos;
         ++at) {
      if (messages[at] == '\\')
        messages[at] = '/';
    }
  }
  return messages;
}

// Adds to the common fixture one way of running the command on the whole tree, so that the tests
// below differ just in extra files and options.
class InstallTreeTest : public CommandTest {
 protected:
  // Passes every file of the tree with a `--source` of its own. The extra files follow the sorted
  // ones, so they are read last, after the tree's own definitions. The options are put before the
  // sources.
  Outcome runAll(const std::vector<std::string>& extraFiles, const fs::path& output,
                 const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = options;
    std::vector<std::string> files = filesBelow(kInstallTree);
    files.insert(files.end(), extraFiles.begin(), extraFiles.end());
    for (const std::string& file : files) {
      arguments.push_back("--source");
      arguments.push_back(file);
    }
    for (const char* argument : {"--target", "script", "--all", "--output-dir"})
      arguments.push_back(argument);
    arguments.push_back(output.string());
    return codewiz(arguments);
  }
};

// The warnings that reading the tree gives, in the order read (after the
// units refused), and the warnings of its packages.
const std::string kLedgerCondition =
    "codewiz: warning: FIXTURES/install-tree/billing/billing.pks:7:3: $IF "
    "ledger_config.c_vat_enabled: the condition cannot be evaluated, since no input holds "
    "package LEDGER_CONFIG; its branch is taken (--flag LEDGER_CONFIG.C_VAT_ENABLED=VALUE "
    "decides it)\n";
// The file in orders is read after the one in customers, so its definition is the one that counts.
// A different reading order would swap the two places in this message.
const std::string kNameListReplaced =
    "codewiz: warning: FIXTURES/install-tree/orders/order_types.sql:4:24: the type NAME_LIST_T "
    "replaces the one at FIXTURES/install-tree/customers/customer_types.sql:2:24, whose text "
    "differs\n";
const std::string kFunctionMisspelt =
    "codewiz: warning: FIXTURES/install-tree/orders/orders.pks:17:4: FUNCTON reads as no "
    "declaration ('RETURN' cannot follow its type ORDER_COUNT); it is passed over (did you mean "
    "FUNCTION?)\n";
// In the order of the files that cause them: billing.pks, order_types.sql, orders.pks. Strings at
// namespace scope are built in the order of their definitions, so this one has to stay below its
// three parts.
const std::string kInstallTreeReading = kLedgerCondition + kNameListReplaced + kFunctionMisspelt;
// Not part of the tree's own warnings, because there ORDERS_API is among the sources and decides
// the condition. It is for runs that take customers.pks without orders.pks.
const std::string kOrdersCondition =
    "codewiz: warning: FIXTURES/install-tree/customers/customers.pks:6:3: $IF "
    "orders_api.c_max_lines > 100: the condition cannot be evaluated, since no input holds "
    "package ORDERS_API; its branch is taken (--flag ORDERS_API.C_MAX_LINES=VALUE decides it)\n";
// The function is still written, with its value in a Variant, so its name also stands in the
// expected list of subprograms.
const std::string kAuditWarnings =
    "codewiz: warning: AUDIT_API.LAST_EVENT (subprogram 2): the function's value: data type 250 "
    "has no Visual Basic type: the text holds it in a Variant\n";
const std::string kOrdersWarnings =
    "codewiz: warning: ORDERS_API.ORDER_STATUS (subprogram 3): the function's value: data type "
    "250 has no Visual Basic type: the text holds it in a Variant\n";
// A pipelined function that no block may call, a view's row as a function's
// value, and a package that only another package may call.
const std::string kShippingWarnings =
    "codewiz: warning: SHIPPING.OPEN_ORDERS (subprogram 3): could not read its argument list"
    ": FIXTURES/install-tree/shipping/shipping.pks:6:46: OPEN_ORDERS is PIPELINED: "
    "only a query may call it, as TABLE(...) in its FROM clause, and the wrapper calls it from an "
    "anonymous block; it is left out\n"
    "codewiz: warning: SHIPPING.NEXT_OPEN (subprogram 2): the function's value: data type 250 has "
    "no Visual Basic type: the text holds it in a Variant\n"
    "codewiz: warning: SHIPPING_INTERNAL: FIXTURES/install-tree/shipping/shipping.pks:12:4: its "
    "specification is ACCESSIBLE BY (PACKAGE shipping): only those units may call its "
    "subprograms, and the wrapper's anonymous block is none of them; its one subprogram is not "
    "written\n";

// The reference for the tests that follow: what the whole tree gives without flags. Warnings from
// reading come first, then those of the packages, and none of them changes the exit status.
TEST_F(InstallTreeTest, EveryPackageThatTheDatabaseWouldHaveIsWritten) {
  const fs::path output = work() / "out";

  const Outcome run = runAll({}, output);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(withFixturesFolder(run.err), kInstallTreeReading + kAuditWarnings + kOrdersWarnings +
                                             kShippingWarnings +
                                             "codewiz: 6 written, 0 unchanged, 0 failed\n");
  // APPLY_VAT is there because a condition that cannot be decided has its branch taken.
  // OPEN_ORDERS is missing from SHIPPING, and SHIPPING_INTERNAL has a file without subprograms, as
  // the warnings say. Both files count among the six written.
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE APPLY_VAT\n"
            "CUSTOMERS.vbs: REGISTER RENAME_ALL FIND_BY_EMAIL REGISTER_MANY\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
  // The order's number by the key that the table made in a block refers to,
  // the carrier by the view's column.
  const std::string shipping = readFile(output / "SHIPPING.vbs");
  EXPECT_THAT(shipping, HasSubstr("KivDatabase.Parameters.Add \"P_ORDER_NO\", P_ORDER_NO, "
                                  "KIVPARM_INPUT, 2\r\n"));
  EXPECT_THAT(shipping, HasSubstr("KivDatabase.Parameters.Add \"P_CARRIER\", P_CARRIER, "
                                  "KIVPARM_INPUT, 1\r\n"));
}

// The flags decide what the tree's conditions cannot tell; --define goes
// over the tree's own DEFINE.
TEST_F(InstallTreeTest, FlagsAndDefinesDecideWhatTheTreeLeavesOpen) {
  const fs::path output = work() / "out";

  // The flags are written in another letter case than the sources and the messages use, and they
  // must match all the same.
  const Outcome run = runAll(
      {}, output,
      {"--flag", "Ledger_Config.C_Vat_Enabled=FALSE", "--flag", "self_test=true", "--strict"});
  // Just the settings and the billing sources. The two files behind the remaining warnings are not
  // among them, and the flag settles the ledger condition, so this run is expected to give no
  // message.
  const Outcome billing =
      codewiz({"--source", (kInstallTree / "00_settings.sql").string(), "--source",
               (kInstallTree / "billing/billing_types.sql").string(), "--source",
               (kInstallTree / "billing/billing.pks").string(), "--define", "note_len=2000",
               "--flag", "ledger_config.c_vat_enabled=false", "--target", "describe", "BILLING"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The ledger warning is gone, as its flag decides the condition. The two others are about the
  // sources themselves and no flag removes them, so `--strict` counts 2 and refuses to write.
  EXPECT_EQ(withFixturesFolder(run.err),
            kNameListReplaced + kFunctionMisspelt +
                "codewiz: error: the sources gave 2 warnings with --strict; nothing written\n");
  // Uses the same output directory. The strict run wrote nothing, so the files listed next come
  // from this run.
  const Outcome lenient = runAll(
      {}, output, {"--flag", "Ledger_Config.C_Vat_Enabled=FALSE", "--flag", "self_test=true"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  // Compared with the run without flags, APPLY_VAT is gone from BILLING and RUN_SELF_TEST has
  // joined ORDERS_API. One flag takes a branch away, the other brings one in.
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE\n"
            "CUSTOMERS.vbs: REGISTER RENAME_ALL FIND_BY_EMAIL REGISTER_MANY\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS RUN_SELF_TEST\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
  EXPECT_EQ(billing.exitCode, 0) << billing.err;
  EXPECT_THAT(billing.err, IsEmpty());
  // The size is the 2000 given with `--define`, which shows that it won over the settings file
  // although that file is read as a source in the same run.
  EXPECT_THAT(billing.out, HasSubstr("\"name\": \"P_NOTE\",\n"
                                     "                            \"DataType\": 1,\n"
                                     "                            \"IO mode\": \"in\",\n"
                                     "                            \"DataSize\": 2000,\n"));
}

// A unit that cannot be parsed takes with it what needs it, and nothing else.
TEST_F(InstallTreeTest, OneBrokenUnitLeavesOutOnlyWhatNeedsIt) {
  const fs::path output = work() / "out";

  // The broken file comes last and describes CUSTOMER_T once more. The tree's own definition,
  // which served in the run without this file, is not used in its place: the package that names
  // the type is left out.
  const Outcome run = runAll({(kBrokenUnit / "customer_t_v2.sql").string()}, output);

  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The parse error stands before the warnings from reading. The warning about CUSTOMERS gives
  // both places, the use of the type and the unit that failed, and stands where the package's own
  // warnings would, between AUDIT_API and ORDERS_API.
  EXPECT_EQ(withFixturesFolder(run.err),
            "FIXTURES/install-tree-broken/customer_t_v2.sql:5:3: expected ',' or ')' in the "
            "attributes of type CUSTOMER_T, found 'email'\n" +
                kInstallTreeReading + kAuditWarnings +
                "codewiz: warning: CUSTOMERS: left out: it names CUSTOMER_T "
                "(FIXTURES/install-tree/customers/customers.pks:3:48), whose unit at "
                "FIXTURES/install-tree-broken/customer_t_v2.sql:2:1 could not be parsed\n" +
                kOrdersWarnings + kShippingWarnings +
                "codewiz: 5 written, 0 unchanged, 1 failed\n");
  // One package fewer than from the whole tree, and the other five have the same subprograms as
  // there.
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE APPLY_VAT\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
}

// One package asked for: written when it needs nothing of the broken unit,
// the run still failing; refused with the exit of an unreadable source when
// it does.
TEST_F(CommandTest, OnePackageBesideABrokenUnit) {
  // A chosen part of the tree, in an order of its own: customers.pks before billing.pks and no
  // orders.pks. That is why the condition on ORDERS_API is open here, and why its warning precedes
  // the one on LEDGER_CONFIG.
  const std::vector<std::string> sources{
      "--source", (kInstallTree / "00_settings.sql").string(),
      "--source", (kInstallTree / "customers" / "customer_types.sql").string(),
      "--source", (kInstallTree / "customers" / "customers.pks").string(),
      "--source", (kInstallTree / "billing" / "billing_types.sql").string(),
      "--source", (kInstallTree / "billing" / "billing.pks").string(),
      "--source", (kBrokenUnit / "customer_t_v2.sql").string()};
  const std::string brokenUnit =
      "FIXTURES/install-tree-broken/customer_t_v2.sql:5:3: expected ',' or ')' in the "
      "attributes of type CUSTOMER_T, found 'email'\n";
  // Both runs get the same sources and differ in the package asked for, so the difference in exit
  // status comes from that package alone.
  std::vector<std::string> billing = sources;
  for (const char* argument : {"--target", "script", "billing"})
    billing.push_back(argument);
  std::vector<std::string> customers = sources;
  for (const char* argument : {"--target", "script", "customers"})
    customers.push_back(argument);

  const Outcome written = codewiz(billing);
  // The package is printed in full, and the status is still 1 because one of the sources did not
  // parse.
  EXPECT_EQ(written.exitCode, 1) << written.err;
  EXPECT_EQ(withFixturesFolder(written.err), brokenUnit + kOrdersCondition + kLedgerCondition);
  // The five are those that the whole tree gives for BILLING, APPLY_VAT included, since no flag
  // decides its condition here.
  EXPECT_EQ(wrapperHeads(written.out).size(), 5u);

  const Outcome leftOut = codewiz(customers);
  // Status 2 and not 1: nothing could be written for the package asked for, and the cause lies in
  // a source.
  EXPECT_EQ(leftOut.exitCode, 2) << leftOut.err;
  // The name appears as it was typed, "customers", whereas a run with `--all` writes CUSTOMERS.
  EXPECT_EQ(withFixturesFolder(leftOut.err),
            brokenUnit + kOrdersCondition + kLedgerCondition +
                "codewiz: warning: customers: left out: it names CUSTOMER_T "
                "(FIXTURES/install-tree/customers/customers.pks:3:48), whose unit at "
                "FIXTURES/install-tree-broken/customer_t_v2.sql:2:1 could not be parsed\n");
  EXPECT_THAT(leftOut.out, IsEmpty());
}

// The type's absence costs one subprogram, not the package. Without `--strict` the other one is
// printed and the run succeeds; with it nothing is printed.
TEST_F(CommandTest, SubprogramOfAnUndefinedTypeIsLeftOutWithAWarningAndStrictFails) {
  const std::string source = (kSourceFixtures / "unresolved.pks").string();
  // The place is line and column of the type's name in the source. The text is shared by both
  // runs, which must give the same warning.
  const std::string warning =
      "codewiz: warning: ARCHIVE.STORE_DOCUMENT (subprogram 2): could not read its argument list"
      ": " +
      source +
      ":4:60: parameter P_DOC of STORE_DOCUMENT: XMLTYPE is not a type that any input defines; "
      "if the database supplies it, a stub script can declare it: CREATE TYPE XMLTYPE AS OBJECT "
      "(stub NUMBER); (a collection: AS TABLE OF its element); it is left out\n";

  const Outcome lenient = codewiz({"--source", source, "--target", "script", "ARCHIVE"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(lenient.err, warning);
  EXPECT_EQ(wrapperHeads(lenient.out),
            std::vector<std::string>{"Public Sub MOVE_ORDERS(P_BEFORE, ByRef KivDatabase)"});

  const Outcome strict = codewiz({"--source", source, "--target", "script", "--strict", "ARCHIVE"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());
  // Compared by its start, since `--strict` adds its own error after the warning.
  EXPECT_THAT(strict.err, StartsWith(warning));
}

// A qualifier that no input names binds nothing, until --schema names it.
TEST_F(CommandTest, SchemaOptionLetsNamesOfTheSourcesBeQualifiedWithIt) {
  // The type is created without a schema, while the procedure names it as Supplied.Number_Table.
  // Reset uses no type, so it shows what is left of the package when the qualifier is unknown.
  const fs::path source = work() / "supplied.sql";
  writeFile(source,
            "create type Number_Table as table of number;\n/\n"
            "create package Calc as\n"
            "  procedure Total (p_values in Supplied.Number_Table);\n"
            "  procedure Reset;\n"
            "end;\n/\n");

  const Outcome without = codewiz({"--source", source.string(), "--target", "script", "CALC"});
  // The option is given in lower case and matches the name in the source, which is written
  // Supplied. The second, quoted one is not used by the source and must do no harm.
  const Outcome with = codewiz({"--source", source.string(), "--schema", "supplied", "--schema",
                                "\"Other\"", "--target", "script", "CALC"});

  EXPECT_EQ(without.exitCode, 0) << without.err;
  EXPECT_EQ(without.err,
            "codewiz: warning: CALC.TOTAL (subprogram 1): could not read its argument list"
            ": " +
                source.string() +
                ":4:32: parameter P_VALUES of TOTAL: SUPPLIED.NUMBER_TABLE: SUPPLIED is no "
                "package of the inputs and no schema that a CREATE of them names (if it is a "
                "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
                "declare it: CREATE PACKAGE SUPPLIED AS TYPE NUMBER_TABLE IS ...; END; for a "
                "package's type, CREATE TYPE SUPPLIED.NUMBER_TABLE AS OBJECT (stub NUMBER); for a "
                "schema's; it is left out\n");
  EXPECT_EQ(wrapperHeads(without.out),
            std::vector<std::string>{"Public Sub RESET(ByRef KivDatabase)"});
  EXPECT_EQ(with.exitCode, 0) << with.err;
  EXPECT_THAT(with.err, IsEmpty());
  // With the schema known both procedures are written, in the order of the source.
  EXPECT_EQ(wrapperHeads(with.out),
            (std::vector<std::string>{"Public Sub TOTAL(P_VALUES, ByRef KivDatabase)",
                                      "Public Sub RESET(ByRef KivDatabase)"}));
}

TEST_F(CommandTest, FlagsDecideConditionalCompilationAndWhatCannotBeDecidedIsWarned) {
  const fs::path source = work() / "shop.pks";
  // Two conditions of different kinds: `$$Self_Test` asks for a flag, the other for a constant of
  // a package that is not in the inputs. Without options the first counts as not met and gives no
  // warning, while the second is warned of and its branch taken.
  writeFile(source,
            "CREATE OR REPLACE PACKAGE shop AS\n"
            "  $IF $$Self_Test $THEN PROCEDURE self_test; $END\n"
            "  $if ext_config.c_tracing $then procedure trace_on; $end\n"
            "  PROCEDURE sell (p_item IN NUMBER);\n"
            "END shop;\n/\n");
  const std::string warning = "codewiz: warning: " + source.string() +
                              ":3:3: $IF ext_config.c_tracing: the condition cannot be evaluated, "
                              "since no input holds package EXT_CONFIG; its branch is taken "
                              "(--flag EXT_CONFIG.C_TRACING=VALUE decides it)\n";

  const Outcome plain = codewiz({"--source", source.string(), "--target", "script", "SHOP"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err, warning);
  // TRACE_ON is there because of the undecided condition, SELF_TEST is not because its flag is
  // unset.
  EXPECT_EQ(wrapperHeads(plain.out),
            (std::vector<std::string>{"Public Sub TRACE_ON(ByRef KivDatabase)",
                                      "Public Sub SELL(P_ITEM, ByRef KivDatabase)"}));

  const Outcome strict =
      codewiz({"--source", source.string(), "--target", "script", "--strict", "SHOP"});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_THAT(strict.out, IsEmpty());
  // A warning from reading the sources counts under `--strict` as those of a package do, but the
  // error speaks of the sources.
  EXPECT_EQ(
      strict.err,
      warning + "codewiz: error: the sources gave 1 warning with --strict; nothing written\n");

  // Both conditions are decided now, so no warning is left and `--strict` lets the run pass. The
  // result is the reverse of the plain run: SELF_TEST in, TRACE_ON out.
  const Outcome flagged =
      codewiz({"--source", source.string(), "--target", "script", "--flag", "self_test=TRUE",
               "--flag", "Ext_Config.C_Tracing=false", "--strict", "SHOP"});
  EXPECT_EQ(flagged.exitCode, 0) << flagged.err;
  EXPECT_THAT(flagged.err, IsEmpty());
  EXPECT_EQ(wrapperHeads(flagged.out),
            (std::vector<std::string>{"Public Sub SELF_TEST(ByRef KivDatabase)",
                                      "Public Sub SELL(P_ITEM, ByRef KivDatabase)"}));
}

// No anonymous block may call a subprogram of a package whose specification
// is ACCESSIBLE BY: one warning for the package, and the text of a package
// without subprograms, as for any package that has none.
TEST_F(CommandTest, PackageThatOnlyNamedUnitsMayCallGetsOneWarningAndNoSubprogram) {
  const fs::path source = work() / "internal.sql";
  writeFile(source,
            "CREATE PACKAGE shop_internal ACCESSIBLE BY (PACKAGE shop) AS\n"
            "  PROCEDURE a;\n  FUNCTION b RETURN NUMBER;\nEND;\n/\n"
            "CREATE PACKAGE shop AS PROCEDURE c; END;\n/\n");
  const fs::path dir = work() / "out";
  // The part of the warning that both runs share. The name before it differs: `--all` writes
  // SHOP_INTERNAL, while the single run repeats the lower case of its argument. Column 30 is where
  // ACCESSIBLE starts, after the 29 characters of "CREATE PACKAGE shop_internal ".
  const std::string why = source.string() +
                          ":1:30: its specification is ACCESSIBLE BY (PACKAGE shop): only those "
                          "units may call its subprograms, and the wrapper's anonymous block is "
                          "none of them; none of its 2 subprograms is written\n";

  const Outcome all = codewiz(
      {"--source", source.string(), "--target", "module", "--output-dir", dir.string(), "--all"});
  const Outcome strict =
      codewiz({"--source", source.string(), "--target", "module", "--strict", "shop_internal"});

  EXPECT_EQ(all.exitCode, 0) << all.err;
  // The package without subprograms counts as written, not as failed, so the status stays 0.
  EXPECT_EQ(all.err, "codewiz: warning: SHOP_INTERNAL: " + why +
                         "codewiz: 2 written, 0 unchanged, 0 failed\n");
  // For a module the text of such a package is empty, and the empty file is still made.
  EXPECT_EQ(readFile(dir / "SHOP_INTERNAL.bas"), "");
  EXPECT_THAT(readFile(dir / "SHOP.bas"), HasSubstr("Public Sub C("));
  EXPECT_EQ(strict.exitCode, 1);
  // One warning covers both subprograms, so `--strict` counts 1, not 2.
  EXPECT_EQ(strict.err,
            "codewiz: warning: shop_internal: " + why +
                "codewiz: error: shop_internal: 1 warning with --strict; nothing written\n");
}

TEST_F(CommandTest, DefineGivesTheSubstitutionVariablesThatTheScriptsUse) {
  const fs::path settings = work() / "settings.sql";
  const fs::path module = work() / "orders.pks";
  // Defines two of the three variables that the module uses and leaves note_len out. The file is
  // passed first, since a DEFINE has to be read before the script that needs it.
  writeFile(settings, "DEFINE t_line = order_line_t\nDEFINE len = 20\n");
  // The dot after a variable belongs to the reference and ends its name, so `&&t_line.` becomes
  // order_line_t without a dot.
  writeFile(module,
            "CREATE OR REPLACE TYPE &&t_line. AS OBJECT (sku VARCHAR2(&len.));\n/\n"
            "CREATE OR REPLACE PACKAGE orders AS\n"
            "  PROCEDURE add_line (p_line IN &&t_line., p_note IN VARCHAR2(&note_len.));\n"
            "END orders;\n/\n");

  const Outcome undefined = codewiz(
      {"--source", settings.string(), "--source", module.string(), "--target", "script", "ORDERS"});
  EXPECT_EQ(undefined.exitCode, 2);
  EXPECT_EQ(undefined.err, module.string() +
                               ":4:63: the substitution variable note_len is never defined: give "
                               "it with --define note_len=VALUE, or with a line DEFINE note_len = "
                               "VALUE in a script read before it\ncodewiz: warning: ORDERS: left "
                               "out: its unit at " +
                               module.string() + ":3:1 could not be parsed\n");

  // NOTE_LEN is given in capitals and serves for `&note_len.` in the source. t_line is given again
  // with the value that the settings file has, which must cause no conflict.
  const Outcome defined =
      codewiz({"--source", settings.string(), "--source", module.string(), "--define",
               "NOTE_LEN=80", "--define", "t_line=order_line_t", "--target", "describe", "ORDERS"});
  EXPECT_EQ(defined.exitCode, 0) << defined.err;
  // The type's name came from a variable in both places, its creation and the parameter, and the
  // two must lead to the same type.
  EXPECT_THAT(defined.out, HasSubstr("\"TypeName\": \"ORDER_LINE_T\""));
  EXPECT_THAT(defined.out, HasSubstr("\"DataSize\": 80"));
}

TEST_F(CommandTest, SourcesAreReadTogetherWithDescribeFiles) {
  const std::string archive = (kSourceFixtures / "unresolved.pks").string();

  // The reference, from the describe file alone. Adding a source that defines another package must
  // not change the text of PKG. The messages are not compared, since that source has an unresolved
  // type of its own.
  const Outcome fromFile = codewiz({"--from", kPkgFile, "--target", "module", "PKG"});
  const Outcome together =
      codewiz({"--source", archive, "--from", kPkgFile, "--target", "module", "PKG"});

  EXPECT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(together.out, fromFile.out);
}

TEST_F(CommandTest, NameThatASourceAndADescribeFileDefineIsAnErrorNamingBoth) {
  const std::string source = (kSourceFixtures / "pkg.sql").string();

  // The source is the later of the two inputs, so the error stands at its place and points back to
  // the place in the describe file. Neither definition wins, and the status is 2.
  const Outcome run = codewiz({"--from", kPkgFile, "--source", source, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err, source + ":2:27: PKG is already defined at " + kPkgFile +
                         ":3:5; a name may be defined only once in the inputs read together\n");
}

// A newcomer's mistakes with the inputs say which option or encoding is wanted.
TEST_F(CommandTest, InputsGivenWrongSayWhatToDo) {
  const std::string script = (kSourceFixtures / "pkg.sql").string();
  const fs::path utf16 = work() / "utf16.sql";
  // The length is given because the text holds NULs: made from the bare literal, the string would
  // stop after "C". The two bytes in front are the byte order mark that the message quotes.
  writeFile(utf16, "\xFF\xFE"s + std::string("C\0R\0", 4));
  // Holds just the inputs of a run. The target and the package, the same for all rows, are added
  // in the loop.
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  // The first three rows are refused with status 2. In the last two a file is given twice, which
  // gets a note and is read once, so PKG does not clash with itself. The fourth row spells the
  // path in another way, and the note shows both spellings.
  const std::vector<Case> cases{
      {{"--source", kPkgFile},
       2,
       kPkgFile + ": this is a describe file (JSON), not a Pelgra source: give it with --from, "
                  "not --source\n"},
      {{"--from", script},
       2,
       script + ":1:1: a describe file must be one JSON object, {\"objects\": {...}}, beginning "
                "with \"{\"; found \"-\" (it reads as a Pelgra source script: give it with "
                "--source)\n"},
      {{"--source", utf16.string()},
       2,
       utf16.string() + ": the text is UTF-16 (its byte order mark is FF FE); sources are read "
                        "as UTF-8: save it as UTF-8\n"},
      {{"--source", script, "--source", (kSourceFixtures / ".." / "source" / "pkg.sql").string()},
       0,
       "codewiz: note: " + (kSourceFixtures / ".." / "source" / "pkg.sql").string() +
           " is given twice with --source (first as " + script + "); it is read once\n"},
      {{"--from", kPkgFile, "--from", kPkgFile},
       0,
       "codewiz: note: " + kPkgFile + " is given twice with --from; it is read once\n"},
  };
  for (const Case& wrong : cases) {
    // A copy, because the row is const and the common arguments are appended to it.
    std::vector<std::string> arguments = wrong.arguments;
    for (const char* argument : {"--target", "script", "PKG"})
      arguments.push_back(argument);
    const Outcome run = codewiz(arguments);
    EXPECT_EQ(run.exitCode, wrong.exitCode) << run.err;
    EXPECT_EQ(run.err, wrong.err);
  }
}

#ifndef _WIN32
// Each file is credited with what it defines, also when one file's name
// begins with another's and a colon, as its places do (a colon that a
// Windows file name cannot hold).
TEST_F(CommandTest, VerboseSaysWhatEachSourceDefines) {
  const fs::path orders = work() / "orders";
  // A place in the first file reads like "orders:2:" and so begins as this file's name does.
  // Crediting objects by comparing the beginnings of places with file names would mix up the two.
  const fs::path older = work() / "orders:2.sql";
  // A table, a type and a package: three stored objects of which one is a package, as the message
  // below counts them.
  writeFile(orders,
            "-- the live schema\n"
            "create table Orders (id number primary key);\n"
            "CREATE OR REPLACE TYPE order_ids AS TABLE OF NUMBER;\n/\n"
            "create or replace package Order_Desk as\n"
            "  procedure Close_All (p_ids in order_ids);\n"
            "end;\n/\n");
  // A view and a package, so two stored objects. The comments and the uneven spacing must not
  // affect the count.
  writeFile(older,
            "Create View open_orders As Select id From orders;\n"
            "/* kept for the old clients */\n"
            "CREATE PACKAGE legacy_desk IS\n"
            "  FUNCTION  Count_Open RETURN   NUMBER;\n"
            "END legacy_desk;\n/\n");

  const Outcome run = codewiz({"--from", kPkgFile, "--source", orders.string(), "--source",
                               older.string(), "--target", "script", "--verbose", "ORDER_DESK"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The files are listed in the order of the command line, and the counts cover what each defines,
  // not what the package asked for uses.
  EXPECT_EQ(run.err, "codewiz: read " + kPkgFile + ": 3 stored objects, 2 packages\n" +
                         "codewiz: read " + orders.string() + ": 3 stored objects, 1 package\n" +
                         "codewiz: read " + older.string() + ": 2 stored objects, 1 package\n" +
                         "codewiz: ORDER_DESK: 1 subprogram described, 1 written, 0 warnings\n");
}
#endif

TEST_F(CommandTest, MissingSourceIsAUsageError) {
  // The file is not created, so opening it has to fail.
  const std::string missing = (work() / "absent.pks").string();

  const Outcome run = codewiz({"--source", missing, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  // The system's reason follows the colon and varies, so the comparison ends before it.
  EXPECT_THAT(run.err, StartsWith(missing + ": cannot read: "));
}

}  // namespace
}  // namespace codewiz::test
