#include "describefile/FastFileReader.h"

#if CODEWIZ_HAVE_SIMDJSON

#include <simdjson.h>

#include <cstring>
#include <memory>

#include "common/Text.h"
#include "describefile/FastSharedOut.h"
#include "describefile/FastTopLevel.h"
#include "describefile/FastValueReader.h"

namespace codewiz::describe_file {

static_assert(FastFileReader::kPadding >= simdjson::SIMDJSON_PADDING);

namespace fast {

namespace {

// A describe file's text read whole: its top level walked here, each stored
// object's description read by the value reader, and a large file's
// descriptions shared out among the threads.
class DocumentReader {
 public:
  DocumentReader(StorePart& part, OpenLists& lists, std::string_view text, std::size_t skipped)
      : part_(part), text_(text), skipped_(skipped), values_(part, lists, text) {}

  void read(ondemand::parser& parser) {
    TopLevel top(text_, skipped_);
    top.expect('{');
    if (values_.unquoted(parser, top.quoted()) != "objects") {
      doubt();
    }
    top.expect(':');
    top.expect('{');
    if (!top.take('}')) {
      if (!SharedOutReading(part_, text_).read(top)) {
        do {
          readStoredObject(parser, top);
        } while (top.take(','));
      }
      top.expect('}');
    }
    // Past the top-level object there are only blanks.
    top.expect('}');
    if (!top.atEnd()) {
      doubt();
    }
  }

 private:
  // What reading a stored object added to the part since `since`, its
  // description at [begin, end) and what follows up to the next key, is
  // dropped for where that text stands, unless the description is large or
  // makes up most of its file (a package, its subprograms nested in it or
  // a list of refs to them): reading it again would cost a second parse of
  // it on one thread, and hold as much while it is read.
  void deferUnlessLarge(FileObject& stored, const StorePart::Mark& since, const char* begin,
                        SourcePlace beginAt, const char* end) {
    const std::string_view description(begin, static_cast<std::size_t>(end - begin));
    if (isDeferred(description, text_.size())) {
      part_.defer(stored, since, offsetOf(begin), description, beginAt);
    }
  }

  std::size_t offsetOf(const char* at) const { return static_cast<std::size_t>(at - text_.data()); }

  void readStoredObject(ondemand::parser& parser, TopLevel& top) {
    const std::string_view key = top.quoted();
    FileObject* object = part_.newStoredObject(
        ValueReader::wellFormed(values_.unquoted(parser, key)), values_.placeAt(key.data()));
    if (object == nullptr) {
      doubt();
    }
    top.expect(':');
    const StorePart::Mark since = part_.mark();
    const std::string_view description = top.braces();
    const SourcePlace beginAt = values_.placeAt(description.data());
    values_.readPiece(parser, description, *object);
    if (part_.defers()) {
      deferUnlessLarge(*object, since, description.data(), beginAt,
                       description.data() + description.size());
    }
  }

  StorePart& part_;
  std::string_view text_;
  std::size_t skipped_;
  ValueReader values_;
};

}  // namespace

}  // namespace fast

struct FastFileReader::Parser {
  fast::ondemand::parser parser;
  fast::OpenLists lists;
};

FastFileReader::FastFileReader() : parser_(std::make_unique<Parser>()) {}

bool FastFileReader::readDescription(StorePart& part, FileObject& description,
                                     std::string_view text, SourcePlace at) {
  try {
    fast::ValueReader(part, parser_->lists, text, at).readOne(parser_->parser, description);
    return true;
  } catch (const fast::Doubt&) {
  } catch (const simdjson::simdjson_error&) {
  }
  return false;
}

FastFileReader::~FastFileReader() = default;

bool FastFileReader::read(StorePart& part, std::string_view text) {
  // NUL bytes, which JSON text cannot hold, are for the exact reader to place.
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    return false;
  }
  const std::size_t skipped = text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  try {
    fast::DocumentReader(part, parser_->lists, text, skipped).read(parser_->parser);
    return true;
  } catch (const fast::Doubt&) {
  } catch (const simdjson::simdjson_error&) {
  }
  return false;
}

}  // namespace codewiz::describe_file

#else

namespace codewiz::describe_file {

struct FastFileReader::Parser {};

FastFileReader::FastFileReader() = default;

FastFileReader::~FastFileReader() = default;

bool FastFileReader::read(StorePart&, std::string_view) {
  return false;
}

bool FastFileReader::readDescription(StorePart&, FileObject&, std::string_view, SourcePlace) {
  return false;
}

}  // namespace codewiz::describe_file

#endif
