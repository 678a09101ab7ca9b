#include "source/SourceParser.h"

#include <array>
#include <utility>

#include "source/ParserTokens.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

// What may follow the table of a simple query.
constexpr std::array<std::string_view, 9> kAfterQueryTable = {
    "WHERE", "ORDER", "GROUP", "HAVING", "FOR", "FETCH", "CONNECT", "START", "WITH"};

}  // namespace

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

}  // namespace codewiz::source
