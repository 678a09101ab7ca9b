/*
 * Works out which columns a table or view offers and the written type behind them, so that
 * `view.column%TYPE` can be resolved. Lists are built on first demand and kept in columns_, and a
 * view's list is derived from that of the table or view it selects from, so sources are read
 * first. A column that cannot be told is no error at that point: the reason is kept as text,
 * passes up through the views above, and is thrown only when viewColumnType asks for that column.
 * A chain of views that loops throws at once.
 */
#include "source/NameResolver.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/Text.h"
#include "source/ResolverMessages.h"

namespace codewiz::source {

// With duplicate names the first in list order wins. The pointer leads into `columns`, so it holds
// only while that vector is unchanged.
const SourceColumn* SourceColumns::find(const std::u16string& name) const {
  auto found = std::find_if(columns.begin(), columns.end(),
                            [&](const SourceColumn& column) { return column.name == name; });
  return found == columns.end() ? nullptr : &*found;
}

// A table goes before a view of the same name, as in the chain walk of columnsOf; the two must
// agree. Null means that the name is neither.
const SourceColumns* NameResolver::findColumns(const std::vector<std::u16string>& name) const {
  if (const Table* table = findTable(name)) {
    return &columnsOf(*table);
  }
  if (const View* view = findView(name)) {
    return &columnsOf(*view);
  }
  return nullptr;
}

// The list is filled only when try_emplace adds the entry; later calls return it as it is. Its
// type pointers lead into the table's own fields, so the table must stay in place as long as
// columns_ is used.
const SourceColumns& NameResolver::columnsOf(const Table& table) const {
  auto [found, added] = columns_.try_emplace(&table);
  if (added) {
    for (const Field& column : table.columns) {
      found->second.columns.push_back({column.name, &column.type, {}, table.place});
    }
  }
  return found->second;
}

// A view reads one table or view, which may be a view again: the chain is
// read from its far end, without recursion however long it is.
const SourceColumns& NameResolver::columnsOf(const View& view) const {
  std::vector<const View*> chain;
  std::unordered_set<const View*> onChain;
  // The walk ends at a table, at a name that is no view, at an empty source, or at a view whose
  // columns are already kept. If `view` itself is kept, the chain stays empty and the lookup at
  // the end answers.
  for (const View* at = &view; at != nullptr && !columns_.contains(at);) {
    if (!onChain.insert(at).second) {
      std::string cycle;
      // Only the loop is named, not the way into it: with A over B, B over C and C over B, the
      // chain is A, B, C and the message says "B -> C -> B".
      for (auto from = std::find(chain.begin(), chain.end(), at); from != chain.end(); ++from) {
        cycle += utf16ToUtf8((*from)->name) + " -> ";
      }
      throw UnresolvedType(Status::kOutOfStackSpace, at->place,
                           "view " + utf16ToUtf8(at->name) + " selects from itself: " + cycle +
                               utf16ToUtf8(at->name));
    }
    chain.push_back(at);
    const std::vector<std::u16string>& from = at->query.from;
    at = from.empty() || findTable(from) != nullptr ? nullptr : findView(from);
  }
  // Far end first: for V1 over V2 over a table, V2 is stored before V1 is read, so the findColumns
  // call in readColumns finds it kept and starts no walk of its own.
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    columns_.emplace(*at, readColumns(**at));
  }
  return columns_.at(&view);
}

namespace {

std::string dotted(const std::vector<std::u16string>& name) {
  std::u16string text;
  for (const std::u16string& part : name) {
    text += (text.empty() ? u"" : u".") + part;
  }
  return utf16ToUtf8(text);
}

}  // namespace

// The columns that a view's query selects, under the names of the view's own
// list when it has one; the query's table or view has been read already.
SourceColumns NameResolver::readColumns(const View& view) const {
  const Query& query = view.query;
  const SourceColumns* source = nullptr;
  std::string why;  // why no column of the query's source can be told
  if (!query.listRead) {
    why = "its query is no SELECT ... FROM that the reader follows";
  } else if (query.from.empty()) {
    why = "its query reads more than one table or view, or a subquery";
  } else if (std::optional<std::string> fault = qualifierFault(query.from, 1)) {
    why = "it selects from " + dotted(query.from) + ", and " + *fault;
  } else if (source = findColumns(query.from); source == nullptr) {
    why = "it selects from " + dotted(query.from) + ", which no input holds as a table or view";
  }
  SourceColumns read;
  for (const Query::Column& selected : query.columns) {
    if (selected.column == u"*") {
      // A star is expanded only from a complete list. Otherwise the number of columns is unknown,
      // so the whole result is marked with the reason, while columns selected by name are still
      // kept.
      if (source != nullptr && source->whyNotAllNamed.empty()) {
        read.columns.insert(read.columns.end(), source->columns.begin(), source->columns.end());
      } else {
        read.whyNotAllNamed = source != nullptr ? source->whyNotAllNamed : why;
      }
      continue;
    }
    SourceColumn column{selected.field, nullptr, {}, selected.place};
    if (selected.column.empty()) {
      column.unknownWhy = "it is an expression, not a plain column of a table or view";
    } else if (source == nullptr) {
      column.unknownWhy = why;
    } else if (const SourceColumn* found = source->find(selected.column)) {
      // Type, reason and place come from the source column and only the name is the view's, so a
      // message about a column renamed through several views still points to where it came from.
      column = {selected.field, found->type, found->unknownWhy, found->place};
    } else {
      column.unknownWhy = dotted(query.from) + " has no column " + utf16ToUtf8(selected.column);
    }
    read.columns.push_back(std::move(column));
  }
  if (!query.listRead) {
    read.whyNotAllNamed = why;
  }
  if (view.columnNames.empty()) {
    return read;
  }
  // The view's own names go to the selected columns by position, which is sound only when all are
  // known and the counts agree: (A, B) over X, Y gives A the type of X.
  if (read.whyNotAllNamed.empty() && read.columns.size() == view.columnNames.size()) {
    for (std::size_t i = 0; i < read.columns.size(); ++i) {
      read.columns[i].name = view.columnNames[i];
    }
    return read;
  }
  const std::string mismatch = !read.whyNotAllNamed.empty()
                                   ? read.whyNotAllNamed
                                   : "its list names " + std::to_string(view.columnNames.size()) +
                                         " columns, its query selects " +
                                         std::to_string(read.columns.size());
  // The names are certain even when their types are not, so they stay in the list without a type.
  // Three names over two selected columns give three entries that carry the mismatch, and asking
  // for one reports that instead of a missing column.
  SourceColumns named;
  for (const std::u16string& name : view.columnNames) {
    named.columns.push_back({name, nullptr, mismatch, view.place});
  }
  return named;
}

// The written type of the column that `view.column%TYPE` names.
const TypeExpr* NameResolver::viewColumnType(const TypeExpr& written, const View& view) const {
  const std::string text = utf16ToUtf8(written.text());
  const std::string column = utf16ToUtf8(written.name.back());
  const std::string viewName = utf16ToUtf8(view.name);
  const SourceColumns& columns = columnsOf(view);
  const SourceColumn* found = columns.find(written.name.back());
  // unresolved must not return here, since `found` is dereferenced right after.
  if (found == nullptr) {
    unresolved(written, text + ": view " + viewName +
                            (columns.whyNotAllNamed.empty()
                                 ? " has no column " + column
                                 : ": its columns cannot be told: " + columns.whyNotAllNamed));
  }
  if (found->type == nullptr) {
    throw UnresolvedType(Status::kInvalidArgument, found->place,
                         text + ": the type of column " + column + " of view " + viewName +
                             " cannot be told: " + found->unknownWhy);
  }
  return found->type;
}

}  // namespace codewiz::source
