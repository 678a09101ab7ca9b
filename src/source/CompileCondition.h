#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "source/SourceLexer.h"

// Conditional compilation: the evaluation of conditions in
// CompileCondition.cpp, values and flags in CompileValue.cpp, the texts that
// messages show in ConditionText.cpp.
namespace codewiz::source {

struct Package;
struct SourceTree;

// A value of conditional compilation: an inquiry directive's, a static
// constant's, or a literal's.
struct CompileValue {
  enum class Kind { kNull, kBoolean, kInteger, kText };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t integer = 0;
  std::string text;

  // TRUE, FALSE and NULL in any letter case, a whole number, 'text' or any
  // other text: the VALUE of --flag NAME=VALUE.
  static CompileValue fromWritten(std::string_view written);
  // As a message shows it: TRUE, 12, 'text', NULL.
  std::string shown() const;
};

// The values that the command line gives: `$$NAME` by NAME, a package's
// constant by "PKG.CONSTANT", both upper-cased.
struct CompileFlags {
  std::map<std::u16string, CompileValue> inquiries;
  std::map<std::u16string, CompileValue> constants;

  // NAME or PKG.CONSTANT, in any letter case; false for any other name.
  bool set(std::string_view name, std::string_view value);
};

// What a condition of `$IF` or `$ELSIF` comes to, as the database decides
// it: a NULL condition is not taken.
struct ConditionOutcome {
  enum class Kind {
    kTaken,
    kNotTaken,
    kUnknown,  // something it names is not known here: see `why`
    kError,    // the database refuses it: see `why`
  };

  Kind kind = Kind::kNotTaken;
  std::string why;
  // For kUnknown because no input (yet) holds that package.
  std::u16string awaitedPackage;
  // For kUnknown: the PKG.CONSTANT that --flag could give, if any.
  std::string flagName;
};

// Where the names of a condition are looked up. `scope` is the package whose
// constant's value is being read, where its own constants need no prefix;
// `foreknown`, what an earlier reading of all inputs found, for packages
// that come later in them.
struct ConditionNames {
  const CompileFlags* flags = nullptr;
  const SourceTree* tree = nullptr;
  const Package* scope = nullptr;
  const SourceTree* foreknown = nullptr;
};

ConditionOutcome evaluateCondition(std::span<const SourceToken> tokens,
                                   const ConditionNames& names);

// The value of a static BOOLEAN or PLS_INTEGER constant's expression, if the
// expression is one whose value is known here.
std::optional<CompileValue> evaluateStatic(std::span<const SourceToken> tokens,
                                           const ConditionNames& names);

// The text of a string literal ('it''s', N'..', q'[..]') without its quotes.
std::string stringLiteralContent(std::string_view literal);

// Text of a script as a message shows it: its first 200 bytes and " ...",
// bytes that are no UTF-8 as \xNN, control characters escaped.
std::string shownSourceText(std::string_view text);

// The tokens as a message shows them: "ext_config.c_debug AND $$trace".
std::string conditionText(std::span<const SourceToken> tokens);

}  // namespace codewiz::source
