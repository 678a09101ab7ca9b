/*
 * Decides whether a name can stand unquoted in Pelgra text and writes it bare or in double quotes
 * accordingly. The identifier and bind-name checks share one scan, isNameWhere, and differ only in
 * the extra condition they pass it. Package names are split at the first dot, and each part then
 * goes through the single-name functions.
 */
#include "model/PelgraNames.h"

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
    // Once false, the result stays false. The first character must be a letter, so "A_1" passes
    // while "_A" and "1A" fail.
    valid = valid && fits(c) && (first ? isLetter(c) : isNameCharacter(c));
    first = false;
  });
  return valid;
}

}  // namespace

std::u16string pelgraIdentifier(std::u16string_view name) {
  std::u16string identifier;
  appendPelgraIdentifier(identifier, name);
  return identifier;
}

void appendPelgraIdentifier(std::u16string& text, std::u16string_view name) {
  // Unquoted, the server reads a name in upper case.
  const bool plain =
      isNameWhere(name, [](char32_t c) { return !isLetter(c) || isUpperCaseLetter(c); });
  if (plain) {
    text.append(name);
    return;
  }
  text += u'"';
  for (const char16_t c : name) {
    text += c;
    if (c == u'"')
      text += u'"';
  }
  text += u'"';
}

std::u16string pelgraPackageReference(std::u16string_view name, bool holdsSchema) {
  std::u16string reference;
  // With a schema, SALES.Util Pkg becomes SALES."Util Pkg"; without one, the dot is part of a
  // single name and the whole is quoted.
  const std::size_t dot = holdsSchema ? name.find(u'.') : std::u16string_view::npos;
  if (dot == std::u16string_view::npos) {
    appendPelgraIdentifier(reference, name);
    return reference;
  }
  appendPelgraIdentifier(reference, name.substr(0, dot));
  reference += u'.';
  appendPelgraIdentifier(reference, name.substr(dot + 1));
  return reference;
}

bool isBarePackageName(std::u16string_view name) {
  const std::size_t dot = name.find(u'.');
  if (dot == std::u16string_view::npos)
    return isPelgraBindName(name);
  // "A.B.C" splits into "A" and "B.C", and the second fails because a dot is no name character.
  return isPelgraBindName(name.substr(0, dot)) && isPelgraBindName(name.substr(dot + 1));
}

bool isWritablePackageName(std::u16string_view name) {
  return name.find(u'"') == std::u16string_view::npos && !holdsControlCharacter(name);
}

bool isPelgraBindName(std::u16string_view name) {
  return isNameWhere(name, [](char32_t) { return true; });
}

}  // namespace codewiz
