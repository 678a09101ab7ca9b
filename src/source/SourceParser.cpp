#include "source/SourceParser.h"

#include <array>
#include <utility>

#include "source/ParserTokens.h"
#include "source/SourceError.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

// The script tool's own commands: a line each, no Pelgra.
constexpr std::array<std::string_view, 38> kToolCommands = {
    "PROMPT", "PRO",    "SET",    "SPOOL",    "WHENEVER", "EXEC",     "EXECUTE",    "DEFINE",
    "DEF",    "DEFI",   "DEFIN",  "UNDEFINE", "UNDEF",    "UNDEFI",   "UNDEFIN",    "COLUMN",
    "COL",    "SHOW",   "REM",    "REMARK",   "CONNECT",  "CONN",     "DISCONNECT", "EXIT",
    "QUIT",   "TTITLE", "BTITLE", "BREAK",    "COMPUTE",  "VARIABLE", "VAR",        "PRINT",
    "PAUSE",  "ACCEPT", "HOST",   "CLEAR",    "START",    "TIMING"};

// How many bytes stand before the text of a string literal: N, q and its
// delimiter, the quote.
std::size_t literalTextOffset(std::string_view literal) {
  const std::size_t quoteAt = literal.front() == 'N' || literal.front() == 'n' ? 1 : 0;
  return quoteAt + (literal[quoteAt] == 'q' || literal[quoteAt] == 'Q' ? 3 : 1);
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
  // Each unit is consumed with its end by parseUnit(), so the next token here begins a new unit.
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

std::u16string SourceParser::parseUnitName(SourcePlace& place) {
  place = placeOf(tokens_.peek());
  unit_.name = parseObjectName();
  unitTextBegin_ = tokens_.scriptBeginOf(tokens_.peek().text.data());
  return unit_.name;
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

// `EXECUTE IMMEDIATE 'statement';` in an anonymous block, as installers that
// may run twice create their tables and types: a CREATE TABLE or CREATE TYPE
// is read as if it stood in the script, its places in the literal. A doubled
// quote is one character of the statement, so a place after one on the same
// line is a column short.
void SourceParser::readDynamicStatement(const SourceToken& literal) {
  const std::string statement = stringLiteralContent(literal.text);
  if (!createsTableOrType(statement)) {
    return;
  }
  SourceParser(tree_, file_, statement, names_, literal.line,
               literal.column + literalTextOffset(literal.text))
      .parse();
}

// ---- what conditional compilation remarked, and faults ------------------------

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
    tree_.warnings.push_back({sourcePlace(file_, remark.line, remark.column),
                              std::move(remark.text), std::move(remark.awaitedPackage)});
  }
}

void SourceParser::throwRemark(const SourceRemark& remark) const {
  throw SourceError(tree_.placeText(sourcePlace(file_, remark.line, remark.column)) + ": " +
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

}  // namespace codewiz::source
