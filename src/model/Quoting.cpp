/*
 * Writes text as quoted literals and checks names for use in generated code. Visual Basic strings
 * and quoted Pelgra identifiers go through the same quote-doubling writer, while the name checks
 * scan code points with a condition supplied by the caller.
 */
#include "model/Quoting.h"

#include <algorithm>

#include "common/Text.h"

namespace codewiz {

namespace {

bool isAsciiDigit(char32_t c) {
  return c >= u'0' && c <= u'9';
}

bool isNameCharacter(char32_t c) {
  return isLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'$' || c == u'#';
}

bool isUpperCaseLetter(char32_t c) {
  return isLetter(c) && upperCaseCodePoint(c) == c;
}

// A name that begins with a letter and holds only name characters, each one
// `fits` besides.
template <typename Fits>
bool isNameWhere(std::u16string_view name, Fits&& fits) {
  bool first = true;
  bool valid = !name.empty();
  forEachCodePoint(name, [&](char32_t c) {
    valid = valid && fits(c) && (first ? isLetter(c) : isNameCharacter(c));
    first = false;
  });
  return valid;
}

}  // namespace

std::u16string visualBasicString(std::u16string_view text) {
  std::u16string literal;
  // Reserving the exact length lets the append run without growing the string again.
  literal.reserve(visualBasicStringLength(text));
  appendVisualBasicString(literal, text);
  return literal;
}

std::size_t visualBasicStringLength(std::u16string_view text) {
  // Two for the enclosing quotes and one more for each quote inside: a"b has 3 units and needs 6,
  // as "a""b".
  return text.size() + 2 + static_cast<std::size_t>(std::count(text.begin(), text.end(), u'"'));
}

// The content must not be a view into the text itself, since appending may move the buffer.
void appendVisualBasicString(std::u16string& text, std::u16string_view content) {
  text += u'"';
  // Between the quotes that it doubles, the content is copied as it stands.
  for (std::size_t quote = content.find(u'"'); quote != std::u16string_view::npos;
       quote = content.find(u'"')) {
    // Copies up to and including the quote, then adds its double. For a"b the first round writes
    // a"" and leaves b for the final append.
    text.append(content.data(), quote + 1);
    text += u'"';
    content.remove_prefix(quote + 1);
  }
  text.append(content.data(), content.size());
  text += u'"';
}

std::u16string pelgraIdentifier(std::u16string_view name) {
  std::u16string identifier;
  appendPelgraIdentifier(identifier, name);
  return identifier;
}

void appendPelgraIdentifier(std::u16string& text, std::u16string_view name) {
  // Unquoted, the server reads a name in upper case.
  const bool plain =
      isNameWhere(name, [](char32_t c) { return !isLetter(c) || isUpperCaseLetter(c); });
  // Quoted identifiers double their inner quotes just as Visual Basic strings do, so one writer
  // serves both.
  if (plain)
    text.append(name);
  else
    appendVisualBasicString(text, name);
}

bool isPelgraBindName(std::u16string_view name) {
  return isNameWhere(name, [](char32_t) { return true; });
}

bool isPelgraPackageName(std::u16string_view name) {
  const std::size_t dot = name.find(u'.');
  if (dot == std::u16string_view::npos) {
    bool valid = true;
    forEachCodePoint(name, [&valid](char32_t c) { valid = valid && isNameCharacter(c); });
    return valid;
  }
  const std::u16string_view schema = name.substr(0, dot);
  const std::u16string_view object = name.substr(dot + 1);
  // The schema ends before the first dot and the object is refused if it holds another, so neither
  // recursive call can split again.
  return !schema.empty() && !object.empty() && isPelgraPackageName(schema) &&
         object.find(u'.') == std::u16string_view::npos && isPelgraPackageName(object);
}

}  // namespace codewiz
