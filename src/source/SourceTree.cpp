/*
 * Answers questions about a tree that was already read, without changing it: how a type is
 * written, whether a query is plain, and where something stands.
 */
#include "source/SourceTree.h"

#include <algorithm>

namespace codewiz::source {

// size and scale are not written, so VARCHAR2(30) comes back as VARCHAR2. isRef wins over a
// REFERENCES attribute.
std::u16string TypeExpr::text() const {
  std::u16string written = isRef                                 ? u"REF "
                           : attribute == Attribute::kPrimaryKey ? u"REFERENCES "
                                                                 : u"";
  for (std::size_t i = 0; i < name.size(); ++i) {
    written += (i == 0 ? u"" : u".") + name[i];
  }
  if (attribute == Attribute::kType) {
    written += u"%TYPE";
  } else if (attribute == Attribute::kRowType) {
    written += u"%ROWTYPE";
  }
  return written;
}

bool Query::isPlain() const {
  // A "*" passes as plain here, since only an expression has an empty column.
  return listRead && !from.empty() && !columns.empty() &&
         std::none_of(columns.begin(), columns.end(),
                      [](const Column& column) { return column.column.empty(); });
}

std::string SourceTree::placeText(const SourcePlace& place) const {
  // place.file has to be a valid index into fileNames.
  return fileNames[place.file] + ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column);
}

std::optional<SourcePlace> SourceTree::definedAt(const std::u16string& name) const {
  if (auto package = packages.find(name); package != packages.end()) {
    return package->second.place;
  }
  if (auto type = types.find(name); type != types.end()) {
    return type->second.place;
  }
  if (auto table = tables.find(name); table != tables.end()) {
    return table->second.place;
  }
  if (auto view = views.find(name); view != views.end()) {
    return view->second.place;
  }
  return std::nullopt;
}

}  // namespace codewiz::source
