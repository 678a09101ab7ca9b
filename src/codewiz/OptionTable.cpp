/*
 * Holds the command's wording and its option table as constants, and hands them out through small
 * accessors. Each table row pairs the help text of an option with the RawArguments field that
 * takes its value, so that parsing and documentation draw on the same list. The manual page is
 * built from these texts by rules that depend on their layout: indentation, colons at line ends
 * and closing newlines carry meaning. The constants last as long as the program, so the views and
 * the span returned here do not expire.
 */
#include "codewiz/OptionTable.h"

namespace codewiz {
namespace {

// Two forms: without --output-dir exactly one PACKAGE, with it either --all or any number of
// names. The second form starts with seven blanks, the width of "Usage: ", and writeSynopsis()
// strips just that many from each line; another indent would put the two forms out of line in the
// manual page.
constexpr std::string_view kUsage =
    "Usage: codewiz {--from FILE | --source FILE}... [--schema NAME]...\n"
    "               --target class|module|script|describe\n"
    "               [--subprogram NAME [--overload N] | --header-only] [--output FILE]\n"
    "               [--strict] [--verbose] [--max-input-size SIZE] [--jobs N]\n"
    "               [--flag NAME=VALUE]... [--define NAME=VALUE]... PACKAGE\n"
    "       codewiz {--from FILE | --source FILE}... [--schema NAME]...\n"
    "               --target class|module|script|describe\n"
    "               [--subprogram NAME [--overload N] | --header-only] --output-dir DIR\n"
    "               [--jobs N] [--strict] [--verbose] [--max-input-size SIZE]\n"
    "               [--flag NAME=VALUE]... [--define NAME=VALUE]... --all | PACKAGE...\n";

// Has no newline at its end, unlike the other texts here, because manPage() adds one. The line
// breaks do not survive there: the section is set in fill mode, where roff joins and wraps the
// lines.
constexpr std::string_view kDescription =
    "Writes Visual Basic or VBScript code that calls the subprograms of a stored\n"
    "Pelgra package through the Tessim database object, from the package's\n"
    "description in describe files or from its Pelgra sources.";

// The codes are those of kExitSuccess, kExitFailure and kExitUsage in CommandLine.h, repeated as
// prose, so a change there needs one here. The closing newline is required: codewizManPage()
// appends the manual sections directly, and without it "Examples:" would end up on the last line
// of this text instead of starting a section.
constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0  the text was written\n"
    "  1  the generation failed, --strict met a warning, or an output file could\n"
    "     not be written (it is then left as it was); with --output-dir: any\n"
    "     package failed\n"
    "  2  usage error, or a describe file or source that cannot be read\n";

// Only the lines that start in the first column and end in a colon, such as "Files:", become
// headings; "as a class module:" is indented and so remains text. Lines keep their breaks and
// blanks in the page. A doubled backslash is a single one in the text, the shell's line
// continuation, and roffText() escapes it, since roff would otherwise join the two lines as well.
constexpr std::string_view kManualSections =
    "Examples:\n"
    "  Run in a copy of the directory examples (FILES, below). The example\n"
    "  package, from its Pelgra sources, as a class module:\n"
    "    codewiz --source order_desk_types.sql --source order_desk.pks \\\n"
    "            --target class ORDER_DESK > OrderDesk.cls\n"
    "  One subprogram of it, for VBScript, from its describe file:\n"
    "    codewiz --from order_desk.json --target script --subprogram order_status \\\n"
    "            ORDER_DESK\n"
    "  Every package of the scripts, a standard module each, in wrappers/:\n"
    "    codewiz --source order_desk_types.sql --source order_desk.pks \\\n"
    "            --target module --output-dir wrappers --all\n"
    "  The package's describe file, to generate from later without the scripts:\n"
    "    codewiz --source order_desk_types.sql --source order_desk.pks \\\n"
    "            --target describe ORDER_DESK > described.json\n"
    "Files:\n"
    "  share/doc/codewiz, under the installation prefix (/usr for the Debian\n"
    "  package, /usr/local unless cmake --install was given another):\n"
    "    README.md        what the wizard is for, and how to start\n"
    "    LICENSE          the Apache License, version 2.0\n"
    "    docs/            the reference: command.md, sources.md,\n"
    "                     describe-files.md, generated-code.md, windows.md,\n"
    "                     reliability.md, building.md\n"
    "    examples/        the example package ORDER_DESK, as Pelgra sources and\n"
    "                     as a describe file; hello.json, the smallest describe\n"
    "                     file; ARCHIVE and stubs for what the database supplies\n"
    "See also:\n"
    "  docs/command.md (every option, output files, whole schemas) and\n"
    "  docs/sources.md (what the source reader takes) in share/doc/codewiz.\n";

// The type of the bound field selects the alternative of OptionBinding: a vector for what may be
// repeated, a string for a single value, a bool for a flag. Numbers such as those of --overload,
// --jobs and --max-input-size are bound as strings, so this table does not check them. An empty
// value name does not by itself mean a flag: PACKAGE has one too, and is told apart by its missing
// hyphen. Defaults named in the texts are prose only; "default 1" of --overload, for one, has to
// agree with CommandOptions::overload.
const OptionRow kOptions[] = {
    {{"--from", "FILE",
      "A describe file (JSON) of the stored objects; repeat it to read several files together"},
     &RawArguments::describeFiles},
    {{"--source", "FILE",
      "A Pelgra source script (package specifications, types, tables); repeat it to read "
      "several, also together with --from"},
     &RawArguments::sourceFiles},
    {{"--schema", "NAME",
      "A schema that names in the sources may be qualified with (SCHEMA.TYPE), besides those "
      "that their CREATE statements name; repeat it for more. A qualifier that is neither a "
      "package nor such a schema leaves the subprogram that uses it out"},
     &RawArguments::schemas},
    {{"--target", "KIND",
      "class: a complete class module; module: procedures for a standard module, taking the "
      "database object; script: VBScript procedures; describe: the package's describe file, "
      "from whatever the inputs are"},
     &RawArguments::target},
    {{"--subprogram", "NAME",
      "Only the subprogram of this name (upper-cased, then matched exactly; in double quotes, "
      "\"Give Raise\", matched as it stands)"},
     &RawArguments::subprogram},
    {{"--overload", "N",
      "With --subprogram: the Nth of the subprograms of that name (default 1), named as in "
      "the whole package's text"},
     &RawArguments::overload},
    {{"--header-only", "", "Only the class module's scaffolding (with --target class)"},
     &RawArguments::headerOnly},
    {{"--output", "FILE",
      "Write the text to FILE, replacing it atomically, instead of standard output"},
     &RawArguments::outputFile},
    {{"--output-dir", "DIR",
      "Write each package to a file of its own in DIR: PACKAGE.cls, PACKAGE.bas, PACKAGE.vbs or "
      "PACKAGE.json for the class, module, script or describe target; a file whose text is "
      "unchanged is not rewritten"},
     &RawArguments::outputDirectory},
    {{"--all", "", "With --output-dir: every package that the inputs describe"},
     &RawArguments::allPackages},
    {{"--jobs", "N",
      "Use up to N threads (default: one per processor core; fewer where the system refuses more): "
      "to read the files and to load and "
      "generate one package, or with --output-dir to generate N packages at a time; the "
      "text is the same for any N"},
     &RawArguments::jobs},
    {{"--strict", "",
      "Fail on any warning: a fault passed over while loading, a --subprogram "
      "that matches nothing, a placeholder type in the text"},
     &RawArguments::strict},
    {{"--verbose", "",
      "Say on standard error what was read from where, and the status codes of failures"},
     &RawArguments::verbose},
    {{"--max-input-size", "SIZE",
      "The most bytes that one describe file may hold, so that an endless input is refused "
      "(default 4GiB): bytes, or with a unit, KiB, MiB or GiB (KB, MB and GB count 1024 too)"},
     &RawArguments::maxInputSize},
    {{"--flag", "NAME=VALUE",
      "Sets the inquiry directive $$NAME of conditional compilation in the Pelgra sources "
      "(VALUE: TRUE, FALSE, NULL, a whole number or text), or with PKG.CONSTANT=VALUE the "
      "constant of a package that no source holds; repeat it for more. A $$NAME not set is NULL"},
     &RawArguments::flags},
    {{"--define", "NAME=VALUE",
      "Sets the substitution variable NAME of the script tool (&NAME, &&NAME, &NAME.) in the "
      "Pelgra sources, over what their DEFINE lines say; repeat it for more"},
     &RawArguments::defines},
    {{"PACKAGE", "",
      "The package's name, passed on unchanged; with --output-dir, any number of them"},
     &RawArguments::packages},
};

}  // namespace

// A view of the table itself, not a copy. The bindings in it are pointers to members, tied to no
// object, so they can be applied to whichever RawArguments is being filled.
std::span<const OptionRow> commandOptionTable() {
  return kOptions;
}

// Copies the help half of each row into a new vector, which the caller may extend without touching
// the table, as codewizManPage() does for --help and --version. The strings are not copied; the
// views still refer to the literals above.
std::vector<OptionHelp> commandOptionHelp() {
  std::vector<OptionHelp> help;
  for (const OptionRow& row : kOptions)
    help.push_back(row.help);
  return help;
}

std::string_view commandUsage() {
  return kUsage;
}

std::string_view commandDescription() {
  return kDescription;
}

std::string_view commandExitStatus() {
  return kExitStatus;
}

// Kept apart from the exit status because only the manual page has these sections;
// codewizManPage() joins the two into one footer, exit status first.
std::string_view commandManualSections() {
  return kManualSections;
}

}  // namespace codewiz
