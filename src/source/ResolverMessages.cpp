/*
 * Builds the wording for names that do not resolve: near names the user may have meant, and CREATE
 * statements for a stub script. The stub functions return text that begins with "; ", ready to
 * follow a reason, and write names through scriptName.
 */
#include "source/ResolverMessages.h"

#include <algorithm>

#include "common/NearestNames.h"
#include "common/Text.h"

namespace codewiz::source {

[[noreturn]] void unresolved(const TypeExpr& type, std::string why) {
  throw UnresolvedType(Status::kInvalidArgument, type.place, std::move(why));
}

std::string meantNames(std::u16string_view name,
                       const std::vector<std::u16string_view>& candidates) {
  constexpr std::size_t kMostEdits = 2;
  constexpr std::size_t kMostListed = 3;
  std::size_t nearest = kMostEdits + 1;
  std::vector<std::u16string_view> meant;
  for (std::u16string_view candidate : candidates) {
    // The allowed distance grows with the name: for five letters one edit passes, as 3 <= 5, and
    // two do not, as 6 > 5.
    const std::size_t distance = nameDistance(name, candidate);
    // An edit in every third letter makes another name, not a misspelt one.
    if (distance * 3 > name.size() || distance > nearest) {
      continue;
    }
    // A closer candidate drops those gathered so far; equally near ones join in the order given,
    // without repeats, up to three.
    if (distance < nearest) {
      nearest = distance;
      meant.clear();
    }
    if (meant.size() < kMostListed &&
        std::find(meant.begin(), meant.end(), candidate) == meant.end()) {
      meant.push_back(candidate);
    }
  }
  if (meant.empty()) {
    return "";
  }
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < meant.size(); ++i) {
    // Two names read "A or B", three read "A, B or C".
    text += i == 0 ? "" : i + 1 == meant.size() ? " or " : ", ";
    text += utf16ToUtf8(meant[i]);
  }
  return text + "?)";
}

std::string scriptName(const std::vector<std::u16string>& parts) {
  std::string text;
  for (const std::u16string& part : parts) {
    // An empty part, a lower-case letter or a leading digit calls for quotes: the parts HR and
    // my_t give HR."my_t".
    const bool plain = !part.empty() && part[0] >= u'A' && part[0] <= u'Z' &&
                       std::all_of(part.begin(), part.end(), [](char16_t c) {
                         return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                                c == u'$' || c == u'#';
                       });
    text +=
        (text.empty() ? "" : ".") + (plain ? utf16ToUtf8(part) : "\"" + utf16ToUtf8(part) + "\"");
  }
  return text;
}

std::string typeStub(const std::vector<std::u16string>& name) {
  return "; if the database supplies it, a stub script can declare it: CREATE TYPE " +
         scriptName(name) + " AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element)";
}

// The name must have at least two parts, as name[0] and name[1] are read unchecked.
std::string packageOrTypeStub(const std::vector<std::u16string>& name) {
  return "; if the database supplies it, a stub script can declare it: CREATE PACKAGE " +
         scriptName({name[0]}) + " AS TYPE " + scriptName({name[1]}) +
         " IS ...; END; for a package's type, CREATE TYPE " + scriptName(name) +
         " AS OBJECT (stub NUMBER); for a schema's";
}

std::string tableStub(const std::vector<std::u16string>& table, const std::string& columns) {
  return "; if the database supplies it, a stub script can declare it: CREATE TABLE " +
         scriptName(table) + " (" + columns + ");";
}

}  // namespace codewiz::source
