#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/LoadIssue.h"

namespace codewiz::test {

// Built with AddressSanitizer or ThreadSanitizer: runs are slower many times
// over, and reserve more address space than a limit on it allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// UTF-8 literals in, UTF-16 for the wizard; readable expectations.
std::u16string u(std::string_view utf8);
std::string utf8(std::u16string_view utf16);

// The lines, each ended with carriage return and line feed, as generated text is.
std::string crlfLines(std::initializer_list<std::string_view> lines);
std::string crlfLines(const std::vector<std::string>& lines);

// The fifteen lines of a class module's scaffolding, naming the class.
std::vector<std::string> classScaffolding(const std::string& className);

// The wrappers of the worked example under their first line: the procedure
// LOG_TEXT and the function TRIM_TEXT (returning VARCHAR2) of `package`, each
// with one IN VARCHAR2 argument MSG; in the script target's form when the
// header declares no type.
std::vector<std::string> logTextWrapper(const std::string& header,
                                        const std::string& package = "PKG");
std::vector<std::string> trimTextWrapper(const std::string& header,
                                         const std::string& package = "PKG");

// The last lines of a wrapper, from where it is done on: when anything
// failed it removes the parameters added so far, `added` in the order they
// were added, and raises the error as it came. `kind` is "Sub" or
// "Function"; a script's wrapper has no Exit statement and no labels.
std::vector<std::string> typedWrapperEnd(std::string_view kind,
                                         const std::vector<std::string>& added);
std::vector<std::string> scriptWrapperEnd(std::string_view kind,
                                          const std::vector<std::string>& added);

// The lines of `first` and then those of `then`.
std::vector<std::string> concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& then);

// The text with each statement that Visual Basic reads as broken into lines
// (" _", a literal closed and joined with " & _") on one line again.
std::string joinedContinuations(const std::string& text);

// The bytes of a file, and a file that holds these bytes.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view contents);

// The names of the entries of a directory.
std::set<std::string> entriesOf(const std::filesystem::path& directory);

// The first lines of the wrapper procedures of a generated text, in order.
std::vector<std::string> wrapperHeads(const std::string& text);

// Cases of parameterised tests carry a name: the test's name and what a
// failure message shows of the case. A test file's cases find PrintTo by
// `using test::PrintTo;` in their own namespace.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& testCase, std::ostream* out) {
  *out << testCase.name;
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The message that a front end would show its user, in UTF-8; "" for none.
std::string messageOf(const std::optional<NotAPackage>& notice);

// Builders for describe-file texts, so that a test states a package in a line
// or two. All emit JSON text.
struct Arg {
  std::string name;
  int dataType = 1;
  std::string iomode = "in";
  int dataSize = 0;
  std::vector<Arg> inner = {};
  // For data type 108: the name under "objects" of the named type's
  // description, and the type name.
  std::string ref = {};
  std::string typeName = {};
};

std::string argumentObject(const Arg& arg);
std::string argumentList(const std::vector<Arg>& args);

struct Sub {
  std::string name;
  int type;  // 12 procedure, anything else a function (return value first)
  std::vector<Arg> args;
};

// A package object (type 16) with its "Subprograms" list.
std::string packageObject(const std::vector<Sub>& subprograms);

// {"objects": {...}} from name/OBJECT pairs.
std::string describeFile(std::initializer_list<std::pair<std::string, std::string>> objects);

// A named type's description: TypeCode, and CollectionTypeCode when not 108.
std::string namedType(int typeCode, int collectionTypeCode = 0);

}  // namespace codewiz::test
