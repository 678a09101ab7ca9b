#pragma once

#include <string>
#include <string_view>

namespace codewiz {

// How names from the database stand in Pelgra text, such as the anonymous
// block of a wrapper, and which names it can take at all.

// The name as the Pelgra text calls it: as it is when it is a plain identifier
// (an upper-case letter, then upper-case letters, digits, "_", "$" and "#"),
// otherwise as a quoted identifier, "Mixed Case", each double quote doubled.
std::u16string pelgraIdentifier(std::u16string_view name);
// The same appended to `text`.
void appendPelgraIdentifier(std::u16string& text, std::u16string_view name);

// A package as the Pelgra text calls it: with `holdsSchema`, a schema and a
// name, split at the first ".", each part as pelgraIdentifier writes it;
// otherwise the one name so.
std::u16string pelgraPackageReference(std::u16string_view name, bool holdsSchema);

// Whether a package name can stand bare, read in upper case as the database
// reads a name that is not quoted: an identifier (letters, digits, "_", "$"
// and "#", beginning with a letter), or two joined by one ".".
bool isBarePackageName(std::u16string_view name);

// Whether the generated code can carry the package's name at all: no double
// quote, which no quoted name can hold, and no control character.
bool isWritablePackageName(std::u16string_view name);

// Whether the name can stand after ":" as a bind name: letters, digits, "_",
// "$" and "#", beginning with a letter, in any letter case.
bool isPelgraBindName(std::u16string_view name);

}  // namespace codewiz
