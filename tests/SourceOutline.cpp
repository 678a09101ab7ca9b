/*
 * Writes the description of a package as text, top down: the subprograms in their order, and for
 * each one its argument list, where an entry's line is followed at once by the lines of the
 * entries nested in it, two blanks deeper. The recursion ends at an empty list. All parts append
 * to one string that the outermost call owns. A Failure thrown for one subprogram's arguments is
 * written as text, and the walk goes on to the next.
 */
#include "SourceOutline.h"

#include "TestSupport.h"
#include "common/Status.h"
#include "common/Text.h"
#include "source/SourceDatabase.h"

namespace codewiz::test {

using namespace codewiz::source;

namespace {

std::string text(const Variant& value) {
  return utf8(toText(value));
}

std::string entryLine(MetadataObject& entry) {
  std::string line = text(readAttribute(entry, u"name"));
  line += " " + text(readAttribute(entry, u"DataType"));
  const std::int32_t dataType = toInt32(readAttribute(entry, u"DataType"));
  // In the pinned outlines an object type shows as "108 POINT_T(108)", a collection as "108
  // TAGS_T(122 248)" and a REF, which gets no codes in parentheses, as "110 POINT_T".
  if (dataType == 108 || dataType == 110) {
    line += " " + text(readAttribute(entry, u"TypeName"));
  }
  if (dataType == 108) {
    auto named = toMetadataObject(readAttribute(entry, u"RefTDO"));
    line += "(" + text(readAttribute(*named, u"TypeCode"));
    if (toInt32(readAttribute(*named, u"TypeCode")) != 108) {
      line += " " + text(readAttribute(*named, u"CollectionTypeCode"));
    }
    line += ")";
  }
  line += " " + text(readAttribute(entry, u"IO mode"));
  for (const char16_t* number : {u"DataSize", u"Precision", u"Scale"}) {
    line += " " + text(readAttribute(entry, number));
  }
  return line;
}

void outlineEntries(MetadataObject& list, const std::string& indent, std::string& into) {
  for (std::int32_t i = 0; i < list.count(); ++i) {
    auto entry = toMetadataObject(list.attribute(i)->defaultValue());
    into += indent + entryLine(*entry) + "\n";
    outlineEntries(*toMetadataObject(readAttribute(*entry, u"Next-Level-Arguments")), indent + "  ",
                   into);
  }
}

}  // namespace

std::string outline(Database& database, const std::u16string& package) {
  std::u16string name = package;
  auto description = database.describe(name);
  auto subprograms = toMetadataObject(readAttribute(*description, u"Subprograms"));
  std::string into;
  for (std::int32_t i = 0; i < subprograms->count(); ++i) {
    auto entry = subprograms->attribute(i);
    auto subprogram = toMetadataObject(entry->defaultValue());
    into += (subprogram->type() == 12 ? "PROCEDURE " : "FUNCTION ") + utf8(entry->name());
    try {
      // Read before the line break is added, so that a reason thrown here lands on the line of the
      // subprogram's name.
      auto arguments = toMetadataObject(readAttribute(*subprogram, u"Arguments"));
      into += "\n";
      outlineEntries(*arguments, "  ", into);
    } catch (const Failure& failure) {
      into += ": " + failure.detail() + "\n";
    }
  }
  return into;
}

std::string outlineOf(std::string_view source, const std::u16string& package) {
  return outline(*SourceDatabase::parse(source, "test.sql"), package);
}

}  // namespace codewiz::test
