#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "describefile/DescribeFileStore.h"
#include "describefile/FastTopLevel.h"

namespace codewiz::describe_file::fast {

namespace ondemand = simdjson::ondemand;

// Attribute names seen in one object form of "attributes", which must
// differ; kept from one object to the next, as the lists are.
struct UniqueNames {
  void clear() {
    names.clear();
    large.clear();
    lowBits = 0;
  }

  std::vector<NameId> names;
  std::uint64_t lowBits = 0;  // of the names in `names`
  std::unordered_set<NameId> large;
};

// The attributes of the open descriptions, innermost last, kept from one
// reading to the next: the many descriptions read one at a time would
// otherwise make them anew each time. Deques, so that they never move.
struct OpenLists {
  std::deque<std::vector<FileAttribute>> attributes;
  std::deque<UniqueNames> uniqueNames;
};

// Reads descriptions in braces, pieces of a describe file's text each parsed
// on its own, into objects of a part: their types, attributes and values,
// the descriptions inside them and their refs. Whatever is not plainly of
// the form is a doubt.
class ValueReader {
 public:
  // A text that begins at `start` of its file.
  ValueReader(StorePart& part, OpenLists& lists, std::string_view text, SourcePlace start = {})
      : part_(part), text_(text), lines_(text, start), lists_(lists) {}

  // One description in braces, `piece` of the text, parsed on its own.
  void readPiece(ondemand::parser& parser, std::string_view piece, FileObject& description);
  // The text of one stored object's description, which is the whole text.
  void readOne(ondemand::parser& parser, FileObject& description) {
    readPiece(parser, text_, description);
  }

  // The text of a string found by TopLevel, unescaped by the parser if it
  // holds an escape. Valid until the parser parses again.
  std::string_view unquoted(ondemand::parser& parser, std::string_view quoted);
  // Names of stored objects are looked up as they are.
  static std::string_view wellFormed(std::string_view utf8);

  SourcePlace placeAt(const char* at) {
    return lines_.placeAt(part_.source(), static_cast<std::size_t>(at - text_.data()));
  }

 private:
  StorePart& part_;
  std::string_view text_;
  Lines lines_;
  OpenLists& lists_;
};

}  // namespace codewiz::describe_file::fast
