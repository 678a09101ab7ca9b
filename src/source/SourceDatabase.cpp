/*
 * Reads source scripts into one SourceTree and describes the packages and types found there. Both
 * load and parse hand each text to add, which runs a SourceParser over the shared tree and the
 * shared substitution variables, so the order of the inputs matters. readAgainIfNeeded may then
 * put a second reading in place of the first, and finish settles the packages left out and the
 * warnings. After that the lookups read the tree without changing it, trying a name as given and
 * then in upper case.
 */
#include "source/SourceDatabase.h"

#include <algorithm>
#include <tuple>

#include "common/InputFile.h"
#include "common/Status.h"
#include "common/Text.h"
#include "source/BrokenUnits.h"
#include "source/DescriptionBuilder.h"
#include "source/NameResolver.h"
#include "source/SourceError.h"
#include "source/SourceParser.h"

namespace codewiz::source {

namespace {

// Passes the message on unchanged but as a SourceError, the type that load promises for a file it
// cannot read.
std::string readFile(const std::filesystem::path& path, const std::string& sourceName,
                     std::uintmax_t maxBytes) {
  try {
    return readInputFile(path, sourceName, {.kind = "source file", .maxBytes = maxBytes});
  } catch (const InputFileError& error) {
    throw SourceError(error.what());
  }
}

// A file that a user gave as a source by mistake says what it is and what to
// do: the reader takes UTF-8, and a describe file goes with --from.
void refuseWhatIsNoScript(std::string_view text, const std::string& sourceName) {
  if (const std::optional<std::string_view> mark = utf16ByteOrderMark(text)) {
    throw SourceError(sourceName + ": the text is UTF-16 (its byte order mark is " +
                      std::string(*mark) + "); sources are read as UTF-8: save it as UTF-8");
  }
  // The mark has to go first, or it would be the first character that is no blank and hide the
  // '{'. A text that is empty or all blanks passes.
  if (text.starts_with(kUtf8ByteOrderMark)) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
  }
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') {
    throw SourceError(sourceName +
                      ": this is a describe file (JSON), not a Pelgra source: give it with "
                      "--from, not --source");
  }
}

}  // namespace

std::shared_ptr<SourceDatabase> SourceDatabase::load(
    const std::vector<std::filesystem::path>& files, std::uintmax_t maxFileBytes,
    const std::vector<std::u16string>& schemas, const SourceSettings& settings) {
  // The constructor is private, out of reach of std::make_shared, hence the plain new.
  std::shared_ptr<SourceDatabase> database(new SourceDatabase(settings, schemas));
  // Kept for a second reading, which few inputs need (readAgainIfNeeded).
  std::vector<std::string> texts;
  // add keeps views of these strings in the tree. Without the reserve, a later push_back could
  // reallocate and move a short string together with its characters, leaving those views dangling.
  texts.reserve(files.size());
  for (const std::filesystem::path& file : files) {
    std::string sourceName = file.string();
    texts.push_back(readFile(file, sourceName, maxFileBytes));
    refuseWhatIsNoScript(texts.back(), sourceName);
    database->add(std::move(sourceName), texts.back());
  }
  std::vector<std::pair<std::string, std::string_view>> sources;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // add appends one name for each file, so index i fits both lists. The name is copied, because
    // readAgainIfNeeded may free the database that holds it.
    sources.emplace_back(database->tree_.fileNames[i], texts[i]);
  }
  database = readAgainIfNeeded(std::move(database), sources);
  database->finish();
  return database;
}

std::shared_ptr<SourceDatabase> SourceDatabase::parse(
    const std::vector<std::pair<std::string, std::string_view>>& sources,
    const std::vector<std::u16string>& schemas, const SourceSettings& settings) {
  std::shared_ptr<SourceDatabase> database(new SourceDatabase(settings, schemas));
  for (const auto& [name, text] : sources) {
    database->add(name, text);
  }
  // This must come before finish, which clears the texts and puts into words the warnings of
  // whichever tree is kept.
  database = readAgainIfNeeded(std::move(database), sources);
  database->finish();
  return database;
}

std::shared_ptr<SourceDatabase> SourceDatabase::parse(std::string_view text, std::string sourceName,
                                                      const SourceSettings& settings) {
  return parse({{std::move(sourceName), text}}, {}, settings);
}

// A condition that names a constant of a package that only a later input
// holds is read again, knowing that package: the database, which compiles
// a unit again once what it needs is there, ends with the same.
std::shared_ptr<SourceDatabase> SourceDatabase::readAgainIfNeeded(
    std::shared_ptr<SourceDatabase> first,
    const std::vector<std::pair<std::string, std::string_view>>& sources) {
  const SourceTree& tree = first->tree_;
  // Waiting alone is not enough, the package must have turned up: if the first script tests a
  // constant of P and the second creates P, all are read again. If no input creates P, the first
  // reading stands.
  const bool needed =
      std::any_of(tree.warnings.begin(), tree.warnings.end(), [&](const SourceWarning& warning) {
        return !warning.awaitedPackage.empty() && tree.packages.contains(warning.awaitedPackage);
      });
  if (!needed) {
    return first;
  }
  // Starts from the settings and schemas as the caller gave them, so a DEFINE met in the first
  // reading does not act on lines that stand before it in the second.
  std::shared_ptr<SourceDatabase> again(new SourceDatabase(first->settings_, first->givenSchemas_));
  // From here on `tree` refers to a moved-from object, and after the reset to a freed one, so it
  // must not be used again. The callers moved their pointer in, which lets the reset free the
  // first database before the second is filled.
  again->foreknown_ = std::move(first->tree_);
  first.reset();
  for (const auto& [name, text] : sources) {
    again->add(name, text);
  }
  // Just the parsers run by add were given this tree, and they are done.
  again->foreknown_ = SourceTree();
  return again;
}

// Names and texts grow in step, so the last index is the file's number in both, and places refer
// to a file by it. The parser gets variables_ by address: what one script defines holds for the
// scripts after it.
void SourceDatabase::add(std::string sourceName, std::string_view text) {
  tree_.fileNames.push_back(std::move(sourceName));
  tree_.fileTexts.push_back(text);
  SourceParser(tree_, tree_.fileNames.size() - 1, text,
               ConditionNames{&settings_.flags, &tree_, nullptr, &foreknown_}, &variables_)
      .parse();
}

void SourceDatabase::finishWarnings() {
  warnings_.reserve(tree_.warnings.size());
  for (const SourceWarning& warning : tree_.warnings) {
    warnings_.push_back(tree_.placeText(warning.place) + ": " + warning.text);
  }
}

void SourceDatabase::finish() {
  tree_.fileTexts.clear();  // the texts are the caller's, and go
  // The order counts: warnOfVariablesOfNoType adds to tree_.warnings, so finishWarnings, which
  // turns that list into text, has to come last.
  leaveOutPackagesOfBrokenUnits(tree_);
  warnOfVariablesOfNoType();
  finishWarnings();
}

namespace {

// The hint looks at the variable's name, not its type, since a misspelt keyword at the start of a
// declaration can be taken for a name.
std::string keywordHint(const std::u16string& name) {
  const std::optional<std::string_view> keyword = SourceParser::nearKeyword(name);
  return keyword ? " (did you mean " + std::string(*keyword) + "?)" : "";
}

}  // namespace

// A variable or constant of a package names a type that no input defines:
// no wrapper needs it, but the database would not compile the package, and a
// typo in its type would otherwise pass unseen.
void SourceDatabase::warnOfVariablesOfNoType() {
  const NameResolver resolver(tree_);
  std::vector<SourceWarning> found;
  for (const auto& [name, package] : tree_.packages) {
    for (const auto& [variableName, variable] : package.variables) {
      try {
        // Called for its exception alone; the resolved type is dropped.
        resolver.resolve(variable.type, &package);
      } catch (const UnresolvedType& unresolved) {
        found.push_back({variable.place,
                         "the variable " + utf16ToUtf8(variableName) + " of package " +
                             utf16ToUtf8(name) + ": " + unresolved.why() +
                             keywordHint(variableName),
                         {}});
      }
    }
  }
  // The walk follows the maps and not the scripts, so the findings are put in order of file, line
  // and column. They go after the parser's own warnings and are not mixed in with them.
  std::sort(found.begin(), found.end(), [](const SourceWarning& a, const SourceWarning& b) {
    return std::tie(a.place.file, a.place.line, a.place.column) <
           std::tie(b.place.file, b.place.line, b.place.column);
  });
  tree_.warnings.insert(tree_.warnings.end(), found.begin(), found.end());
}

// Within each spelling a definition outweighs a package left out under the same name. The result
// is empty both for a defined name and for one the sources do not know.
std::optional<std::string> SourceDatabase::leftOutBecause(const std::u16string& name) const {
  for (const std::u16string& candidate : {name, upperCase(name)}) {
    if (tree_.definedAt(candidate)) {
      return std::nullopt;
    }
    if (auto package = tree_.leftOutPackages.find(candidate);
        package != tree_.leftOutPackages.end()) {
      return package->second.why;
    }
  }
  return std::nullopt;
}

// On success `name` is changed to the spelling that was found: foo becomes FOO if the tree holds
// just FOO. When it throws, `name` is as it was. Each spelling goes through all the checks before
// the next is tried, so a view stored as foo is reported even if a package FOO exists.
std::shared_ptr<MetadataObject> SourceDatabase::describe(std::u16string& name) {
  for (const std::u16string& candidate : {name, upperCase(name)}) {
    if (auto package = tree_.packages.find(candidate); package != tree_.packages.end()) {
      name = candidate;
      return DescriptionBuilder(tree_).describePackage(package->second);
    }
    if (auto type = tree_.types.find(candidate); type != tree_.types.end()) {
      name = candidate;
      return DescriptionBuilder(tree_).describeType(type->second);
    }
    if (auto package = tree_.leftOutPackages.find(candidate);
        package != tree_.leftOutPackages.end()) {
      throw Failure(Status::kInvalidArgument, "the package " + utf16ToUtf8(candidate) +
                                                  " is left out: " + package->second.why);
    }
    // A null entry means that the tree has no such object under this spelling.
    for (const auto* kind : {tree_.tables.contains(candidate) ? "table" : nullptr,
                             tree_.views.contains(candidate) ? "view" : nullptr}) {
      if (kind != nullptr) {
        throw Failure(Status::kInvalidArgument, "\"" + utf16ToUtf8(candidate) + "\" is a " + kind +
                                                    "; the sources describe packages and types");
      }
    }
  }
  throw Failure(Status::kInvalidArgument,
                "no stored object is named \"" + utf16ToUtf8(name) + "\"");
}

// The first spelling that names a package decides, even if that package has no warning. With three
// subprograms the text ends "none of its 3 subprograms is written".
std::optional<std::string> SourceDatabase::warningFor(const std::u16string& name) const {
  for (const std::u16string& candidate : {name, upperCase(name)}) {
    if (auto package = tree_.packages.find(candidate); package != tree_.packages.end()) {
      const std::optional<Uncallable>& uncallable = package->second.uncallable;
      if (!uncallable) {
        return std::nullopt;
      }
      const std::size_t count = package->second.subprograms.size();
      return tree_.placeText(uncallable->place) + ": " + uncallable->why + "; " +
             (count == 0   ? std::string("it has no subprogram either")
              : count == 1 ? std::string("its one subprogram is not written")
                           : "none of its " + std::to_string(count) + " subprograms is written");
    }
  }
  return std::nullopt;
}

// The pointers lead to the keys inside the tree's maps, so they hold only while the tree stays
// unchanged. The loops must bind entries by reference, as the address of a copied key would
// dangle.
std::vector<std::pair<SourcePlace, const std::u16string*>> SourceDatabase::definedInOrder() const {
  std::vector<std::pair<SourcePlace, const std::u16string*>> defined;
  for (const auto& [name, package] : tree_.packages) {
    defined.emplace_back(package.place, &name);
  }
  for (const auto& [name, type] : tree_.types) {
    defined.emplace_back(type.place, &name);
  }
  for (const auto& [name, table] : tree_.tables) {
    defined.emplace_back(table.place, &name);
  }
  for (const auto& [name, view] : tree_.views) {
    defined.emplace_back(view.place, &name);
  }
  for (const auto& [name, package] : tree_.leftOutPackages) {
    defined.emplace_back(package.place, &name);
  }
  // The file number compares first, so names follow the order in which the files were read, then
  // their position in each file.
  std::sort(defined.begin(), defined.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.file, a.first.line, a.first.column) <
           std::tie(b.first.file, b.first.line, b.first.column);
  });
  return defined;
}

std::vector<DefinedName> SourceDatabase::definedNames() const {
  const auto defined = definedInOrder();
  std::vector<DefinedName> names;
  names.reserve(defined.size());
  for (const auto& [place, name] : defined) {
    names.push_back(DefinedName{*name, tree_.placeText(place)});
  }
  return names;
}

// A file that defines nothing still gets an entry, with an empty list. place.file serves as the
// index, which works because `files` has one element for each of tree_.fileNames.
std::vector<DescribedFile> SourceDatabase::files() const {
  std::vector<DescribedFile> files(tree_.fileNames.size());
  for (std::size_t file = 0; file < files.size(); ++file)
    files[file].name = tree_.fileNames[file];
  for (const auto& [place, name] : definedInOrder())
    files[place.file].objectNames.push_back(*name);
  return files;
}

}  // namespace codewiz::source
