#pragma once

// Descriptions of the source reader as text that a test can pin.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "TestSupport.h"
#include "metadata/Metadata.h"

namespace codewiz::test {

// "PROCEDURE NAME" or "FUNCTION NAME" for each subprogram, and below it one
// line per entry, "NAME DATATYPE [TYPENAME(TYPECODE [COLLECTIONCODE])] MODE
// SIZE PRECISION SCALE", the entries below an entry indented by two blanks;
// a subprogram whose arguments cannot be described shows why.
std::string outline(Database& database, const std::u16string& package);

// The outline of a package of one script, read as "test.sql".
std::string outlineOf(std::string_view source, const std::u16string& package = u"PKG");

}  // namespace codewiz::test
