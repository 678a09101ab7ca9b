#include "source/SourceParser.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>

#include "common/Text.h"
#include "source/SourceError.h"

namespace codewiz {

namespace {

using Kind = SourceToken::Kind;

// The script tool's own commands: a line each, no Pelgra.
constexpr std::array<std::string_view, 38> kToolCommands = {
    "PROMPT", "PRO",    "SET",    "SPOOL",    "WHENEVER", "EXEC",     "EXECUTE",    "DEFINE",
    "DEF",    "DEFI",   "DEFIN",  "UNDEFINE", "UNDEF",    "UNDEFI",   "UNDEFIN",    "COLUMN",
    "COL",    "SHOW",   "REM",    "REMARK",   "CONNECT",  "CONN",     "DISCONNECT", "EXIT",
    "QUIT",   "TTITLE", "BTITLE", "BREAK",    "COMPUTE",  "VARIABLE", "VAR",        "PRINT",
    "PAUSE",  "ACCEPT", "HOST",   "CLEAR",    "START",    "TIMING"};

// Words that begin a member of an object type rather than an attribute.
constexpr std::array<std::string_view, 9> kMemberWords = {
    "MEMBER", "STATIC", "MAP", "ORDER", "CONSTRUCTOR", "OVERRIDING", "FINAL", "NOT", "PRAGMA"};

// Words that begin a constraint of a table rather than a column.
constexpr std::array<std::string_view, 7> kTableConstraintWords = {
    "CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "SUPPLEMENTAL", "PERIOD"};

// What may follow the table of a simple query.
constexpr std::array<std::string_view, 9> kAfterQueryTable = {
    "WHERE", "ORDER", "GROUP", "HAVING", "FOR", "FETCH", "CONNECT", "START", "WITH"};

// The next token of a unit's text; a last ';' and a line "/" end it too.
SourceToken nextOfUnit(SourceLexer& lexer) {
  SourceToken token = lexer.next();
  if (token.kind == Kind::kSlashLine) {
    return SourceToken{};
  }
  if (token.isSymbol(";")) {
    SourceLexer ahead = lexer;
    const SourceToken after = ahead.next();
    if (after.kind == Kind::kEnd || after.kind == Kind::kSlashLine) {
      return SourceToken{};
    }
  }
  return token;
}

bool sameWord(std::string_view a, std::string_view b) {
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

// Whether two units say the same: the same tokens, whatever blanks, comments
// and letter case of words stand between them and a last ';', their
// substitution variables replaced with the values they have now.
bool sameTokens(std::string_view first, std::string_view second,
                const SubstitutionState* substitution) {
  SourceLexer a(first, substitution);
  SourceLexer b(second, substitution);
  while (true) {
    const SourceToken x = nextOfUnit(a);
    const SourceToken y = nextOfUnit(b);
    if (x.kind != y.kind) {
      return false;
    }
    if (x.kind == Kind::kEnd) {
      return true;
    }
    if (x.kind == Kind::kWord ? !sameWord(x.text, y.text) : x.text != y.text) {
      return false;
    }
  }
}

template <std::size_t N>
bool isOneOf(const SourceToken& token, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return token.is(word); });
}

// The end of the text, a line "/", or a string that runs to the end of the text.
bool endsUnit(const SourceToken& token) {
  return token.kind == Kind::kEnd || token.kind == Kind::kSlashLine ||
         token.kind == Kind::kUnterminated;
}

std::u16string asciiUpper(std::string_view text) {
  std::u16string name(text.size(), u' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    name[i] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return name;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

SourceParser::SourceParser(SourceTree& tree, std::size_t file, std::string_view text,
                           const ConditionNames& names, SubstitutionVariables* variables)
    : tree_(tree), file_(file), names_(names), tokens_(text, names, variables), text_(text) {}

SourceParser::SourceParser(SourceTree& tree, std::size_t file, std::string_view text,
                           const ConditionNames& names, std::size_t firstLine,
                           std::size_t firstColumn)
    : tree_(tree),
      file_(file),
      names_(names),
      tokens_(text, names, firstLine, firstColumn),
      text_(text) {}

void SourceParser::parse() {
  for (SourceToken token = tokens_.next(); token.kind != Kind::kEnd; token = tokens_.next()) {
    parseUnit(token);
  }
}

void SourceParser::parseUnit(const SourceToken& first) {
  tokens_.dropRemarksBefore(first);
  if (first.kind == Kind::kSlashLine || first.isSymbol(";")) {
    return;
  }
  if (isOneOf(first, kToolCommands) || first.isSymbol("@")) {
    tokens_.takeToolCommand(first);
  } else if (first.is("CREATE")) {
    unit_ = Unit{};
    unit_.place = placeOf(first);
    failedAtUnitEnd_ = false;
    try {
      parseCreate();
    } catch (const SourceError& error) {
      refuseBrokenUnit(error.what());
    }
  } else if (first.is("DECLARE")) {
    skipBlock(false, {Frame::kOwner}, true);
  } else if (first.is("BEGIN")) {
    skipBlock(false, {Frame::kBegin}, true);
  } else {
    skipStatement();
  }
}

void SourceParser::parseCreate() {
  if (takeWord("OR")) {
    expectWord("REPLACE", "after CREATE OR");
    unit_.orReplace = true;
  }
  bool privateTable = false;
  while (true) {
    const SourceToken& word = tokens_.peek();
    if (word.is("EDITIONABLE") || word.is("NONEDITIONABLE") || word.is("EDITIONING") ||
        word.is("FORCE") || word.is("NOFORCE") || word.is("PUBLIC") || word.is("GLOBAL") ||
        word.is("TEMPORARY") || word.is("SHARDED") || word.is("DUPLICATED") ||
        word.is("IMMUTABLE") || word.is("BLOCKCHAIN")) {
      tokens_.next();
    } else if (word.is("PRIVATE")) {
      privateTable = true;
      tokens_.next();
    } else if (word.is("NO")) {
      tokens_.next();
      expectWord("FORCE", "after CREATE ... NO");
    } else {
      break;
    }
  }
  const SourceToken object = tokens_.next();
  if (object.is("AND") || object.is("JAVA")) {
    skipToSlashLine();  // Java source holds semicolons of its own
  } else if (object.is("PACKAGE") || object.is("TYPE")) {
    if (takeWord("BODY")) {
      skipBlock(true, {});
    } else if (object.is("PACKAGE")) {
      unit_.kind = UnitKind::kPackage;
      parsePackage();
    } else {
      unit_.kind = UnitKind::kType;
      parseSchemaType();
    }
  } else if (object.is("TABLE") && !privateTable) {
    unit_.kind = UnitKind::kTable;
    parseTable();
  } else if (object.is("VIEW")) {
    unit_.kind = UnitKind::kView;
    parseView();
  } else if (object.is("PROCEDURE") || object.is("FUNCTION")) {
    skipBlock(true, {});
  } else if (object.is("TRIGGER")) {
    skipBlock(false, {});
  } else if (!endsUnit(object) && !object.isSymbol(";")) {
    skipStatement();
  }
}

// ---- passing over ----------------------------------------------------------

const char* SourceParser::skipStatement() {
  SourceToken token = tokens_.next();
  while (!endsUnit(token) && !token.isSymbol(";")) {
    token = tokens_.next();
  }
  return token.text.data() + token.text.size();
}

void SourceParser::skipToSlashLine() {
  for (SourceToken token = tokens_.next(); !endsUnit(token); token = tokens_.next()) {
  }
}

// A unit of blocks (a body, a standalone subprogram, a trigger, an anonymous
// block) ends at the ";" after the END that closes its outermost block, or at
// a line "/". `headerPending`: an IS or AS ahead opens the unit's own block.
void SourceParser::skipBlock(bool headerPending, std::vector<Frame> frames, bool anonymous) {
  std::size_t parentheses = 0;
  while (true) {
    const SourceToken token = tokens_.next();
    if (endsUnit(token)) {
      return;
    }
    if (token.isSymbol("(")) {
      ++parentheses;
    } else if (token.isSymbol(")")) {
      parentheses -= parentheses > 0 ? 1 : 0;
    } else if (parentheses > 0 || token.kind != Kind::kWord) {
      if (parentheses == 0 && token.isSymbol(";")) {
        headerPending = false;
        if (frames.empty()) {
          return;
        }
      }
    } else if (anonymous && token.is("EXECUTE") && tokens_.peek().is("IMMEDIATE")) {
      tokens_.next();
      if (tokens_.peek().kind == Kind::kString) {
        const SourceToken literal = tokens_.next();
        if (tokens_.peek().isSymbol(";")) {
          readDynamicStatement(literal);
        }
      }
    } else if (token.is("PROCEDURE") || token.is("FUNCTION")) {
      headerPending = true;
    } else if (headerPending && (token.is("IS") || token.is("AS"))) {
      headerPending = false;
      // A subprogram written in another language (IS LANGUAGE ..., IS
      // EXTERNAL ...) has no block.
      if (!tokens_.peek().is("LANGUAGE") && !tokens_.peek().is("EXTERNAL")) {
        frames.push_back(Frame::kOwner);
      }
    } else if (token.is("DECLARE")) {
      frames.push_back(Frame::kOwner);
    } else if (token.is("BEGIN")) {
      frames.push_back(Frame::kBegin);
    } else if (token.is("CASE")) {
      frames.push_back(Frame::kCase);
    } else if (token.is("IF")) {
      frames.push_back(Frame::kIf);
    } else if (token.is("LOOP")) {
      frames.push_back(Frame::kLoop);
    } else if (token.is("END")) {
      const SourceToken& after = tokens_.peek();
      const bool closesStatement = after.is("IF") || after.is("LOOP") || after.is("CASE");
      if (closesStatement) {
        tokens_.next();
      }
      const bool closedBegin = !frames.empty() && frames.back() == Frame::kBegin;
      if (!frames.empty()) {
        frames.pop_back();
      }
      // The END of a body's BEGIN closes the subprogram or block it belongs to.
      if (!closesStatement && closedBegin && !frames.empty() && frames.back() == Frame::kOwner) {
        frames.pop_back();
      }
    }
  }
}

// ---- units that cannot be read --------------------------------------------------

void SourceParser::refuseBrokenUnit(const std::string& message) {
  tree_.unitErrors.push_back(message);
  // As the database keeps an object that does not compile: it replaces one
  // of its kind that OR REPLACE names, and leaves any other as it was.
  if (unit_.kind != UnitKind::kOther && !unit_.name.empty()) {
    const auto earlier = definitionOf(unit_.name);
    if (earlier && unit_.orReplace && earlier->kind == unit_.kind) {
      forgetDefinition(unit_.name);
    }
    if (!definitionOf(unit_.name)) {
      tree_.brokenUnits.insert_or_assign(unit_.name,
                                         BrokenUnit{unit_.place, unit_.kind == UnitKind::kPackage});
    }
  }
  skipRestOfBrokenUnit();
}

// On to the end of the unit: its line "/", the ";" that ends it at the outer
// level (after END [name] in a package's declarations), or up to the next
// CREATE, which none of the units read here can hold.
void SourceParser::skipRestOfBrokenUnit() {
  if (failedAtUnitEnd_) {
    return;
  }
  const bool toEndOfPackage = unit_.kind == UnitKind::kPackage && unit_.inPackageBody;
  while (!tokens_.peek().is("CREATE")) {
    const SourceToken token = tokens_.next();
    if (endsUnit(token) || (!toEndOfPackage && token.isSymbol(";"))) {
      return;
    }
    if (toEndOfPackage && token.is("END")) {
      if (isName(tokens_.peek()) && !tokens_.peek().is("CREATE")) {
        tokens_.next();
      }
      if (takeSymbol(";")) {
        return;
      }
    }
  }
}

// ---- the names that units define ---------------------------------------------------

std::optional<SourceParser::Definition> SourceParser::definitionOf(
    const std::u16string& name) const {
  if (auto package = tree_.packages.find(name); package != tree_.packages.end()) {
    return Definition{UnitKind::kPackage, package->second.place, package->second.text};
  }
  if (auto type = tree_.types.find(name); type != tree_.types.end()) {
    return Definition{UnitKind::kType, type->second.place, type->second.text};
  }
  if (auto table = tree_.tables.find(name); table != tree_.tables.end()) {
    return Definition{UnitKind::kTable, table->second.place, table->second.text};
  }
  if (auto view = tree_.views.find(name); view != tree_.views.end()) {
    return Definition{UnitKind::kView, view->second.place, view->second.text};
  }
  return std::nullopt;
}

void SourceParser::forgetDefinition(const std::u16string& name) {
  tree_.packages.erase(name);
  tree_.types.erase(name);
  tree_.tables.erase(name);
  tree_.views.erase(name);
}

// A unit read whole: whether its name may be defined, as the database decides
// it. CREATE refuses a name that is taken; OR REPLACE replaces an object of
// its own kind, the later unit in the order of the inputs; a unit that could
// not be parsed gives way to a later one of its name.
bool SourceParser::mayDefine(UnitKind kind, const SourcePlace& place, const UnitText& text) {
  const std::optional<Definition> earlier = definitionOf(unit_.name);
  if (earlier) {
    if (!mayReplace(*earlier, kind, place, text)) {
      return false;
    }
    forgetDefinition(unit_.name);
  }
  if (!tree_.brokenUnits.empty()) {
    tree_.brokenUnits.erase(unit_.name);
  }
  return true;
}

bool SourceParser::mayReplace(const Definition& earlier, UnitKind kind, const SourcePlace& place,
                              const UnitText& text) {
  static constexpr std::array<std::string_view, 5> kKindWords = {"", "package", "type", "table",
                                                                 "view"};
  const std::string name = utf16ToUtf8(unit_.name);
  const std::string kindWord(kKindWords[static_cast<std::size_t>(kind)]);
  if (earlier.kind != kind) {
    refuse(tree_.placeText(place) + ": " + name + " is already defined at " +
           tree_.placeText(earlier.place) + " as a " +
           std::string(kKindWords[static_cast<std::size_t>(earlier.kind)]) + ", and a " + kindWord +
           " cannot replace it");
    return false;
  }
  if (!unit_.orReplace) {
    refuse(tree_.placeText(place) + ": " + name + " is already defined at " +
           tree_.placeText(earlier.place) +
           "; CREATE refuses a name that is taken (CREATE OR REPLACE replaces it)");
    return false;
  }
  const std::optional<std::string_view> earlierText = textOf(earlier.text);
  const std::optional<std::string_view> laterText = textOf(text);
  if (!earlierText || !laterText || !sameTokens(*earlierText, *laterText, tokens_.substitution())) {
    tree_.warnings.push_back({place,
                              "the " + kindWord + " " + name + " replaces the one at " +
                                  tree_.placeText(earlier.place) + ", whose text differs",
                              {}});
  }
  return true;
}

UnitText SourceParser::unitText(const char* lastEnd) const {
  const char* end = tokens_.scriptEndOf(lastEnd);
  // A unit made of substituted text, or read from a string of a block, is
  // not where its file holds it.
  const std::string_view file = tree_.fileTexts[file_];
  const auto inFile = [&](const char* at) {
    return std::less_equal<>()(file.data(), at) &&
           std::less_equal<>()(at, file.data() + file.size());
  };
  if (unitTextBegin_ == nullptr || !inFile(unitTextBegin_) || !inFile(end) ||
      end < unitTextBegin_) {
    return UnitText{file_, std::string_view::npos, std::string_view::npos};
  }
  return UnitText{file_, static_cast<std::size_t>(unitTextBegin_ - file.data()),
                  static_cast<std::size_t>(end - file.data())};
}

std::optional<std::string_view> SourceParser::textOf(const UnitText& unit) const {
  if (unit.begin == std::string_view::npos) {
    return std::nullopt;
  }
  return tree_.fileTexts[unit.file].substr(unit.begin, unit.end - unit.begin);
}

void SourceParser::refuse(std::string message) {
  tree_.unitErrors.push_back(std::move(message));
}

namespace {

// The text of a string literal: 'it''s', N'...', q'[...]', nq'{...}'; and
// how many bytes stand before it in the literal.
std::pair<std::string, std::size_t> literalText(std::string_view literal) {
  const bool national = literal.front() == 'N' || literal.front() == 'n';
  const std::size_t quoteAt = national ? 1 : 0;
  const bool qQuoted = literal[quoteAt] == 'q' || literal[quoteAt] == 'Q';
  if (qQuoted) {
    const std::size_t begin = quoteAt + 3;  // q'[
    return {std::string(literal.substr(begin, literal.size() - begin - 2)), begin};
  }
  const std::size_t begin = quoteAt + 1;
  std::string text;
  const std::string_view body = literal.substr(begin, literal.size() - begin - 1);
  for (std::size_t i = 0; i < body.size(); ++i) {
    text += body[i];
    if (body[i] == '\'') {
      ++i;  // the second quote of a doubled one
    }
  }
  return {std::move(text), begin};
}

// Whether a statement is CREATE [OR REPLACE] [...] TABLE or TYPE.
bool createsTableOrType(std::string_view statement) {
  SourceLexer lexer(statement);
  if (!lexer.next().is("CREATE")) {
    return false;
  }
  for (SourceToken word = lexer.next(); word.kind == Kind::kWord; word = lexer.next()) {
    if (word.is("TABLE") || word.is("TYPE")) {
      return true;
    }
    if (!word.is("OR") && !word.is("REPLACE") && !word.is("GLOBAL") && !word.is("TEMPORARY") &&
        !word.is("EDITIONABLE") && !word.is("NONEDITIONABLE") && !word.is("SHARDED") &&
        !word.is("DUPLICATED") && !word.is("IMMUTABLE") && !word.is("BLOCKCHAIN")) {
      return false;
    }
  }
  return false;
}

}  // namespace

// `EXECUTE IMMEDIATE 'statement';` in an anonymous block, as installers that
// may run twice create their tables and types: a CREATE TABLE or CREATE TYPE
// is read as if it stood in the script, its places in the literal. A doubled
// quote is one character of the statement, so a place after one on the same
// line is a column short.
void SourceParser::readDynamicStatement(const SourceToken& literal) {
  const auto [statement, before] = literalText(literal.text);
  if (!createsTableOrType(statement)) {
    return;
  }
  SourceParser(tree_, file_, statement, names_, literal.line, literal.column + before).parse();
}

// ---- package specifications -------------------------------------------------

void SourceParser::parsePackage() {
  Package package;
  package.place = placeOf(tokens_.peek());
  package.name = parseObjectName();
  unit_.name = package.name;
  unitTextBegin_ = tokens_.scriptBeginOf(tokens_.peek().text.data());
  // AUTHID, ACCESSIBLE BY (...), DEFAULT COLLATION, SHARING: up to IS or AS.
  while (!tokens_.peek().is("IS") && !tokens_.peek().is("AS")) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || token.isSymbol(";")) {
      fail(token, "IS or AS after the name of package " + utf16ToUtf8(package.name));
    }
    if (token.is("ACCESSIBLE")) {
      const SourcePlace place = placeOf(token);
      package.uncallable =
          Uncallable{"its specification is " + parseAccessibleBy() +
                         ": only those units may call its subprograms, and the wrapper's "
                         "anonymous block is none of them",
                     place};
    } else if (token.isSymbol("(")) {
      skipParenthesized();
    } else {
      tokens_.next();
    }
  }
  tokens_.next();
  unit_.inPackageBody = true;

  const char* end = nullptr;  // of the unit
  while (true) {
    if (tokens_.peek().is("CREATE")) {
      fail(tokens_.peek(), "a declaration or END of package " + utf16ToUtf8(package.name));
    }
    const SourceToken token = tokens_.next();
    if (token.is("END")) {
      if (isName(tokens_.peek())) {
        tokens_.next();
      }
      end = tokens_.peek().text.data() + 1;
      expectSymbol(";", "after END of package " + utf16ToUtf8(package.name));
      break;
    }
    if (token.is("PROCEDURE") || token.is("FUNCTION")) {
      parseSubprogram(package, token.is("FUNCTION"));
    } else if (token.is("TYPE")) {
      parsePackageType(package);
    } else if (token.is("SUBTYPE")) {
      parseSubtype(package);
    } else if (token.is("CURSOR")) {
      parseCursor(package);
    } else if (token.is("PRAGMA")) {
      skipPast(";");
    } else if (isName(token)) {
      parseVariable(package, token);
    } else {
      fail(token, "a declaration or END of package " + utf16ToUtf8(package.name));
    }
  }
  claimRemarks();
  package.text = unitText(end);
  if (mayDefine(UnitKind::kPackage, package.place, package.text)) {
    tree_.packages.emplace(package.name, std::move(package));
  }
}

void SourceParser::parseSubprogram(Package& package, bool isFunction) {
  Subprogram subprogram;
  subprogram.isFunction = isFunction;
  subprogram.name = parseName(isFunction ? "the name of a function" : "the name of a procedure");
  const std::string name = utf16ToUtf8(subprogram.name);
  if (tokens_.peek().isSymbol("(")) {
    parseParameters(subprogram);
  }
  if (isFunction) {
    expectWord("RETURN", "after the parameters of function " + utf16ToUtf8(subprogram.name));
    subprogram.returnType = parseType();
  }
  // DETERMINISTIC, PIPELINED, PARALLEL_ENABLE (...), RESULT_CACHE ..., ACCESSIBLE BY (...):
  // any other token is a fault, not passed over.
  bool clauseRead = false;
  while (!takeSymbol(";")) {
    const SourceToken& clause = tokens_.peek();
    const SourcePlace place = placeOf(clause);
    if (clause.is("ACCESSIBLE")) {
      subprogram.uncallable = Uncallable{name + " is " + parseAccessibleBy() +
                                             ": only those units may call it, and the wrapper's "
                                             "anonymous block is none of them",
                                         place};
    } else if (isFunction && clause.is("POLYMORPHIC")) {
      tokens_.next();
      subprogram.uncallable = Uncallable{name +
                                             " is a polymorphic table function: only the FROM "
                                             "clause of a query may call it, and the wrapper "
                                             "calls it from an anonymous block",
                                         place};
    } else if (isFunction && clause.is("PIPELINED")) {
      tokens_.next();
      if (!subprogram.uncallable) {
        subprogram.uncallable = Uncallable{name +
                                               " is PIPELINED: only a query may call it, as "
                                               "TABLE(...) in its FROM clause, and the wrapper "
                                               "calls it from an anonymous block",
                                           place};
      }
    } else if (!takeSubprogramClause(isFunction)) {
      failInSubprogram(clause, subprogram, clauseRead);
    }
    clauseRead = true;
  }
  package.subprograms.push_back(std::move(subprogram));
}

// One of the clauses that a subprogram's declaration may carry, other than
// ACCESSIBLE BY, PIPELINED and POLYMORPHIC, taken whole; false for any other token.
bool SourceParser::takeSubprogramClause(bool isFunction) {
  if (takeWord("AUTHID")) {
    parseName("CURRENT_USER or DEFINER after AUTHID");
  } else if (takeWord("DEFAULT")) {
    expectWord("COLLATION", "after DEFAULT");
    parseName("a collation after DEFAULT COLLATION");
  } else if (!isFunction) {
    return false;
  } else if (takeWord("DETERMINISTIC") || takeWord("SHARD_ENABLE") || takeWord("ROW") ||
             takeWord("TABLE")) {
  } else if (takeWord("PARALLEL_ENABLE") || takeWord("SQL_MACRO")) {
    if (tokens_.peek().isSymbol("(")) {
      skipParenthesized();
    }
  } else if (takeWord("RESULT_CACHE")) {
    if (takeWord("RELIES_ON")) {
      if (!tokens_.peek().isSymbol("(")) {
        fail(tokens_.peek(), "'(' after RELIES_ON");
      }
      skipParenthesized();
    }
  } else if (takeWord("AGGREGATE") || takeWord("USING")) {
    takeWord("USING");
    parseObjectName();
  } else {
    return false;
  }
  return true;
}

// A token where a subprogram's declaration holds none: "PROCEDURE q p_a IN
// NUMBER);" lacks a parenthesis, and RETURN makes a function.
void SourceParser::failInSubprogram(const SourceToken& at, const Subprogram& subprogram,
                                    bool clauseRead) {
  const std::string name = utf16ToUtf8(subprogram.name);
  if (!subprogram.isFunction && at.is("RETURN")) {
    fail(at, "';' at the end of the declaration of procedure " + name +
                 " (RETURN makes a function: write FUNCTION)");
  }
  const bool nextDeclaration = at.is("PROCEDURE") || at.is("FUNCTION") || at.is("END") ||
                               at.is("IS") || at.is("AS") || endsUnit(at);
  if (!nextDeclaration && !clauseRead && subprogram.parameters.empty() && !subprogram.isFunction) {
    fail(at, "'(' and its parameters, or ';', after procedure " + name);
  }
  fail(at, "';' at the end of the declaration of " + name);
}

void SourceParser::parseParameters(Subprogram& subprogram) {
  tokens_.next();  // (
  if (takeSymbol(")")) {
    return;
  }
  while (true) {
    Parameter parameter;
    parameter.name = parseName("a parameter name");
    if (takeWord("IN")) {
      parameter.mode = takeWord("OUT") ? ParameterMode::kInOut : ParameterMode::kIn;
    } else if (takeWord("OUT")) {
      parameter.mode = ParameterMode::kOut;
    }
    takeWord("NOCOPY");
    parameter.type = parseType();
    skipDefaultValue();
    subprogram.parameters.push_back(std::move(parameter));
    if (takeEndOfList("after parameter", subprogram.parameters.back().name)) {
      return;
    }
  }
}

void SourceParser::parsePackageType(Package& package) {
  PackageType type;
  type.place = placeOf(tokens_.peek());
  type.name = parseName("the name of a type");
  expectWord("IS", "after TYPE " + utf16ToUtf8(type.name));
  const SourceToken kind = tokens_.peek();
  if (takeWord("RECORD")) {
    type.kind = PackageType::Kind::kRecord;
    parseRecordFields(type);
  } else if (takeWord("TABLE")) {
    expectWord("OF", "after TABLE");
    type.base = parseType();
    takeNotNull();
    type.kind = PackageType::Kind::kNestedTable;
    if (takeWord("INDEX")) {
      expectWord("BY", "after INDEX");
      parseType();
      type.kind = PackageType::Kind::kIndexByTable;
    }
  } else if (takeVarray()) {
    type.kind = PackageType::Kind::kVarray;
    expectSymbol("(", "after VARRAY");
    skipPast(")");
    expectWord("OF", "after the size of the VARRAY");
    type.base = parseType();
    takeNotNull();
  } else if (takeWord("REF")) {
    expectWord("CURSOR", "after REF");
    type.kind = PackageType::Kind::kRefCursor;
    if (takeWord("RETURN")) {
      type.base = parseType();
    }
  } else {
    fail(kind, "RECORD, TABLE, VARRAY or REF CURSOR after TYPE " + utf16ToUtf8(type.name) + " IS");
  }
  expectSymbol(";", "at the end of the declaration of type " + utf16ToUtf8(type.name));
  declareInPackage(package, type.name, type.place);
  package.types.emplace(type.name, std::move(type));
}

void SourceParser::parseRecordFields(PackageType& type) {
  expectSymbol("(", "after RECORD");
  while (true) {
    Field field;
    field.name = parseName("a field name");
    field.type = parseType();
    takeNotNull();
    skipDefaultValue();
    type.fields.push_back(std::move(field));
    if (takeEndOfList("after field", type.fields.back().name)) {
      return;
    }
  }
}

void SourceParser::parseSubtype(Package& package) {
  PackageType type;
  type.kind = PackageType::Kind::kSubtype;
  type.place = placeOf(tokens_.peek());
  type.name = parseName("the name of a subtype");
  expectWord("IS", "after SUBTYPE " + utf16ToUtf8(type.name));
  type.base = parseType();
  skipPast(";");  // NOT NULL, RANGE a .. b
  declareInPackage(package, type.name, type.place);
  package.types.emplace(type.name, std::move(type));
}

void SourceParser::parseCursor(Package& package) {
  Cursor cursor;
  cursor.place = placeOf(tokens_.peek());
  cursor.name = parseName("the name of a cursor");
  if (tokens_.peek().isSymbol("(")) {
    skipParenthesized();
  }
  if (takeWord("RETURN")) {
    cursor.returnType = parseType();
  }
  if (takeWord("IS")) {
    Query query;
    parseQuery(query);
    if (query.isPlain()) {
      cursor.table = std::move(query.from);
      cursor.columns = std::move(query.columns);
    }
  }
  skipPast(";");
  declareInPackage(package, cursor.name, cursor.place);
  package.cursors.emplace(cursor.name, std::move(cursor));
}

// Reads a query's select list up to its FROM and, when it reads one table
// or view alone, that one; stops at the first token it does not follow, which
// it leaves.
void SourceParser::parseQuery(Query& query) {
  if (!takeWord("SELECT")) {
    return;
  }
  takeWord("DISTINCT") || takeWord("UNIQUE") || takeWord("ALL");
  while (true) {
    if (!parseSelectItem(query)) {
      return;
    }
    if (takeWord("FROM")) {
      break;
    }
    if (!takeSymbol(",")) {
      return;
    }
  }
  query.listRead = true;
  if (!isName(tokens_.peek())) {
    return;
  }
  std::vector<std::u16string> from{nameOf(tokens_.next())};
  while (takeSymbol(".")) {
    if (!isName(tokens_.peek())) {
      return;
    }
    from.push_back(nameOf(tokens_.next()));
  }
  if (isName(tokens_.peek()) && !isOneOf(tokens_.peek(), kAfterQueryTable)) {
    tokens_.next();  // the table's alias
  }
  const SourceToken& after = tokens_.peek();
  if (after.isSymbol(";") || endsUnit(after) || isOneOf(after, kAfterQueryTable)) {
    query.from = std::move(from);
  }  // else a join, a second table, a set operation
}

// One item of a select list, up to the ',' or FROM after it: `*`, `q.*`, a
// plain column `[q.]column [[AS] alias]`, or an expression by its alias.
// False at the end of the statement.
bool SourceParser::parseSelectItem(Query& query) {
  constexpr std::size_t kPlainLength = 5;  // q . column AS alias
  std::vector<SourceToken> first;          // the first tokens, up to kPlainLength + 1
  SourceToken last;
  SourceToken beforeLast;
  std::size_t count = 0;
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || token.isSymbol(";")) {
      return false;
    }
    if (depth == 0 && (token.isSymbol(",") || token.is("FROM")) && count > 0) {
      break;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")") && depth > 0) {
      --depth;
    }
    beforeLast = last;
    last = tokens_.next();
    if (first.size() <= kPlainLength) {
      first.push_back(last);
    }
    ++count;
  }
  Query::Column column;
  column.place = placeOf(first.front());
  auto named = [&](std::size_t i) { return i < count && isName(first[i]); };
  auto symbol = [&](std::size_t i, std::string_view text) {
    return i < count && first[i].isSymbol(text);
  };
  // Where the alias of a plain column would stand, and the column itself.
  std::size_t aliasAt = 0;
  if (count == 1 && symbol(0, "*")) {
    column.column = u"*";
  } else if (count == 3 && named(0) && symbol(1, ".") && symbol(2, "*")) {
    column.column = u"*";
  } else if (named(0) && symbol(1, ".") && named(2)) {
    column.column = nameOf(first[2]);
    aliasAt = 3;
  } else if (named(0)) {
    column.column = nameOf(first[0]);
    aliasAt = 1;
  }
  if (aliasAt > 0) {
    const bool withAs = aliasAt < count && first[aliasAt].is("AS");
    const std::size_t aliasEnd = aliasAt + (withAs ? 1 : 0) + 1;
    if (count == aliasAt) {
      column.field = column.column;
    } else if (count == aliasEnd && named(aliasEnd - 1)) {
      column.field = nameOf(first[aliasEnd - 1]);
    } else {
      column.column.clear();  // not plain after all
    }
  }
  if (column.column.empty() && count > 1 && isName(last) && !last.is("END") && !last.is("NULL") &&
      (beforeLast.is("AS") || beforeLast.isSymbol(")") || isName(beforeLast) ||
       beforeLast.kind == Kind::kNumber || beforeLast.kind == Kind::kString)) {
    column.field = nameOf(last);  // an expression's alias
  }
  query.columns.push_back(std::move(column));
  return true;
}

// A variable, constant or exception: only a variable's type is kept, when it
// reads as one; whatever else the declaration holds is passed over.
void SourceParser::parseVariable(Package& package, const SourceToken& name) {
  Variable variable;
  variable.place = placeOf(name);
  variable.name = nameOf(name);
  const bool constant = takeWord("CONSTANT");
  if (!constant && takeWord("EXCEPTION")) {
    if (!takeSymbol(";")) {
      passOver(variable, tokens_.peek());
    }
    return;
  }
  if (!isName(tokens_.peek())) {
    passOver(variable, tokens_.peek());
    return;
  }
  try {
    variable.type = parseType();
  } catch (const SourceError&) {
    passOver(variable, tokens_.peek());
    return;
  }
  if (constant) {
    readConstantValue(package, variable);
  } else {
    takeNotNull();
    skipDefaultValue();
    if (!takeSymbol(";")) {
      passOver(variable, tokens_.peek());
      return;
    }
  }
  declareInPackage(package, variable.name, variable.place);
  package.variables.emplace(variable.name, std::move(variable));
}

// A declaration that reads as none, such as "FUNCTON f RETURN NUMBER;": it is
// passed over to its ';', with a warning that names it, where it stands and
// the keyword that was probably meant.
void SourceParser::passOver(const Variable& declaration, const SourceToken& at) {
  std::string text =
      utf16ToUtf8(declaration.name) + " reads as no declaration (" + at.describe() +
      " cannot follow " +
      (declaration.type.name.empty() ? std::string("its name")
                                     : "its type " + utf16ToUtf8(declaration.type.text())) +
      "); it is passed over";
  if (const std::optional<std::string_view> keyword = nearKeyword(declaration.name)) {
    text += " (did you mean " + std::string(*keyword) + "?)";
  }
  tree_.warnings.push_back({declaration.place, std::move(text), {}});
  skipPast(";");
}

// The value of a BOOLEAN or PLS_INTEGER constant, when it is static: a
// condition of conditional compilation may name it.
void SourceParser::readConstantValue(Package& package, const Variable& constant) {
  const TypeExpr& type = constant.type;
  const bool isBoolean = type.name.size() == 1 && type.name[0] == u"BOOLEAN";
  const bool isInteger = type.name.size() == 1 &&
                         (type.name[0] == u"PLS_INTEGER" || type.name[0] == u"BINARY_INTEGER");
  if (type.attribute != TypeExpr::Attribute::kNone || (!isBoolean && !isInteger)) {
    skipPast(";");
    return;
  }
  takeNotNull();
  if (!takeSymbol(":=") && !takeWord("DEFAULT")) {
    skipPast(";");
    return;
  }
  const std::vector<SourceToken> expression = takeUpTo(";");
  const std::optional<CompileValue> value =
      evaluateStatic(expression, ConditionNames{names_.flags, &tree_, &package, names_.foreknown});
  if (!value) {
    return;
  }
  const bool fits = value->kind == CompileValue::Kind::kNull ||
                    (isBoolean && value->kind == CompileValue::Kind::kBoolean) ||
                    (isInteger && value->kind == CompileValue::Kind::kInteger);
  if (fits) {
    package.constants.emplace(constant.name, *value);
  }
}

// `ACCESSIBLE BY (accessor, ...)`, taken whole: its tokens as written, one
// blank between two words and after a comma. The tokens are joined, not the
// text between the parentheses copied: a substitution variable's value lies
// in a text of its own.
std::string SourceParser::parseAccessibleBy() {
  tokens_.next();  // ACCESSIBLE
  expectWord("BY", "after ACCESSIBLE");
  const SourceToken open = tokens_.peek();
  if (!open.isSymbol("(")) {
    fail(open, "'(' after ACCESSIBLE BY");
  }
  tokens_.next();
  std::string written = "ACCESSIBLE BY (";
  bool blankBefore = false;
  for (std::size_t depth = 1; depth > 0;) {
    const SourceToken token = tokens_.next();
    if (endsUnit(token)) {
      fail(token, "')' after the units of ACCESSIBLE BY");
    }
    const bool closes = token.isSymbol(")");
    const bool joins = closes || token.isSymbol(",") || token.isSymbol(".");
    if (blankBefore && !joins)
      written += ' ';
    written += token.text;
    blankBefore = !token.isSymbol("(") && !token.isSymbol(".");
    if (token.isSymbol("(")) {
      ++depth;
    } else if (closes) {
      --depth;
    }
  }
  return written;
}

// ---- schema types and tables ------------------------------------------------

void SourceParser::parseSchemaType() {
  SchemaType type;
  type.place = placeOf(tokens_.peek());
  type.name = parseObjectName();
  unit_.name = type.name;
  unitTextBegin_ = tokens_.scriptBeginOf(tokens_.peek().text.data());
  // FORCE, OID '...', AUTHID ..., ACCESSIBLE BY (...): up to AS, IS or UNDER.
  while (!tokens_.peek().is("AS") && !tokens_.peek().is("IS") && !tokens_.peek().is("UNDER")) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || token.isSymbol(";")) {
      tokens_.next();
      return;  // CREATE TYPE name; declares it ahead of its definition
    }
    if (token.isSymbol("(")) {
      skipParenthesized();
    } else {
      tokens_.next();
    }
  }
  if (takeWord("UNDER")) {
    TypeExpr supertype;
    supertype.place = placeOf(tokens_.peek());
    supertype.name.push_back(parseName("the name of the supertype"));
    while (takeSymbol(".")) {
      supertype.name.push_back(parseName("a name after '.'"));
    }
    type.supertype = std::move(supertype);
    parseObjectAttributes(type);
  } else {
    tokens_.next();  // AS or IS
    const SourceToken kind = tokens_.peek();
    if (takeWord("OBJECT")) {
      parseObjectAttributes(type);
    } else if (takeWord("TABLE")) {
      type.kind = SchemaType::Kind::kNestedTable;
      expectWord("OF", "after TABLE");
      type.element = parseType();
    } else if (takeVarray()) {
      type.kind = SchemaType::Kind::kVarray;
      expectSymbol("(", "after VARRAY");
      skipPast(")");
      expectWord("OF", "after the size of the VARRAY");
      type.element = parseType();
    } else {
      fail(kind, "OBJECT, TABLE or VARRAY after AS in the type " + utf16ToUtf8(type.name));
    }
  }
  // [NOT] FINAL, [NOT] INSTANTIABLE, NOT NULL, up to the end of the unit
  const char* end = skipStatement();
  claimRemarks();
  type.text = unitText(end);
  if (mayDefine(UnitKind::kType, type.place, type.text)) {
    tree_.types.emplace(type.name, std::move(type));
  }
}

void SourceParser::parseObjectAttributes(SchemaType& type) {
  expectSymbol("(", "for the attributes of type " + utf16ToUtf8(type.name));
  while (true) {
    if (isOneOf(tokens_.peek(), kMemberWords)) {
      skipItem();
    } else {
      Field attribute;
      attribute.name = parseName("an attribute name");
      attribute.type = parseType();
      type.attributes.push_back(std::move(attribute));
    }
    if (takeEndOfList("in the attributes of type", type.name)) {
      return;
    }
  }
}

void SourceParser::parseTable() {
  Table table;
  table.place = placeOf(tokens_.peek());
  table.name = parseObjectName();
  unit_.name = table.name;
  unitTextBegin_ = tokens_.scriptBeginOf(tokens_.peek().text.data());
  if (!takeSymbol("(")) {
    skipStatement();  // OF type, AS SELECT ...: no columns of its own are written
    return;
  }
  while (true) {
    const SourceToken& first = tokens_.peek();
    if (isOneOf(first, kTableConstraintWords)) {
      if (std::optional<std::u16string> key = parseTableConstraint()) {
        table.primaryKey = std::move(key);
      }
    } else {
      Field column;
      column.name = parseName("a column name");
      const SourceToken& next = tokens_.peek();
      if (next.is("GENERATED") || next.is("AS") || next.isSymbol(",") || next.isSymbol(")")) {
        skipItem();  // a virtual column, or a column of AS SELECT, without a declared type
      } else {
        column.type =
            next.is("CONSTRAINT") || next.is("REFERENCES") ? parseReferencedType() : parseType();
        if (skipColumnClauses()) {
          table.primaryKey = column.name;
        }
        table.columns.push_back(std::move(column));
      }
    }
    if (takeEndOfList("in the columns of table", table.name)) {
      break;
    }
  }
  const char* end = skipStatement();  // storage, partitions, ...
  claimRemarks();
  table.text = unitText(end);
  if (mayDefine(UnitKind::kTable, table.place, table.text)) {
    tree_.tables.emplace(table.name, std::move(table));
  }
}

// An out-of-line constraint of a table, taken whole: the column of a primary
// key of one column.
std::optional<std::u16string> SourceParser::parseTableConstraint() {
  if (takeWord("CONSTRAINT")) {
    parseName("the name of a constraint");
  }
  std::optional<std::u16string> key;
  if (takeWord("PRIMARY")) {
    expectWord("KEY", "after PRIMARY");
    if (takeSymbol("(") && isName(tokens_.peek())) {
      key = nameOf(tokens_.next());
      if (!takeSymbol(")")) {
        key.reset();  // a key of several columns
      }
    }
  }
  skipItem();
  return key;
}

// `[CONSTRAINT name] REFERENCES [schema.]table [(column)]` in place of a
// column's type: the column takes the type of the one it refers to, or of
// the table's primary key.
TypeExpr SourceParser::parseReferencedType() {
  if (takeWord("CONSTRAINT")) {
    parseName("the name of a constraint");
  }
  expectWord("REFERENCES", "after the constraint of a column that has no type");
  TypeExpr type;
  type.place = placeOf(tokens_.peek());
  skipSubstitutedSchema();
  type.name.push_back(parseName("the name of the table that the column refers to"));
  while (takeSymbol(".")) {
    type.name.push_back(parseName("a name after '.'"));
  }
  if (takeSymbol("(")) {
    type.name.push_back(parseName("the column that the column refers to"));
    expectSymbol(")", "after the column that the column refers to");
    type.attribute = TypeExpr::Attribute::kType;
  } else {
    type.attribute = TypeExpr::Attribute::kPrimaryKey;
  }
  return type;
}

// A column's DEFAULT and constraints, up to the ',' or ')' after them: whether
// they make it the primary key.
bool SourceParser::skipColumnClauses() {
  bool primaryKey = false;
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || (depth == 0 && token.isSymbol(";"))) {
      fail(token, "',' or ')'");
    }
    if (depth == 0 && (token.isSymbol(",") || token.isSymbol(")"))) {
      return primaryKey;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
    const bool primary = depth == 0 && token.is("PRIMARY");
    tokens_.next();
    primaryKey = primaryKey || (primary && tokens_.peek().is("KEY"));
  }
}

void SourceParser::parseView() {
  View view;
  view.place = placeOf(tokens_.peek());
  view.name = parseObjectName();
  unit_.name = view.name;
  unitTextBegin_ = tokens_.scriptBeginOf(tokens_.peek().text.data());
  if (takeSymbol("(")) {
    while (true) {
      if (isOneOf(tokens_.peek(), kTableConstraintWords)) {
        skipItem();
      } else {
        view.columnNames.push_back(parseName("a column name"));
        skipItem();  // VISIBLE, INVISIBLE, constraints
      }
      if (takeEndOfList("in the columns of view", view.name)) {
        break;
      }
    }
  }
  // SHARING, DEFAULT COLLATION, BEQUEATH, OF type ...: up to AS.
  while (!takeWord("AS")) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || token.isSymbol(";")) {
      fail(token, "AS and the query of view " + utf16ToUtf8(view.name));
    }
    if (token.isSymbol("(")) {
      skipParenthesized();
    } else {
      tokens_.next();
    }
  }
  parseQuery(view.query);
  const char* end = skipStatement();  // the rest of the query, WITH READ ONLY, ...
  claimRemarks();
  view.text = unitText(end);
  if (mayDefine(UnitKind::kView, view.place, view.text)) {
    tree_.views.emplace(view.name, std::move(view));
  }
}

// ---- types --------------------------------------------------------------------

TypeExpr SourceParser::parseType() {
  TypeExpr type;
  type.place = placeOf(tokens_.peek());
  type.isRef = takeWord("REF");
  skipSubstitutedSchema();
  const SourceToken first = tokens_.peek();
  std::u16string name = parseName("a type");
  auto then = [this](std::string_view word) {
    if (!takeWord(word)) {
      fail(tokens_.peek(), std::string(word));
    }
  };
  if (first.is("LONG") && takeWord("RAW")) {
    name = u"LONG RAW";
  } else if (first.is("DOUBLE") && takeWord("PRECISION")) {
    name = u"DOUBLE PRECISION";
  } else if (first.is("TIMESTAMP")) {
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(type);
    }
    if (takeWord("WITH")) {
      name = takeWord("LOCAL") ? u"TIMESTAMP WITH LOCAL TIME ZONE" : u"TIMESTAMP WITH TIME ZONE";
      then("TIME");
      then("ZONE");
    }
    type.name = {name};
    return type;
  } else if (first.is("INTERVAL") && (tokens_.peek().is("YEAR") || tokens_.peek().is("DAY"))) {
    const bool year = tokens_.next().is("YEAR");
    TypeExpr ignored;
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(ignored);
    }
    then("TO");
    then(year ? "MONTH" : "SECOND");
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(ignored);
    }
    type.name = {year ? u"INTERVAL YEAR TO MONTH" : u"INTERVAL DAY TO SECOND"};
    return type;
  }
  type.name.push_back(std::move(name));
  while (takeSymbol(".")) {
    type.name.push_back(parseName("a name after '.'"));
  }
  if (takeSymbol("%")) {
    if (takeWord("TYPE")) {
      type.attribute = TypeExpr::Attribute::kType;
    } else if (takeWord("ROWTYPE")) {
      type.attribute = TypeExpr::Attribute::kRowType;
    } else {
      fail(tokens_.peek(), "TYPE or ROWTYPE after '%'");
    }
  }
  if (tokens_.peek().isSymbol("(")) {
    parseTypeArguments(type);
  }
  if (tokens_.peek().is("CHARACTER")) {
    tokens_.next();
    expectWord("SET", "after CHARACTER");
    parseName("a character set");
    if (takeSymbol("%")) {
      expectWord("CHARSET", "after '%'");
    }
  }
  return type;
}

// (n), (n CHAR), (n BYTE), (p, s), (*, s): the numbers it gives; anything
// else between the parentheses is passed over.
void SourceParser::parseTypeArguments(TypeExpr& type) {
  tokens_.next();  // (
  if (tokens_.peek().kind == Kind::kNumber) {
    type.size = wholeNumber(tokens_.next());
  } else {
    takeSymbol("*");
  }
  takeWord("CHAR") || takeWord("BYTE");
  if (takeSymbol(",")) {
    const bool negative = takeSymbol("-");
    if (tokens_.peek().kind == Kind::kNumber) {
      const std::int32_t scale = wholeNumber(tokens_.next());
      type.scale = negative ? -scale : scale;
    }
  }
  std::size_t depth = 1;
  while (depth > 0) {
    if (endsUnit(tokens_.peek()) || tokens_.peek().isSymbol(";")) {
      fail(tokens_.peek(), "')' after the size of the type");
    }
    const SourceToken token = tokens_.next();
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
  }
}

std::int32_t SourceParser::wholeNumber(const SourceToken& token) {
  std::int64_t value = 0;
  for (char c : token.text) {
    if (c < '0' || c > '9') {
      fail(token, "a whole number");
    }
    value =
        std::min<std::int64_t>(value * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

// The keyword that begins a declaration of a package, when `name` is one
// letter away from it (a letter left out, added, changed or two swapped).
std::optional<std::string_view> SourceParser::nearKeyword(const std::u16string& name) {
  static constexpr std::array<std::string_view, 7> kKeywords = {
      "PROCEDURE", "FUNCTION", "TYPE", "SUBTYPE", "CURSOR", "PRAGMA", "CONSTANT"};
  for (std::string_view keyword : kKeywords) {
    const std::u16string word(keyword.begin(), keyword.end());
    std::size_t front = 0;
    while (front < name.size() && front < word.size() && name[front] == word[front]) {
      ++front;
    }
    std::size_t back = 0;
    while (back < name.size() - front && back < word.size() - front &&
           name[name.size() - 1 - back] == word[word.size() - 1 - back]) {
      ++back;
    }
    const std::size_t nameRest = name.size() - front - back;
    const std::size_t wordRest = word.size() - front - back;
    const bool swapped = nameRest == 2 && wordRest == 2 && name[front] == word[front + 1] &&
                         name[front + 1] == word[front];
    if (name != word && (nameRest + wordRest == 1 || (nameRest == 1 && wordRest == 1) || swapped)) {
      return keyword;
    }
  }
  return std::nullopt;
}

// ---- names and small pieces ----------------------------------------------------

// CREATE, a reserved word, names nothing: where it stands, the unit before
// it has ended too early.
bool SourceParser::isName(const SourceToken& token) const {
  return (token.kind == Kind::kWord && !token.is("CREATE")) || token.kind == Kind::kQuotedName;
}

std::u16string SourceParser::nameOf(const SourceToken& token) {
  if (token.kind == Kind::kWord && isAscii(token.text)) {
    return asciiUpper(token.text);
  }
  std::optional<std::u16string> name = utf8ToUtf16(token.text);
  if (!name) {
    fail(token, "a name in UTF-8 (this one holds bytes that are not)");
  }
  return token.kind == Kind::kWord ? upperCase(*name) : std::move(*name);
}

std::u16string SourceParser::parseName(std::string_view what) {
  const SourceToken& token = tokens_.peek();
  if (!isName(token)) {
    fail(token, std::string(what));
  }
  return nameOf(tokens_.next());
}

// [schema.]name: the name without its schema, which is noted as one.
std::u16string SourceParser::parseObjectName() {
  skipSubstitutedSchema();
  std::u16string name = parseName("a name");
  while (takeSymbol(".")) {
    tree_.schemas.insert(std::move(name));
    name = parseName("a name after '.'");
  }
  return name;
}

// The script tool's substitution variable for a schema, "&owner.." or
// "&&owner..": the schema the name is in, which names do not depend on.
void SourceParser::skipSubstitutedSchema() {
  while (tokens_.peek().isSymbol("&")) {
    tokens_.next();
    takeSymbol("&");
    parseName("the name of a substitution variable");
    expectSymbol("..", "after the substitution variable of a schema");
  }
}

bool SourceParser::takeWord(std::string_view keyword) {
  if (!tokens_.peek().is(keyword)) {
    return false;
  }
  tokens_.next();
  return true;
}

bool SourceParser::takeSymbol(std::string_view symbol) {
  if (!tokens_.peek().isSymbol(symbol)) {
    return false;
  }
  tokens_.next();
  return true;
}

void SourceParser::expectWord(std::string_view keyword, std::string_view context) {
  if (!takeWord(keyword)) {
    fail(tokens_.peek(), std::string(keyword) + " " + std::string(context));
  }
}

void SourceParser::expectSymbol(std::string_view symbol, std::string_view context) {
  if (!takeSymbol(symbol)) {
    fail(tokens_.peek(), "'" + std::string(symbol) + "' " + std::string(context));
  }
}

void SourceParser::skipPast(std::string_view symbol) {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || (symbol != ";" && token.isSymbol(";"))) {
      fail(token, "'" + std::string(symbol) + "'");
    }
    const SourceToken taken = tokens_.next();
    if (depth == 0 && taken.isSymbol(symbol)) {
      return;
    }
    if (taken.isSymbol("(")) {
      ++depth;
    } else if (taken.isSymbol(")") && depth > 0) {
      --depth;
    }
  }
}

// The tokens up to `symbol` outside parentheses, which is taken too.
std::vector<SourceToken> SourceParser::takeUpTo(std::string_view symbol) {
  std::vector<SourceToken> taken;
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token)) {
      fail(token, "'" + std::string(symbol) + "'");
    }
    SourceToken next = tokens_.next();
    if (depth == 0 && next.isSymbol(symbol)) {
      return taken;
    }
    if (next.isSymbol("(")) {
      ++depth;
    } else if (next.isSymbol(")") && depth > 0) {
      --depth;
    }
    taken.push_back(next);
  }
}

// Up to the next ',' or ')' of the list it stands in, which it leaves.
void SourceParser::skipItem() {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || (depth == 0 && token.isSymbol(";"))) {
      fail(token, "',' or ')'");
    }
    if (depth == 0 && (token.isSymbol(",") || token.isSymbol(")"))) {
      return;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
    tokens_.next();
  }
}

// A parenthesized group, taken whole.
void SourceParser::skipParenthesized() {
  tokens_.next();  // (
  std::size_t depth = 1;
  while (depth > 0) {
    // No clause in parentheses holds a ';': one ends the declaration.
    if (endsUnit(tokens_.peek()) || tokens_.peek().isSymbol(";")) {
      fail(tokens_.peek(), "')'");
    }
    const SourceToken token = tokens_.next();
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
  }
}

// A default value: up to the ',' or ')' or ';' that follows it outside
// parentheses, which it leaves.
void SourceParser::skipExpression() {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token)) {
      fail(token, "',' or ')' after a default value");
    }
    if (depth == 0 && (token.isSymbol(",") || token.isSymbol(")") || token.isSymbol(";"))) {
      return;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
    tokens_.next();
  }
}

bool SourceParser::takeNotNull() {
  if (!takeWord("NOT")) {
    return false;
  }
  expectWord("NULL", "after NOT");
  return true;
}

bool SourceParser::takeVarray() {
  if (takeWord("VARRAY")) {
    return true;
  }
  if (!takeWord("VARYING")) {
    return false;
  }
  expectWord("ARRAY", "after VARYING");
  return true;
}

void SourceParser::declareInPackage(Package& package, const std::u16string& name,
                                    const SourcePlace& place) {
  const SourcePlace* earlier = nullptr;
  if (auto type = package.types.find(name); type != package.types.end()) {
    earlier = &type->second.place;
  } else if (auto variable = package.variables.find(name); variable != package.variables.end()) {
    earlier = &variable->second.place;
  } else if (auto cursor = package.cursors.find(name); cursor != package.cursors.end()) {
    earlier = &cursor->second.place;
  }
  if (earlier != nullptr) {
    failedAtUnitEnd_ = false;
    throw SourceError(tree_.placeText(place) + ": " + utf16ToUtf8(name) +
                      " is already declared in package " + utf16ToUtf8(package.name) + " at " +
                      tree_.placeText(*earlier));
  }
}

// After an item of a parenthesized list: true at its ')', false at the ','
// before the next item.
bool SourceParser::takeEndOfList(std::string_view where, const std::u16string& name) {
  if (takeSymbol(")")) {
    return true;
  }
  if (!takeSymbol(",")) {
    fail(tokens_.peek(), "',' or ')' " + std::string(where) + " " + utf16ToUtf8(name));
  }
  return false;
}

// [{:= | DEFAULT} expression] after a parameter or a field.
void SourceParser::skipDefaultValue() {
  if (takeSymbol(":=") || takeWord("DEFAULT")) {
    skipExpression();
  }
}

SourcePlace SourceParser::placeOf(const SourceToken& token) const {
  return SourcePlace{file_, token.line, token.column};
}

void SourceParser::claimRemarks() {
  failedAtUnitEnd_ = true;  // the unit has been read to its end
  std::vector<SourceRemark> claimed = tokens_.claimRemarks();
  const SourceRemark* firstError = nullptr;
  for (const SourceRemark& remark : claimed) {
    if (remark.isError &&
        (firstError == nullptr || remark.line < firstError->line ||
         (remark.line == firstError->line && remark.column < firstError->column))) {
      firstError = &remark;
    }
  }
  if (firstError != nullptr) {
    throwRemark(*firstError);
  }
  for (SourceRemark& remark : claimed) {
    tree_.warnings.push_back({SourcePlace{file_, remark.line, remark.column},
                              std::move(remark.text), std::move(remark.awaitedPackage)});
  }
}

void SourceParser::throwRemark(const SourceRemark& remark) const {
  throw SourceError(tree_.placeText(SourcePlace{file_, remark.line, remark.column}) + ": " +
                    remark.text);
}

void SourceParser::fail(const SourceToken& at, const std::string& expected) {
  // A ";" already taken ends the unit, but among a package's declarations.
  const bool taken = &at != &tokens_.peek();
  failedAtUnitEnd_ = endsUnit(at) || (taken && at.isSymbol(";") && !unit_.inPackageBody);
  // What conditional compilation refused, or a variable that nothing
  // defines, comes before what follows from it.
  if (const SourceRemark* error = tokens_.firstErrorUpTo(at)) {
    throwRemark(*error);
  }
  throw SourceError(tree_.placeText(placeOf(at)) + ": expected " + expected + ", found " +
                    at.describe());
}

}  // namespace codewiz
