#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "describefile/DescribeFileStore.h"
#include "describefile/FastTopLevel.h"

namespace codewiz::describe_file {

// Reads describe files with simdjson's On Demand parser, many times faster
// than the exact reader, for the files that are well-formed and follow the
// describe-file form. At the first doubt (a fault of the text, something
// outside the form, a number or a depth beyond what it reads) it gives up, and
// the exact reader reads the file again to find and report what is wrong.
// Without simdjson (the Windows builds) it always gives up.
class FastFileReader {
 public:
  // Bytes that must follow the text in memory, readable.
  static constexpr std::size_t kPadding = fast::kTextPadding;

  FastFileReader();
  ~FastFileReader();
  FastFileReader(const FastFileReader&) = delete;
  FastFileReader& operator=(const FastFileReader&) = delete;

  // Reads `text`, followed in memory by kPadding bytes, into the file's part
  // of the store. False when it gave up, with the part partly filled: the
  // exact reader then reads the file into a new part.
  // A part that defers its stored objects (StorePart::defers()) keeps of
  // each, unless it is large, only where it stands.
  bool read(StorePart& part, std::string_view text);
  // Reads one stored object's description again, `text` (followed by
  // kPadding bytes) beginning with its opening brace, which is at `at` in its
  // file, into `description`, an object of `part`. False when the text is not
  // one well-formed description.
  bool readDescription(StorePart& part, FileObject& description, std::string_view text,
                       SourcePlace at);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace codewiz::describe_file
