/*
 * Replaces the substitution variables of a script and records where each stretch of the result
 * came from. An Expander walks the script once, keeps track of the literal or comment it is in,
 * and appends to an ExpandedText: plain stretches and values become separate pieces, from which
 * the offset methods work back to the script. SubstitutionState carries the prefix and the
 * variables that the walk reads. The walk does not look at `on`, so a caller has to test that
 * before expanding.
 */
#include "source/Substitution.h"

#include <algorithm>
#include <array>

#include "common/Text.h"

namespace codewiz::source {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// What the name of a variable may hold: letters, digits and '_'.
bool isVariableChar(char c) {
  // Bytes from 0x80 up count as name characters, so a name in UTF-8 is taken whole. upper() leaves
  // them as they are, so only ASCII letters are case-blind.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) {
  return isVariableChar(c) || c == '$' || c == '#';
}

bool equalsUpper(std::string_view word, std::string_view upperWord) {
  return word.size() == upperWord.size() &&
         std::equal(word.begin(), word.end(), upperWord.begin(),
                    [](char a, char b) { return upper(a) == b; });
}

// The script tool takes a command abbreviated down to its first letters.
bool isAbbreviationOf(std::string_view word, std::string_view command, std::size_t shortest) {
  return word.size() >= shortest && word.size() <= command.size() &&
         equalsUpper(word, command.substr(0, word.size()));
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isBlank(text[at])) {
      ++at;
    }
    const std::size_t begin = at;
    while (at < text.size() && !isBlank(text[at])) {
      ++at;
    }
    if (at > begin) {
      words.push_back(text.substr(begin, at - begin));
    }
  }
  return words;
}

class Expander {
 public:
  Expander(std::string_view script, std::size_t from, std::size_t stopAt, std::size_t line,
           std::size_t column, const SubstitutionState& state, ExpandedText& into,
           std::vector<UndefinedVariable>& undefined)
      : script_(script),
        at_(from),
        from_(from),
        limit_(std::min(stopAt, script.size())),
        line_(line),
        column_(column),
        counted_(from),
        state_(state),
        into_(into),
        undefined_(undefined) {
    // The first piece makes sure that `pieces` is not empty after an expansion, which the offset
    // lookups rely on.
    startPiece(false);
  }

  std::size_t run(bool literal) {
    while (at_ < limit_) {
      const char c = script_[at_];
      if (literal) {
        takeCodeOrLiteral(c);
        continue;
      }
      switch (open_) {
        case Open::kNothing:
          if (c == '\n') {
            // The line break is neither copied nor stepped over: the caller gets its offset.
            return at_;
          }
          takeCode(c);
          break;
        case Open::kString:
          if (c == '\'' && charAt(at_ + 1) == '\'') {
            copy(2);
          } else {
            open_ = c == '\'' ? Open::kNothing : open_;
            takeCodeOrLiteral(c);
          }
          break;
        case Open::kQuotedName:
          open_ = c == '"' ? Open::kNothing : open_;
          takeCodeOrLiteral(c);
          break;
        case Open::kQQuote:
          // The delimiter closes only with a quote right after it, so the quote in q'[it's]' is
          // content.
          if (c == close_ && charAt(at_ + 1) == '\'') {
            open_ = Open::kNothing;
            copy(2);
          } else {
            takeCodeOrLiteral(c);
          }
          break;
        case Open::kLineComment:
          if (c == '\n') {
            return at_;
          }
          copy(1);
          break;
        case Open::kBlockComment:
          if (c == '*' && charAt(at_ + 1) == '/') {
            open_ = Open::kNothing;
            copy(2);
          } else {
            copy(1);
          }
          break;
      }
    }
    return at_;
  }

 private:
  enum class Open { kNothing, kString, kQuotedName, kQQuote, kLineComment, kBlockComment };

  char charAt(std::size_t at) const { return at < limit_ ? script_[at] : '\0'; }

  void startPiece(bool isValue, std::size_t variableSize = 0) {
    into_.pieces.push_back({into_.text.size(), isValue, at_, variableSize});
  }

  void copy(std::size_t count) {
    for (std::size_t end = at_ + count; at_ < end && at_ < limit_; ++at_) {
      into_.text += script_[at_];
      if (script_[at_] == '\n') {
        ++line_;
        column_ = 1;
        counted_ = at_ + 1;
        startPiece(false);
      } else {
        countColumnsUpTo(at_ + 1);
      }
    }
  }

  // Columns count characters: those that begin before `end`.
  void countColumnsUpTo(std::size_t end) {
    if (counted_ < end) {
      column_ += countUtf8Characters(script_, counted_, end);
    }
  }

  void takeCodeOrLiteral(char c) {
    if (c == state_.prefix) {
      reference();
    } else {
      copy(1);
    }
  }

  void takeCode(char c) {
    if (c == '-' && charAt(at_ + 1) == '-') {
      open_ = Open::kLineComment;
      copy(2);
    } else if (c == '/' && charAt(at_ + 1) == '*') {
      open_ = Open::kBlockComment;
      copy(2);
    } else if (c == '\'' && opensQQuote()) {
      open_ = Open::kQQuote;
      close_ = closingDelimiter(charAt(at_ + 1));
      // The opening delimiter is passed together with the quote, since it may be its own closing
      // one: in q'!'!' the first '!' would otherwise end the literal.
      copy(2);
    } else if (c == '\'') {
      open_ = Open::kString;
      copy(1);
    } else if (c == '"') {
      open_ = Open::kQuotedName;
      copy(1);
    } else {
      takeCodeOrLiteral(c);
    }
  }

  // q'[ or nq'[: the q begins a word.
  bool opensQQuote() const {
    // A q before from_ belongs to an earlier stretch and does not count. The test also keeps at_ -
    // 1 from going below 0.
    if (at_ == from_ || upper(script_[at_ - 1]) != 'Q' || at_ + 1 >= limit_) {
      return false;
    }
    const std::size_t q = at_ - 1;
    // seq'[ opens no q-quote, since its q ends a longer word; nq'[ does, but only where the n
    // begins the word.
    if (q == 0 || !isNameChar(script_[q - 1])) {
      return true;
    }
    return upper(script_[q - 1]) == 'N' && (q == 1 || !isNameChar(script_[q - 2]));
  }

  // &name, &&name, and either with a '.' that ends the name and is dropped.
  void reference() {
    std::size_t nameBegin = at_ + 1;
    if (charAt(nameBegin) == state_.prefix) {
      ++nameBegin;
    }
    std::size_t nameEnd = nameBegin;
    while (nameEnd < limit_ && isVariableChar(script_[nameEnd])) {
      ++nameEnd;
    }
    if (nameEnd == nameBegin) {
      copy(1);
      return;
    }
    const std::string_view name = script_.substr(nameBegin, nameEnd - nameBegin);
    // Only one '.' is dropped: with owner set to HR, `&owner..emp` becomes `HR.emp`.
    const std::size_t after = nameEnd + (charAt(nameEnd) == '.' ? 1 : 0);
    const std::string* value = state_.variables ? state_.variables->find(name) : nullptr;
    if (value != nullptr) {
      // This piece has to begin before at_ moves, so that it points at the variable; the next one
      // begins after the move and points past it.
      startPiece(true, after - at_);
      // The value is not scanned: a prefix in it is not replaced again, and a quote in it does not
      // change open_. line_ and column_ go on counting the script, not the value.
      into_.text += *value;
      countColumnsUpTo(after);
      at_ = after;
      startPiece(false);
      return;
    }
    // "&&owner..name": the schema of a name, which the reader does not need.
    const bool schemaPrefix = after > nameEnd && charAt(after) == '.';
    if (!schemaPrefix) {
      // Recorded before the copy, while line_ and column_ still stand at the prefix.
      undefined_.push_back({line_, column_, std::string(name)});
    }
    copy(after - at_);
  }

  std::string_view script_;
  std::size_t at_;
  std::size_t from_;
  std::size_t limit_;
  std::size_t line_;
  std::size_t column_;
  std::size_t counted_;  // where the character after the last that column_ counts begins
  const SubstitutionState& state_;
  ExpandedText& into_;
  std::vector<UndefinedVariable>& undefined_;
  Open open_ = Open::kNothing;
  char close_ = '\'';
};

}  // namespace

bool SubstitutionVariables::isName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), isVariableChar);
}

std::string SubstitutionVariables::key(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), upper);
  return key;
}

void SubstitutionVariables::define(std::string_view name, std::string value) {
  defined_[key(name)] = std::move(value);
}

void SubstitutionVariables::undefine(std::string_view name) {
  defined_.erase(key(name));
}

const std::string* SubstitutionVariables::find(std::string_view name) const {
  // The keys of given_ are compared as they are, so they must come upper-cased.
  const std::string upperName = key(name);
  if (auto given = given_.find(upperName); given != given_.end()) {
    return &given->second;
  }
  auto defined = defined_.find(upperName);
  return defined == defined_.end() ? nullptr : &defined->second;
}

// DEFINE name = value, DEFINE name = "a value", DEFINE name='a value';
// DEFINE alone or with just a name only shows what is defined.
void SubstitutionState::applyDefine(std::string_view words) {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < words.size() && isBlank(words[at])) {
      ++at;
    }
  };
  skipBlanks();
  const std::size_t nameBegin = at;
  while (at < words.size() && !isBlank(words[at]) && words[at] != '=') {
    ++at;
  }
  const std::string_view name = words.substr(nameBegin, at - nameBegin);
  skipBlanks();
  // `DEFINE name` has no '=' and ends here, while `DEFINE name =` goes on and defines an empty
  // value.
  if (variables == nullptr || !SubstitutionVariables::isName(name) || at >= words.size() ||
      words[at] != '=') {
    return;
  }
  ++at;
  skipBlanks();
  std::string value;
  if (at < words.size() && (words[at] == '"' || words[at] == '\'')) {
    const char quote = words[at++];
    for (; at < words.size(); ++at) {
      // A quote closes the value unless the same one follows it, so 'it''s' gives it's. Without a
      // closing quote the value runs to the end of the words.
      if (words[at] == quote) {
        if (at + 1 >= words.size() || words[at + 1] != quote) {
          break;
        }
        ++at;  // a doubled quote stands for itself
      }
      value += words[at];
    }
  } else {
    while (at < words.size() && !isBlank(words[at])) {
      value += words[at++];
    }
  }
  variables->define(name, std::move(value));
}

void SubstitutionState::applyUndefine(std::string_view words) {
  if (variables == nullptr) {
    return;
  }
  for (std::string_view name : wordsOf(words)) {
    variables->undefine(name);
  }
}

// SET DEFINE OFF | ON | c, SET SCAN OFF | ON, among the line's other settings.
void SubstitutionState::applySet(std::string_view words) {
  const std::vector<std::string_view> settings = wordsOf(words);
  // Each word but the last is tried as a setting with the next word as its value, so in `SET ECHO
  // OFF DEFINE OFF` the first two are passed over.
  for (std::size_t i = 0; i + 1 < settings.size(); ++i) {
    const bool isDefine = isAbbreviationOf(settings[i], "DEFINE", 3);
    if (!isDefine && !equalsUpper(settings[i], "SCAN")) {
      continue;
    }
    std::string_view value = settings[i + 1];
    if (equalsUpper(value, "OFF")) {
      on = false;
    } else if (equalsUpper(value, "ON")) {
      on = true;
      prefix = '&';
    } else if (isDefine) {
      if (value.size() == 3 && (value[0] == '\'' || value[0] == '"') && value[2] == value[0]) {
        value = value.substr(1, 1);
      }
      // A character that a name may hold cannot be the prefix, as the end of a name could not be
      // told from the next variable. Choosing a character also turns substitution on.
      if (value.size() == 1 && !isVariableChar(value[0])) {
        on = true;
        prefix = value[0];
      }
    }
  }
}

std::size_t ExpandedText::scriptOffsetOf(std::size_t at, std::size_t& piece) const {
  // `piece` only moves forward, so it must not start past the piece that holds `at`. An empty
  // value shares its offset with the piece after it, and the <= steps over it.
  while (piece + 1 < pieces.size() && pieces[piece + 1].at <= at) {
    ++piece;
  }
  const Piece& found = pieces[piece];
  return found.isValue ? found.scriptAt : found.scriptAt + (at - found.at);
}

namespace {

// The piece that holds the byte at `at`.
const ExpandedText::Piece& pieceAt(const std::vector<ExpandedText::Piece>& pieces, std::size_t at) {
  // Finds the first piece that begins after `at`; the one before it holds `at`. With pieces at 0,
  // 2 and 4, offset 3 gives the piece at 2.
  auto after = std::upper_bound(
      pieces.begin(), pieces.end(), at,
      [](std::size_t offset, const ExpandedText::Piece& piece) { return offset < piece.at; });
  return after == pieces.begin() ? pieces.front() : *(after - 1);
}

}  // namespace

std::size_t ExpandedText::scriptBeginOf(std::size_t at) const {
  // For `a &v. b` with v set to xy, the text is `a xy b`: the y at 3 gives 2, where the variable
  // stands, and the b at 5 gives 5 + (5 - 4) = 6.
  const Piece& piece = pieceAt(pieces, at);
  return piece.isValue ? piece.scriptAt : piece.scriptAt + (at - piece.at);
}

std::size_t ExpandedText::scriptEndOf(std::size_t at) const {
  // An end belongs to the piece of the last byte before it, not to the piece that begins there.
  // For `a xy b` from `a &v. b`, the end at 4 gives 2 + 3 = 5, just after `&v.`.
  const Piece& piece = pieceAt(pieces, at == 0 ? 0 : at - 1);
  return piece.isValue ? piece.scriptAt + piece.variableSize : piece.scriptAt + (at - piece.at);
}

std::size_t expandVariables(std::string_view script, std::size_t from, std::size_t stopAt,
                            bool literal, std::size_t line, std::size_t column,
                            const SubstitutionState& state, ExpandedText& into,
                            std::vector<UndefinedVariable>& undefined) {
  // A new Expander starts with nothing open, so a stretch that begins inside a string needs
  // `literal`. Text, pieces and undefined variables are added to what the caller's objects already
  // hold.
  return Expander(script, from, stopAt, line, column, state, into, undefined).run(literal);
}

char closingDelimiter(char open) {
  switch (open) {
    case '[':
      return ']';
    case '(':
      return ')';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return open;
  }
}

}  // namespace codewiz::source
