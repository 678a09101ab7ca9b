#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace codewiz::source {

// The script tool's substitution variables (`&name`, `&&name`, `&name.`):
// those that DEFINE lines set, in the order the scripts run, and those that
// --define gives, which no DEFINE or UNDEFINE changes. Names are case-blind.
class SubstitutionVariables {
 public:
  explicit SubstitutionVariables(const std::map<std::string, std::string>& given) : given_(given) {}

  void define(std::string_view name, std::string value);
  void undefine(std::string_view name);
  // nullptr when nothing defines it.
  const std::string* find(std::string_view name) const;

  // NAME of --define NAME=VALUE: what a variable's name may hold.
  static bool isName(std::string_view name);
  static std::string key(std::string_view name);

 private:
  std::map<std::string, std::string> given_;
  std::map<std::string, std::string> defined_;
};

// How one script substitutes: SET DEFINE OFF stops it, SET DEFINE c makes c
// the character that begins a variable.
struct SubstitutionState {
  SubstitutionVariables* variables = nullptr;
  bool on = true;
  char prefix = '&';

  // The words after DEFINE or UNDEFINE, and after SET.
  void applyDefine(std::string_view words);
  void applyUndefine(std::string_view words);
  void applySet(std::string_view words);
};

// A variable used where nothing defines it: where, and its name as written.
struct UndefinedVariable {
  std::size_t line = 1;
  std::size_t column = 1;
  std::string name;
};

// A stretch of a script with its variables replaced, and where each of its
// bytes stands in the script: a value at its variable's place.
struct ExpandedText {
  struct Piece {
    std::size_t at = 0;  // where it begins in `text`
    bool isValue = false;
    std::size_t scriptAt = 0;      // where its first byte, or a value's variable, is in the script
    std::size_t variableSize = 0;  // a value's: `&name.` as the script writes it
  };

  std::string text;
  std::vector<Piece> pieces;
  // Where the byte at `at` of `text`, or the end of one that ends at `at`,
  // stands in the script; a value's bytes stand at their variable.
  std::size_t scriptBeginOf(std::size_t at) const;
  std::size_t scriptEndOf(std::size_t at) const;

  // The same as scriptBeginOf, looked up from `piece` on, which it moves:
  // for `at` that only grows.
  std::size_t scriptOffsetOf(std::size_t at, std::size_t& piece) const;
};

// The delimiter that closes a q-quoted literal opened as q'`open`: the
// bracket's pair, or the character itself.
char closingDelimiter(char open);

// Replaces the variables of `script` from `from` on, as the script tool
// does: in code and literals, not in comments. It stops at `stopAt`, or else
// at the end of the first line past `from` on which no literal or comment is
// open, and gives where it stopped. With `literal`, all of it is inside a
// string, comment marks included. (`line`, `column`): where `from` is, the
// column counting characters, as an undefined variable's does.
std::size_t expandVariables(std::string_view script, std::size_t from, std::size_t stopAt,
                            bool literal, std::size_t line, std::size_t column,
                            const SubstitutionState& state, ExpandedText& into,
                            std::vector<UndefinedVariable>& undefined);

}  // namespace codewiz::source
