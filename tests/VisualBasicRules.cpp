/*
 * Reads a text the way Visual Basic or VBScript would before running it and collects the rules it
 * breaks. run() cuts the text at CR LF, joins continued lines into one statement and gives it to
 * read(), which tokenizes it and picks the module-level or the procedure reader by whether open_
 * holds a procedure. Those readers call small checks that append to violations_. members_ lasts
 * for the whole text, open_ from a procedure's header to its End, and jumps wait in open_ until
 * closeProcedure() knows all the labels.
 */
#include "VisualBasicRules.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace codewiz::test {

namespace {

// A line of exactly 1,023 characters passes and one of 1,024 is reported. The message in
// checkCharacters() spells the number out, so both change together.
constexpr std::size_t kMostLineCharacters = 1023;
// 24 continuations join 25 physical lines into one statement; the 25th continuation is the first
// to be reported. The message in run() repeats the number.
constexpr int kMostContinuations = 24;
// Compared with a byte count, which is the character count here: checkIdentifier() looks at the
// length after it has refused bytes outside ASCII.
constexpr std::size_t kMostIdentifierCharacters = 255;

// Words are compared in upper case, as both languages compare names.
constexpr std::string_view kDeclarableTypes[] = {
    "STRING",  "VARIANT", "DOUBLE",   "SINGLE",   "DATE",          "BYTE",         "BOOLEAN",
    "INTEGER", "LONG",    "CURRENCY", "OBJECT",   "KIVDATABASE",   "KIVDYNASET",   "KIVOBJECT",
    "KIVREF",  "KIVCLOB", "KIVBLOB",  "KIVBFILE", "KIVCOLLECTION", "KIVPARAMARRAY"};

// Words that neither language takes as a name: statements, operators,
// literals and types.
constexpr std::string_view kKeywords[] = {
    "AND",     "AS",         "BOOLEAN", "BYREF",      "BYTE",       "BYVAL",   "CALL",
    "CASE",    "CLASS",      "CONST",   "CURRENCY",   "DATE",       "DECIMAL", "DECLARE",
    "DIM",     "DO",         "DOUBLE",  "EACH",       "ELSE",       "ELSEIF",  "EMPTY",
    "END",     "ENUM",       "EQV",     "ERASE",      "ERROR",      "EVENT",   "EXIT",
    "FALSE",   "FOR",        "FRIEND",  "FUNCTION",   "GET",        "GLOBAL",  "GOSUB",
    "GOTO",    "IF",         "IMP",     "IMPLEMENTS", "IN",         "INTEGER", "IS",
    "LET",     "LIKE",       "LONG",    "LOOP",       "LSET",       "ME",      "MOD",
    "NEW",     "NEXT",       "NOT",     "NOTHING",    "NULL",       "OBJECT",  "ON",
    "OPTION",  "OPTIONAL",   "OR",      "PARAMARRAY", "PRESERVE",   "PRIVATE", "PROPERTY",
    "PUBLIC",  "RAISEEVENT", "REDIM",   "REM",        "RESUME",     "RETURN",  "RSET",
    "SELECT",  "SET",        "SINGLE",  "STATIC",     "STEP",       "STOP",    "STRING",
    "SUB",     "THEN",       "TO",      "TRUE",       "TYPE",       "TYPEOF",  "UNTIL",
    "VARIANT", "WEND",       "WHILE",   "WITH",       "WITHEVENTS", "XOR"};

// Names that the wrappers call; a declaration of one would hide it.
constexpr std::string_view kWrapperNames[] = {
    "KIVPARM_INPUT", "KIVPARM_OUTPUT", "KIVPARM_BOTH", "KIVDATABASE", "ERR", "CHRW"};
// A class's procedures of these names handle its events.
constexpr std::string_view kClassEvents[] = {"CLASS_INITIALIZE", "CLASS_TERMINATE"};
// What the class header declares, which its procedures share a scope with.
constexpr std::string_view kClassMembers[] = {"KIVDATABASE", "DATABASE"};

// The fixed lines of a class module's header, outside its code.
constexpr std::string_view kClassFileLines[] = {"VERSION 1.0 CLASS", "BEGIN", "MultiUse = -1",
                                                "End"};

// Compares ranges because std::isalpha depends on the locale and is undefined for a negative char,
// which a byte from 0x80 up can be.
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Changes a to z and leaves other bytes alone, so `KivDatabase` gives `KIVDATABASE` whatever the
// locale. The keys of members_, names and labels all pass through here; a lookup with an unfolded
// name would miss them.
std::string folded(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Just `word` is folded. An entry with a lower-case letter in the list would match nothing.
bool isOneOf(std::string_view word, std::span<const std::string_view> words) {
  const std::string upper = folded(word);
  return std::find(words.begin(), words.end(), upper) != words.end();
}

// A name as a message shows it: long ones cut, with their length.
std::string shown(std::string_view name) {
  // Whole statements come here too, from the messages about unreadable lines. A text of 300
  // characters shows as its first 40 and `... (300 characters)`.
  constexpr std::size_t kShownCharacters = 40;
  if (name.size() <= kShownCharacters)
    return std::string(name);
  return std::string(name.substr(0, kShownCharacters)) + "... (" + std::to_string(name.size()) +
         " characters)";
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  // For `  MultiUse = -1` the first kept position is 2 and the last 14, so 14 - 2 + 1 = 13
  // characters remain.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether the line ends within a string literal (comments hold none).
bool endsInsideString(std::string_view line) {
  // A doubled quote flips the state twice and leaves it as it was. An apostrophe outside a literal
  // starts a comment, so quotes after it do not count.
  bool inString = false;
  for (const char c : line) {
    if (c == '"')
      inString = !inString;
    else if (c == '\'' && !inString)
      return false;
  }
  return inString;
}

// The underscore needs a blank before it, or a name that ends in `_` would swallow the next line.
// Within an open literal it is plain text, while a comment that ends in ` _` does continue.
bool isContinued(std::string_view line) {
  return line.size() >= 2 && line.back() == '_' &&
         (line[line.size() - 2] == ' ' || line[line.size() - 2] == '\t') && !endsInsideString(line);
}

// The text is a view into the statement being read, which run() clears afterwards. Whatever
// outlives the statement, such as the contents of Procedure, must be copied into a std::string.
struct Token {
  enum class Kind { kWord, kString, kPunctuation };
  Kind kind;
  std::string_view text;  // a string with its quotes
};

// Letters outside ASCII and type-declaration characters stay in the word, so
// that a name holding them is seen whole and refused.
bool isWordByte(char c) {
  // char may be signed, so without the cast the bytes from 0x80 up would compare as negative
  // numbers and drop out of the word.
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80 ||
         std::string_view("$#%&!@").find(c) != std::string_view::npos;
}

// The position of the quote that closes the literal opened at `open`; a
// doubled quote stands for one within it.
std::optional<std::size_t> closingQuote(std::string_view text, std::size_t open) {
  // In `"it""s"` the quotes at 3 and 4 are a pair and are stepped over together; the one at 6 has
  // no partner and is returned.
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"')
      continue;
    if (i + 1 < text.size() && text[i + 1] == '"')
      ++i;
    else
      return i;
  }
  return std::nullopt;
}

// The statement's tokens up to its comment; nothing for a string literal left open.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
  // A word is the longest run of word bytes and any other character is a token of its own, so
  // `Err.Raise` gives three tokens. Digits are word bytes too, which makes the 0 of `GoTo 0` a
  // word.
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '\'') {
      // An apostrophe inside a literal does not get here, since the next branch consumes a literal
      // whole.
      break;
    } else if (c == '"') {
      const std::optional<std::size_t> end = closingQuote(text, i);
      if (!end)
        return std::nullopt;
      tokens.push_back({Token::Kind::kString, text.substr(i, *end + 1 - i)});
      i = *end + 1;
    } else if (isWordByte(c)) {
      std::size_t end = i;
      while (end < text.size() && isWordByte(text[end]))
        ++end;
      tokens.push_back({Token::Kind::kWord, text.substr(i, end - i)});
      i = end;
    } else {
      tokens.push_back({Token::Kind::kPunctuation, text.substr(i, 1)});
      ++i;
    }
  }
  // Rem as the first word turns the statement into a comment. The empty list makes read() pass
  // over it like a blank line.
  if (!tokens.empty() && folded(tokens.front().text) == "REM")
    tokens.clear();
  return tokens;
}

using Tokens = std::span<const Token>;

// Answers false past the end, so callers can look ahead without testing the size first. The word
// to compare with must be given in upper case.
bool isWord(Tokens tokens, std::size_t at, std::string_view upperCaseWord) {
  return at < tokens.size() && tokens[at].kind == Token::Kind::kWord &&
         folded(tokens[at].text) == upperCaseWord;
}

bool isAnyWord(Tokens tokens, std::size_t at) {
  return at < tokens.size() && tokens[at].kind == Token::Kind::kWord;
}

bool isPunctuation(Tokens tokens, std::size_t at, char c) {
  return at < tokens.size() && tokens[at].kind == Token::Kind::kPunctuation &&
         tokens[at].text[0] == c;
}

// Takes a literal with both its quotes, as tokenize() delivers it, and keeps one quote of each
// pair: `"A""B"` gives `A"B`.
std::string unquoted(std::string_view literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    text += literal[i];
    if (literal[i] == '"')
      ++i;
  }
  return text;
}

// A procedure kind as End and Exit name it: SUB, FUNCTION or PROPERTY.
std::optional<std::string> procedureKind(Tokens tokens, std::size_t at) {
  for (const std::string_view kind : {"SUB", "FUNCTION", "PROPERTY"}) {
    if (isWord(tokens, at, kind))
      return std::string(kind);
  }
  return std::nullopt;
}

// The index of the first token after Public or Private, or 0 when neither is there.
std::size_t afterVisibility(Tokens tokens) {
  return isWord(tokens, 0, "PUBLIC") || isWord(tokens, 0, "PRIVATE") ? 1 : 0;
}

// `End Sub` and `Exit Sub` do not count, because the kind has to come first or right after the
// visibility.
bool startsProcedure(Tokens tokens) {
  return procedureKind(tokens, afterVisibility(tokens)).has_value();
}

// The parts of a list between commas, the parentheses of `name()` kept in theirs.
std::vector<Tokens> commaSeparated(Tokens tokens) {
  // There is at least one part, and an empty one before, between or after stray commas. declared()
  // refuses an empty part, which is how `A,,B` gets reported.
  std::vector<Tokens> parts;
  std::size_t begin = 0;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (isPunctuation(tokens, i, '('))
      ++depth;
    else if (isPunctuation(tokens, i, ')'))
      --depth;
    else if (depth == 0 && isPunctuation(tokens, i, ',')) {
      parts.push_back(tokens.subspan(begin, i - begin));
      begin = i + 1;
    }
  }
  parts.push_back(tokens.subspan(begin));
  return parts;
}

// `name`, `name()`, each with `As type` or without: what a parameter or a Dim
// declares, after its ByRef or ByVal.
struct Declared {
  std::string_view name;
  // Empty when no As is written; the callers then skip checkType().
  std::optional<std::string_view> type;
};

// The tokens have to be used up exactly. `A() As String` leaves As and the type from position 3
// and passes, while `Optional A As String` has four tokens where three would fit and gives
// nothing.
std::optional<Declared> declared(Tokens tokens, bool mayBeArray) {
  if (!isAnyWord(tokens, 0))
    return std::nullopt;
  std::size_t at = 1;
  if (mayBeArray && isPunctuation(tokens, 1, '(') && isPunctuation(tokens, 2, ')'))
    at = 3;
  Declared result{tokens[0].text, std::nullopt};
  if (at == tokens.size())
    return result;
  if (at + 2 == tokens.size() && isWord(tokens, at, "AS") && isAnyWord(tokens, at + 1)) {
    result.type = tokens[at + 1].text;
    return result;
  }
  return std::nullopt;
}

// The position of the `)` that closes the `(` at `open`, or none.
std::optional<std::size_t> closingParenthesis(Tokens tokens, std::size_t open) {
  // Counts nesting so that in `P(A(), B)` the inner pair returns the depth to 1 and the last
  // parenthesis brings it to 0.
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (isPunctuation(tokens, i, '('))
      ++depth;
    else if (isPunctuation(tokens, i, ')') && --depth == 0)
      return i;
  }
  return std::nullopt;
}

struct Procedure {
  std::string kind;  // SUB, FUNCTION or PROPERTY
  std::string name;
  int line = 0;
  // Parameters, variables, labels and the procedure's own name share this one scope.
  std::unordered_map<std::string, std::string> names;  // upper case -> what declares it
  // Kept apart from names because a jump has to reach a label, not merely a declared name.
  std::unordered_set<std::string> labels;              // upper case
  // Collected while reading and compared with labels at the end, since a jump may come before its
  // label.
  std::vector<std::pair<int, std::string>> jumps;      // line, label
};

// Holds the state for one text. A second run() on the same object would still see the members of
// the first, so checkVisualBasicRules() makes a new one per call.
class Checker {
 public:
  explicit Checker(VbTarget target) : target_(target) {}

  std::vector<VbViolation> run(std::string_view text);

 private:
  void report(int line, VbRule rule, std::string detail) {
    violations_.push_back({line, rule, std::move(detail)});
  }

  void checkCharacters(int line, std::string_view text);
  void read(int line, std::string_view text);
  void readAtModuleLevel(int line, std::string_view text, Tokens tokens);
  bool readClassHeaderLine(int line, std::string_view text, Tokens tokens);
  void readInProcedure(int line, Tokens tokens);

  void openProcedure(int line, Tokens tokens);
  void readParameters(int line, Tokens parameters);
  void readParameter(int line, Tokens parameter, bool isLast);
  void readDim(int line, Tokens variables);
  void readLabel(int line, std::string_view name);
  void readJumps(int line, Tokens tokens);
  void readEnd(int line, const std::string& kind);
  void readExit(int line, const std::string& kind);
  void closeProcedure();

  void checkIdentifier(int line, std::string_view name, const std::string& what);
  void checkType(int line, std::string_view type, const std::string& what);
  void checkWrapperName(int line, std::string_view name, const std::string& what);
  void declareMember(int line, std::string_view name, const std::string& what);
  void declareLocal(int line, std::string_view name, const std::string& what);

  VbTarget target_;
  std::vector<VbViolation> violations_;
  std::unordered_map<std::string, std::string> members_;  // upper case -> what declares it
  // Holds a value while a procedure is being read. declareLocal() and the readers of procedure
  // lines dereference it without a test, so they may run just between openProcedure() setting it
  // and closeProcedure() clearing it.
  std::optional<Procedure> open_;
};

// Character checks use the physical line's number and all others the number of the statement's
// first line, so a fault on the third line of a continued header is reported at the header's
// first.
std::vector<VbViolation> Checker::run(std::string_view text) {
  std::string statement;
  int statementLine = 0;
  int continuations = 0;
  int line = 0;
  std::size_t begin = 0;
  while (begin < text.size()) {
    // Without a CR LF the rest of the text is the last line. A text that ends in CR LF gets no
    // extra empty line, as begin then equals the size.
    const std::size_t end = std::min(text.find("\r\n", begin), text.size());
    const std::string_view physical = text.substr(begin, end - begin);
    begin = end + 2;
    checkCharacters(++line, physical);
    if (continuations == 0)
      statementLine = line;
    if (isContinued(physical)) {
      // Drops the underscore but keeps the blank before it, so that words on both sides of the
      // break stay apart.
      statement.append(physical.substr(0, physical.size() - 1));
      ++continuations;
      continue;
    }
    statement.append(physical);
    if (continuations > kMostContinuations) {
      report(statementLine, VbRule::kTooManyContinuations,
             std::to_string(continuations) + " continuations, more than 24");
    }
    // The statement is read even after the report about its continuations, or its End and its
    // names would go unnoticed and cause further reports.
    read(statementLine, statement);
    statement.clear();
    continuations = 0;
  }
  // The unfinished statement is reported but not read, so a header cut off in this way opens no
  // procedure and gives one violation.
  if (continuations > 0)
    report(statementLine, VbRule::kUnreadable, "the last line is continued");
  // Closing the procedure here checks its jumps as well, which would otherwise be lost with the
  // text's end.
  if (open_) {
    report(open_->line, VbRule::kMismatchedEnd, open_->name + " has no End " + open_->kind);
    closeProcedure();
  }
  return std::move(violations_);
}

// Gives at most one report per kind for a line, at the first offending byte, with columns counted
// in bytes from 1.
void Checker::checkCharacters(int line, std::string_view text) {
  if (text.size() > kMostLineCharacters) {
    report(line, VbRule::kLineTooLong,
           std::to_string(text.size()) + " characters, more than 1,023");
  }
  const auto notAscii = std::find_if(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (notAscii != text.end()) {
    report(line, VbRule::kNotAscii,
           "a byte outside ASCII at column " + std::to_string(notAscii - text.begin() + 1));
  }
  // A lone CR or LF does not split lines in run(), so it is found here: in `  X = 1`, LF, `  Y =
  // 2` it is character 10 at column 8.
  const auto control = std::find_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
  });
  if (control != text.end()) {
    report(line, VbRule::kUnreadable,
           "control character " + std::to_string(static_cast<int>(*control)) + " at column " +
               std::to_string(control - text.begin() + 1) + " (lines end with CR LF)");
  }
}

void Checker::read(int line, std::string_view text) {
  const std::optional<std::vector<Token>> tokens = tokenize(text);
  if (!tokens) {
    report(line, VbRule::kUnreadable, "a string literal is not closed: " + shown(text));
    return;
  }
  if (tokens->empty())
    return;
  if (open_)
    readInProcedure(line, *tokens);
  else
    readAtModuleLevel(line, text, *tokens);
}

// The procedure test comes first because `Private Sub` would otherwise reach the class header's
// branch for private members.
void Checker::readAtModuleLevel(int line, std::string_view text, Tokens tokens) {
  if (startsProcedure(tokens)) {
    openProcedure(line, tokens);
    return;
  }
  if (target_ == VbTarget::kClass && readClassHeaderLine(line, text, tokens))
    return;
  report(line, VbRule::kUnreadable, "not a line of a module's declarations: " + shown(text));
}

// Returns whether the line belongs to a class header; false makes the caller report it. Faults
// within a recognized line are reported here, and the answer is still true.
bool Checker::readClassHeaderLine(int line, std::string_view text, Tokens tokens) {
  if (std::find(std::begin(kClassFileLines), std::end(kClassFileLines), trimmed(text)) !=
      std::end(kClassFileLines))
    return true;
  // Any attribute with something after its `=` is accepted. VB_Name with a single literal also has
  // its content checked as an identifier, after the quotes are undone.
  if (isWord(tokens, 0, "ATTRIBUTE") && isAnyWord(tokens, 1) && isPunctuation(tokens, 2, '=')) {
    if (isWord(tokens, 1, "VB_NAME") && tokens.size() == 4 &&
        tokens[3].kind == Token::Kind::kString)
      checkIdentifier(line, unquoted(tokens[3].text), "the class name");
    return tokens.size() > 3;
  }
  // A member needs its type. checkWrapperName() is left out, since the header's own KivDatabase is
  // on that list and would be reported.
  if (isWord(tokens, 0, "PRIVATE")) {
    const std::optional<Declared> member = declared(tokens.subspan(1), false);
    if (!member || !member->type)
      return false;
    checkIdentifier(line, member->name, "a member");
    declareMember(line, member->name, "the member " + std::string(member->name));
    checkType(line, *member->type, "the member " + std::string(member->name));
    return true;
  }
  return false;
}

// Expects tokens that startsProcedure() accepted, because the kind is dereferenced untested.
// Without a readable parameter list it returns before setting open_, and the lines that follow are
// then read at module level.
void Checker::openProcedure(int line, Tokens tokens) {
  std::size_t at = afterVisibility(tokens);
  const std::string kind = *procedureKind(tokens, at++);
  if (kind == "PROPERTY" &&
      (isWord(tokens, at, "LET") || isWord(tokens, at, "GET") || isWord(tokens, at, "SET")))
    ++at;
  const std::optional<std::size_t> close =
      isAnyWord(tokens, at) && isPunctuation(tokens, at + 1, '(')
          ? closingParenthesis(tokens, at + 1)
          : std::nullopt;
  if (!close) {
    report(line, VbRule::kUnreadable, "a procedure header without its parameter list");
    return;
  }
  const std::string name(tokens[at].text);
  const std::string what = "the procedure " + shown(name);
  // Has to come before the checks below: declareLocal() writes into open_.
  open_ = Procedure{kind, name, line, {}, {}, {}};
  checkIdentifier(line, name, what);
  // A Property is let through because the header's own `database` is one. For a Sub or Function of
  // that name the two branches exclude each other, so it is reported once even when members_ holds
  // the name already.
  if (target_ == VbTarget::kClass && kind != "PROPERTY" && isOneOf(name, kClassMembers))
    report(line, VbRule::kMemberNameTaken, shown(name) + ": the class header declares it");
  else
    declareMember(line, name, what);
  checkWrapperName(line, name, what);
  if (target_ == VbTarget::kClass && isOneOf(name, kClassEvents))
    report(line, VbRule::kNameTheWrappersUse, shown(name) + " handles an event of the class");
  // Puts the procedure's name in its own scope first, so that the parameter in `Function F(f As
  // String)` is reported as its duplicate.
  declareLocal(line, name, "the procedure's own name");
  // For `Public Sub P(A)` the name is token 2 and the closing parenthesis token 5, which leaves
  // one token from position 4.
  readParameters(line, tokens.subspan(at + 2, *close - at - 2));
  const Tokens rest = tokens.subspan(*close + 1);
  if (rest.empty())
    return;
  if (kind == "FUNCTION" && rest.size() == 2 && isWord(rest, 0, "AS") && isAnyWord(rest, 1))
    checkType(line, rest[1].text, "the value of " + shown(name));
  else
    report(line, VbRule::kUnreadable, "what follows the parameter list of " + shown(name));
}

// Returns early because commaSeparated() gives one empty part for an empty list, and `P()` would
// be reported.
void Checker::readParameters(int line, Tokens parameters) {
  if (parameters.empty())
    return;
  const std::vector<Tokens> parts = commaSeparated(parameters);
  for (std::size_t i = 0; i < parts.size(); ++i)
    readParameter(line, parts[i], i + 1 == parts.size());
}

void Checker::readParameter(int line, Tokens parameter, bool isLast) {
  const bool passingWord = isWord(parameter, 0, "BYREF") || isWord(parameter, 0, "BYVAL");
  const std::optional<Declared> declaration =
      declared(parameter.subspan(passingWord ? 1 : 0), true);
  if (!declaration) {
    report(line, VbRule::kUnreadable, "a parameter that is no `[ByRef] name[()] [As type]`");
    return;
  }
  const std::string what = "the parameter " + shown(declaration->name);
  checkIdentifier(line, declaration->name, what);
  declareLocal(line, declaration->name, what);
  // The module and script wrappers take the database object last, by this name.
  const bool isDatabaseParameter =
      isLast && target_ != VbTarget::kClass && folded(declaration->name) == "KIVDATABASE";
  if (!isDatabaseParameter)
    checkWrapperName(line, declaration->name, what);
  if (declaration->type)
    checkType(line, *declaration->type, what);
}

// The order of the tests matters: End and Exit come before the rest, and a statement that fits no
// other form is searched for jumps. `End If` lands there too, as If is no procedure kind.
void Checker::readInProcedure(int line, Tokens tokens) {
  if (isWord(tokens, 0, "END") && tokens.size() == 2 && procedureKind(tokens, 1)) {
    readEnd(line, *procedureKind(tokens, 1));
  } else if (isWord(tokens, 0, "EXIT") && tokens.size() == 2 && procedureKind(tokens, 1)) {
    readExit(line, *procedureKind(tokens, 1));
  } else if (startsProcedure(tokens)) {
    report(line, VbRule::kMismatchedEnd, "a procedure begins before " + open_->name + " ends");
    // The old procedure must be closed before the new header is read, since openProcedure()
    // overwrites open_ and the pending jumps with it.
    closeProcedure();
    openProcedure(line, tokens);
  } else if (isWord(tokens, 0, "DIM")) {
    readDim(line, tokens.subspan(1));
  } else if (tokens.size() == 2 && isAnyWord(tokens, 0) && isPunctuation(tokens, 1, ':')) {
    readLabel(line, tokens[0].text);
  } else {
    readJumps(line, tokens);
    if (target_ == VbTarget::kScript && isWord(tokens, 0, "NEXT") && tokens.size() > 1)
      report(line, VbRule::kNotVBScript, "VBScript's Next names no counter");
  }
}

void Checker::readDim(int line, Tokens variables) {
  for (const Tokens variable : commaSeparated(variables)) {
    const std::optional<Declared> declaration = declared(variable, false);
    if (!declaration) {
      report(line, VbRule::kUnreadable, "a Dim that is no `name [As type], ...`");
      // Goes on with the next variable, so one unreadable part does not hide faults in the others.
      continue;
    }
    const std::string what = "the variable " + shown(declaration->name);
    checkIdentifier(line, declaration->name, what);
    declareLocal(line, declaration->name, what);
    checkWrapperName(line, declaration->name, what);
    if (declaration->type)
      checkType(line, *declaration->type, what);
  }
}

void Checker::readLabel(int line, std::string_view name) {
  const std::string what = "the label " + shown(name);
  if (target_ == VbTarget::kScript)
    report(line, VbRule::kNotVBScript, "VBScript has no labels: " + shown(name));
  checkIdentifier(line, name, what);
  declareLocal(line, name, what);
  checkWrapperName(line, name, what);
  // Recorded even when the name was reported, so that jumps to it do not add a report of their
  // own.
  open_->labels.insert(folded(name));
}

void Checker::readJumps(int line, Tokens tokens) {
  // Looks through the whole statement, as the jump may stand at its end, as in `On Error GoTo
  // KivFailed`. `GoTo 0` and `Resume Next` name no label and are passed over.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (!(isWord(tokens, i, "GOTO") || isWord(tokens, i, "RESUME")) || !isAnyWord(tokens, i + 1) ||
        isWord(tokens, i + 1, "0") || isWord(tokens, i + 1, "NEXT"))
      continue;
    const std::string_view label = tokens[i + 1].text;
    if (target_ == VbTarget::kScript)
      report(line, VbRule::kNotVBScript, "VBScript jumps to no label: " + shown(label));
    open_->jumps.emplace_back(line, label);
  }
}

void Checker::readEnd(int line, const std::string& kind) {
  if (kind != open_->kind)
    report(line, VbRule::kMismatchedEnd,
           "End " + kind + " in the " + open_->kind + " " + open_->name);
  // Closes the procedure even on a mismatch, so that a wrong End gives one report and not another
  // at the end of the text.
  closeProcedure();
}

void Checker::readExit(int line, const std::string& kind) {
  if (kind != open_->kind)
    report(line, VbRule::kMismatchedEnd,
           "Exit " + kind + " in the " + open_->kind + " " + open_->name);
}

void Checker::closeProcedure() {
  for (const auto& [line, label] : open_->jumps) {
    if (!open_->labels.contains(folded(label)))
      report(line, VbRule::kUndefinedLabel, shown(label) + " is no label of " + shown(open_->name));
  }
  open_.reset();
}

// Reports the first fault that applies and no second one. A name of 255 characters passes and one
// of 256 does not.
void Checker::checkIdentifier(int line, std::string_view name, const std::string& what) {
  const bool wellFormed = !name.empty() && isAsciiLetter(name.front()) &&
                          std::all_of(name.begin(), name.end(), [](char c) {
                            return isAsciiLetter(c) || isAsciiDigit(c) || c == '_';
                          });
  if (!wellFormed)
    report(line, VbRule::kNotAnIdentifier, what + " is not an identifier");
  else if (name.size() > kMostIdentifierCharacters)
    report(line, VbRule::kNotAnIdentifier, what + " is longer than 255 characters");
  else if (isOneOf(name, kKeywords))
    report(line, VbRule::kNotAnIdentifier, what + " is a reserved word");
}

// In a script any As is a fault, whether or not the type exists, so the list of types is consulted
// just for the other targets.
void Checker::checkType(int line, std::string_view type, const std::string& what) {
  if (target_ == VbTarget::kScript)
    report(line, VbRule::kNotVBScript,
           "VBScript declares no types: " + what + " As " + shown(type));
  else if (!isOneOf(type, kDeclarableTypes))
    report(line, VbRule::kUnknownType, what + " As " + shown(type));
}

void Checker::checkWrapperName(int line, std::string_view name, const std::string& what) {
  if (isOneOf(name, kWrapperNames))
    report(line, VbRule::kNameTheWrappersUse, what + " hides what the wrappers call");
}

// try_emplace keeps the first declaration, so a third member of the same name is also reported
// against the first.
void Checker::declareMember(int line, std::string_view name, const std::string& what) {
  const auto [existing, added] = members_.try_emplace(folded(name), what);
  if (!added)
    report(line, VbRule::kMemberNameTaken, what + " has the name of " + existing->second);
}

void Checker::declareLocal(int line, std::string_view name, const std::string& what) {
  const auto [existing, added] = open_->names.try_emplace(folded(name), what);
  if (!added) {
    report(line, VbRule::kNameDeclaredTwice,
           what + " has the name of " + existing->second + " in " + shown(open_->name));
  }
}

}  // namespace

// The switch has no default, so that a compiler warning about unhandled enumerators can point to a
// rule added without its text.
std::string_view ruleName(VbRule rule) {
  switch (rule) {
    case VbRule::kUnknownType:
      return "As names no type that exists";
    case VbRule::kMemberNameTaken:
      return "two members of the module share a name";
    case VbRule::kNameDeclaredTwice:
      return "a name declared twice in a procedure";
    case VbRule::kNameTheWrappersUse:
      return "a name that the wrappers use";
    case VbRule::kNotAnIdentifier:
      return "not an identifier";
    case VbRule::kLineTooLong:
      return "a line longer than 1,023 characters";
    case VbRule::kTooManyContinuations:
      return "more than 24 line continuations";
    case VbRule::kNotAscii:
      return "a byte outside ASCII";
    case VbRule::kNotVBScript:
      return "not VBScript";
    case VbRule::kMismatchedEnd:
      return "End or Exit of another procedure";
    case VbRule::kUndefinedLabel:
      return "a jump to no label";
    case VbRule::kUnreadable:
      return "a line the checker cannot read";
  }
  return "?";
}

std::string_view targetName(VbTarget target) {
  switch (target) {
    case VbTarget::kClass:
      return "class";
    case VbTarget::kModule:
      return "module";
    case VbTarget::kScript:
      return "script";
  }
  return "?";
}

std::vector<VbViolation> checkVisualBasicRules(std::string_view text, VbTarget target) {
  return Checker(target).run(text);
}

}  // namespace codewiz::test
