#include "describefile/FastFileReader.h"

#if CODEWIZ_HAVE_SIMDJSON

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/Parallel.h"

namespace codewiz::describe_file {

static_assert(FastFileReader::kPadding >= simdjson::SIMDJSON_PADDING);

namespace ondemand = simdjson::ondemand;

namespace {

// Thrown to give up on the file.
struct Doubt {};

[[noreturn]] void doubt() {
  throw Doubt{};
}

// Lines and columns of byte offsets asked in increasing order.
// A text that begins at `start` of its file.
class Lines {
 public:
  explicit Lines(std::string_view text, SourcePlace start = {})
      : text_(text), line_(start.line), firstColumn_(start.column) {}

  SourcePlace placeAt(std::uint32_t source, std::size_t offset) {
    const char* const begin = text_.data();
    while (const void* newline = std::memchr(begin + scanned_, '\n', offset - scanned_)) {
      scanned_ = static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
      lineStart_ = scanned_;
      ++line_;
      firstColumn_ = 1;
    }
    scanned_ = offset;
    return SourcePlace{source, saturated(line_),
                       saturated(offset - lineStart_ + std::size_t{firstColumn_})};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t lineStart_ = 0;
  std::size_t line_;
  std::uint32_t firstColumn_;  // of the line that lineStart_ begins
};

// Attribute names seen in one object form of "attributes", which must differ.
class UniqueNames {
 public:
  void clear() {
    names_.clear();
    large_.clear();
    lowBits_ = 0;
  }
  void add(NameId name) {
    if (large_.empty()) {
      // The few names of an object mostly differ in their low bits, which
      // tells a new one without going through those before.
      const std::uint64_t lowBit = std::uint64_t{1} << (name % 64);
      if ((lowBits_ & lowBit) != 0 &&
          std::find(names_.begin(), names_.end(), name) != names_.end()) {
        doubt();
      }
      lowBits_ |= lowBit;
      names_.push_back(name);
      if (names_.size() == kLinearUpTo) {
        large_.insert(names_.begin(), names_.end());
      }
    } else if (!large_.insert(name).second) {
      doubt();
    }
  }

 private:
  static constexpr std::size_t kLinearUpTo = 32;
  std::vector<NameId> names_;
  std::uint64_t lowBits_ = 0;  // of the names in names_
  std::unordered_set<NameId> large_;
};

// The attributes of the open descriptions, innermost last, kept from one
// reading to the next: the many descriptions read one at a time would
// otherwise make them anew each time. Deques, so that they never move.
struct OpenLists {
  std::deque<std::vector<FileAttribute>> attributes;
  std::deque<UniqueNames> uniqueNames;
};

// The first quote or backslash in [begin, end), or null. Keys and strings
// are short: sixteen bytes at a time where SSE2 is, reading into the padding
// that follows the text, which costs less than a call to memchr for each.
const char* firstQuoteOrBackslash(const char* begin, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (const char* at = begin; at < end; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
    if (found != 0) {
      const char* const stop = at + __builtin_ctz(found);
      return stop < end ? stop : nullptr;
    }
  }
  return nullptr;
#else
  const char* const stop = std::find_if(begin, end, [](char c) { return c == '"' || c == '\\'; });
  return stop != end ? stop : nullptr;
#endif
}

#if defined(__SSE2__)
// One past the brace or bracket that closes the one at `begin`, brackets of
// either kind counted alike outside strings; null when the text ends first.
// Sixty-four bytes at a time, as bit masks: descriptions are dense with
// quotes and brackets, which a byte at a time costs a branch each. The text
// is followed by padding (blanks), which a block may read into.
const char* pastMatchingClose(const char* begin, const char* end) {
  // The bytes of a block equal to `wanted`; with `folded`, '[' and ']' count
  // as '{' and '}', from which they differ in one bit.
  const auto maskOf = [](const char* at, char wanted, bool folded = false) {
    const __m128i byte = _mm_set1_epi8(wanted);
    const __m128i fold = _mm_set1_epi8(folded ? 0x20 : 0);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part)), fold);
      mask |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)))}
          << (16 * part);
    }
    return mask;
  };
  std::size_t depth = 0;
  bool inString = false;
  bool escapedFirst = false;  // by a backslash that ended the block before
  for (const char* block = begin; block < end; block += 64) {
    const auto left = static_cast<std::size_t>(end - block);
    const std::uint64_t inText = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    // Backslashes are rare: each escapes the byte after it, which then
    // escapes nothing.
    std::uint64_t backslashes = maskOf(block, '\\') & inText;
    std::uint64_t escaped = 0;
    if (escapedFirst) {
      escaped = 1;
      backslashes &= ~std::uint64_t{1};
      escapedFirst = false;
    }
    while (backslashes != 0) {
      const int at = __builtin_ctzll(backslashes);
      if (at == 63) {
        escapedFirst = true;
        break;
      }
      escaped |= std::uint64_t{1} << (at + 1);
      backslashes &= ~(std::uint64_t{3} << at);
    }
    // Each byte from an opening quote up to its closing quote, by the
    // running parity of the quotes.
    std::uint64_t strings = maskOf(block, '"') & inText & ~escaped;
    for (int shift = 1; shift < 64; shift *= 2) {
      strings ^= strings << shift;
    }
    if (inString) {
      strings = ~strings;
    }
    inString = (strings >> 63) != 0;
    const std::uint64_t opens = maskOf(block, '{', true) & inText & ~strings;
    const std::uint64_t closes = maskOf(block, '}', true) & inText & ~strings;
    for (std::uint64_t brackets = opens | closes; brackets != 0; brackets &= brackets - 1) {
      const int at = __builtin_ctzll(brackets);
      if ((opens >> at) & 1) {
        ++depth;
      } else if (--depth == 0) {
        return block + at + 1;
      }
    }
  }
  return nullptr;
}
#endif

// The top level of a describe file, {"objects": {NAME: DESCRIPTION, ...}},
// walked here so that the parser indexes one stored object's description at
// a time, not the whole file: its index takes about as much as the text it
// covers. Only the extent of each description is found here; the parser
// checks each one whole, and whatever is not plainly of the form is a doubt.
class TopLevel {
 public:
  TopLevel(std::string_view text, std::size_t from)
      : at_(text.data() + from), end_(text.data() + text.size()) {}

  bool take(char expected) {
    skipBlanks();
    if (at_ != end_ && *at_ == expected) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char expected) {
    if (!take(expected)) {
      doubt();
    }
  }

  bool atEnd() {
    skipBlanks();
    return at_ == end_;
  }

  // A string with its quotes.
  std::string_view quoted() {
    skipBlanks();
    if (at_ == end_ || *at_ != '"') {
      doubt();
    }
    const char* const begin = at_++;
    skipString();
    return {begin, static_cast<std::size_t>(at_ - begin)};
  }

  // A value in braces, to its closing brace. Brackets of either kind are
  // counted alike: where they do not pair, the parser finds the fault.
  std::string_view braces() {
    skipBlanks();
    if (at_ == end_ || *at_ != '{') {
      doubt();
    }
    const char* const begin = at_;
#if defined(__SSE2__)
    at_ = pastMatchingClose(begin, end_);
    if (at_ == nullptr) {
      doubt();
    }
    return {begin, static_cast<std::size_t>(at_ - begin)};
#else
    std::size_t depth = 0;
    while (at_ != end_) {
      switch (*at_++) {
        case '"':
          skipString();
          break;
        case '{':
        case '[':
          ++depth;
          break;
        case '}':
        case ']':
          if (--depth == 0) {
            return {begin, static_cast<std::size_t>(at_ - begin)};
          }
          break;
        default:
          break;
      }
    }
    doubt();
#endif
  }

 private:
  // Past the closing quote of a string whose opening quote is behind.
  void skipString() {
    while (at_ != end_) {
      const char next = *at_++;
      if (next == '"') {
        return;
      }
      if (next == '\\' && at_ != end_) {
        ++at_;
      }
    }
    doubt();
  }

  void skipBlanks() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
      ++at_;
    }
  }

  const char* at_;
  const char* end_;
};

class DocumentReader {
  static constexpr std::size_t kMaxDepth = 256;  // descriptions inside descriptions

 public:
  DocumentReader(StorePart& part, OpenLists& lists, std::string_view text, std::size_t skipped,
                 SourcePlace start = {})
      : part_(part),
        text_(text),
        skipped_(skipped),
        lines_(text, start),
        lists_(lists.attributes),
        uniqueNames_(lists.uniqueNames) {}

  void read(ondemand::parser& parser) {
    TopLevel top(text_, skipped_);
    top.expect('{');
    if (unquoted(parser, top.quoted()) != "objects") {
      doubt();
    }
    top.expect(':');
    top.expect('{');
    if (!top.take('}')) {
      if (!readSharedOut(top)) {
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

  // A string's text, taken as it stands in the file when it holds no escape
  // (the parser checked the whole text as UTF-8 already), else unescaped by
  // the parser.
  std::string_view rawText(const char* begin) const {
    const char* const end = text_.data() + text_.size();
    const char* const stop = firstQuoteOrBackslash(begin, end);
    if (stop == nullptr || *stop != '"') {
      return {};
    }
    return {begin, static_cast<std::size_t>(stop - begin)};
  }

  std::string_view keyOf(ondemand::field& field) {
    const std::string_view raw = rawText(field.key().raw());
    return raw.data() != nullptr ? raw : field.unescaped_key().value();
  }

  std::string_view stringOf(ondemand::value& value) {
    const std::string_view token = value.raw_json_token();
    if (token.size() >= 2 && token[0] == '"') {
      const std::string_view raw = rawText(token.data() + 1);
      if (raw.data() != nullptr) {
        value.get_raw_json_string().value();  // moves on past it
        return raw;
      }
    }
    return value.get_string().value();
  }

  // Names of stored objects are looked up as they are.
  static std::string_view wellFormed(std::string_view utf8) {
    if (!simdjson::validate_utf8(utf8.data(), utf8.size())) {
      doubt();
    }
    return utf8;
  }

  SourcePlace placeAt(const char* at) {
    return lines_.placeAt(part_.source(), static_cast<std::size_t>(at - text_.data()));
  }

  ondemand::object objectOf(ondemand::value& value) {
    if (value.type().value() != ondemand::json_type::object) {
      doubt();
    }
    return value.get_object().value();
  }

  // The text of one stored object's description, which is the whole text.
  void readOne(ondemand::parser& parser, FileObject& description) {
    readPiece(parser, text_, description);
  }

 private:
  // Descriptions read again when asked for are the many small ones; one of
  // more than this is kept as read.
  static constexpr std::size_t kLargestDeferred = std::size_t{1} << 20;
  // The least of a file that one thread reads when a file is shared out.
  static constexpr std::size_t kLeastShare = std::size_t{1} << 20;

  // What reading a stored object added to the part since `since`, its
  // description at [begin, end) and what follows up to the next key, is
  // dropped for where that text stands, unless the description is large or
  // makes up most of its file (a package, its subprograms nested in it or
  // a list of refs to them): reading it again would cost a second parse of
  // it on one thread, and hold as much while it is read.
  void deferUnlessLarge(FileObject& stored, const StorePart::Mark& since, const char* begin,
                        SourcePlace beginAt, const char* end) {
    const std::string_view description(begin, static_cast<std::size_t>(end - begin));
    if (isDeferred(description)) {
      part_.defer(stored, since, offsetOf(begin), description, beginAt);
    }
  }

  bool isDeferred(std::string_view description) const {
    return description.size() <= kLargestDeferred && description.size() <= text_.size() / 2;
  }

  // A stored object as the top level of the file gives it.
  struct StoredSpan {
    std::string_view key;  // with its quotes
    std::string_view description;
  };

  // Consecutive stored objects of a file read on one thread, into a part of
  // their own, as far as the file's part needs them: their names and places, and of
  // each deferred one what reading it found (StorePart::defer).
  struct Share {
    std::size_t first;  // of the spans
    std::size_t end;
    SourcePlace start;  // of the first one's key
    std::unique_ptr<StorePart> part;
    std::vector<std::string_view> names;   // by span, from `first`
    std::vector<SourcePlace> keyPlaces;    // of each name
    std::vector<SourcePlace> beginPlaces;  // of each description
    struct Found {
      std::int32_t type;
      bool hasType;
      std::size_t count;
      std::size_t refsEnd;  // of the share's part's refs
    };
    std::vector<Found> deferred;  // of the deferred spans, in order
  };

  // A large file whose descriptions are read again when asked for is read
  // on the threads, a share of its stored objects each: what the file's part
  // keeps of a deferred description (its type, attribute count, sizes, hash
  // and refs, and the names it uses) does not depend on the part that read
  // it. The part then takes the shares' findings in file order, and reads
  // itself the descriptions it keeps whole. False, with `top` and the part
  // as they were, when the file does not qualify or a share meets anything
  // but well-formed descriptions: reading it on one thread then finds the
  // same fault at the same place, or the first of several.
  //
  // The descriptions kept whole (a package's list of its subprograms, say)
  // are read into the part meanwhile, on a thread of their own, and taken by
  // their stored objects in file order too. Once they are, the part is no
  // longer as it was, and a fault anywhere leaves the whole file to the
  // exact reader.
  bool readSharedOut(TopLevel& top) {
    const std::size_t threads = availableThreads();
    if (!part_.defers() || threads < 2 || text_.size() < 2 * kLeastShare) {
      return false;
    }
    std::vector<StoredSpan> spans;
    std::vector<Share> shares;
    KeptWhole kept;
    TopLevel walked = top;
    try {
      spans = spansFrom(walked);
      shares = sharesOf(spans, std::max(kLeastShare, text_.size() / (4 * threads)));
      if (shares.size() < 2) {
        return false;
      }
      kept.spans = keptWholeOf(spans);
      // The descriptions kept whole first: they take the longest.
      const std::size_t firstShare = kept.spans.empty() ? 0 : 1;
      forEachIndex(firstShare + shares.size(), [&](std::size_t task) {
        if (task < firstShare) {
          readKeptWhole(spans, kept);
        } else {
          readShare(spans, shares[task - firstShare]);
        }
      });
    } catch (const Doubt&) {
      return notSharedOut(kept);
    } catch (const simdjson::simdjson_error&) {
      return notSharedOut(kept);
    } catch (const DescribeFileError&) {
      return notSharedOut(kept);
    }
    part_.reserveStoredObjects(spans.size());
    for (Share& share : shares) {
      takeShare(spans, share, kept);
      share.part.reset();
    }
    top = walked;
    return true;
  }

  // The descriptions of a file shared out that are kept whole, and what
  // they were read into, in file order.
  struct KeptWhole {
    std::vector<std::size_t> spans;
    std::vector<FileObject*> read;
    std::size_t taken = 0;
  };

  std::vector<std::size_t> keptWholeOf(const std::vector<StoredSpan>& spans) const {
    std::vector<std::size_t> kept;
    for (std::size_t span = 0; span < spans.size(); ++span) {
      if (!isDeferred(spans[span].description)) {
        kept.push_back(span);
      }
    }
    return kept;
  }

  // Reads each description kept whole into an object of the part's own,
  // which its stored object takes once it is made.
  void readKeptWhole(const std::vector<StoredSpan>& spans, KeptWhole& kept) {
    Lines lines(text_);
    OpenLists lists;
    ondemand::parser parser;
    for (const std::size_t span : kept.spans) {
      const std::string_view description = spans[span].description;
      const SourcePlace beginAt = lines.placeAt(part_.source(), offsetOf(description.data()));
      FileObject& read = part_.newObject(beginAt);
      kept.read.push_back(&read);
      DocumentReader(part_, lists, text_.substr(offsetOf(description.data())), 0, beginAt)
          .readPiece(parser, description, read);
    }
  }

  // False, with the part as it was, when nothing was read into it.
  static bool notSharedOut(const KeptWhole& kept) {
    if (!kept.spans.empty()) {
      doubt();
    }
    return false;
  }

  std::vector<StoredSpan> spansFrom(TopLevel& top) {
    std::vector<StoredSpan> spans;
    do {
      StoredSpan span;
      span.key = top.quoted();
      top.expect(':');
      span.description = top.braces();
      spans.push_back(span);
    } while (top.take(','));
    return spans;
  }

  std::vector<Share> sharesOf(const std::vector<StoredSpan>& spans, std::size_t bytes) {
    std::vector<Share> shares;
    Lines lines(text_);
    std::size_t first = 0;
    while (first < spans.size()) {
      std::size_t end = first + 1;
      const char* const from = spans[first].key.data();
      while (end < spans.size() && static_cast<std::size_t>(spans[end].key.data() - from) < bytes) {
        ++end;
      }
      Share share;
      share.first = first;
      share.end = end;
      share.start = lines.placeAt(part_.source(), offsetOf(from));
      shares.push_back(std::move(share));
      first = end;
    }
    return shares;
  }

  std::size_t offsetOf(const char* at) const { return static_cast<std::size_t>(at - text_.data()); }

  void readShare(const std::vector<StoredSpan>& spans, Share& share) {
    share.part = std::make_unique<StorePart>(part_.store(), part_.source());
    StorePart& part = *share.part;
    // A text block held from the start, so that dropping a description's
    // texts does not give the system back a block taken for them alone.
    part.texts.add({});
    OpenLists lists;
    ondemand::parser parser;
    const std::size_t from = offsetOf(spans[share.first].key.data());
    DocumentReader reader(part, lists, text_.substr(from), 0, share.start);
    for (std::size_t span = share.first; span < share.end; ++span) {
      const StoredSpan& stored = spans[span];
      const std::string_view name = wellFormed(unquoted(parser, stored.key));
      // An escaped name is the parser's until it parses again.
      const bool inText =
          name.data() > stored.key.data() && name.data() < stored.key.data() + stored.key.size();
      share.names.push_back(inText ? name : StoredText(part.texts.add(name)).utf8());
      share.keyPlaces.push_back(reader.placeAt(stored.key.data()));
      share.beginPlaces.push_back(reader.placeAt(stored.description.data()));
      if (!isDeferred(stored.description)) {
        continue;
      }
      FileObject& description = part.newObject(share.keyPlaces.back());
      const StorePart::Mark since = part.mark();
      reader.readPiece(parser, stored.description, description);
      share.deferred.push_back(Share::Found{description.hasType() ? description.type() : 0,
                                            description.hasType(),
                                            static_cast<std::size_t>(description.count()), 0});
      part.defer(description, since, offsetOf(stored.description.data()), stored.description,
                 share.beginPlaces.back());
      share.deferred.back().refsEnd = part.refs.size();
    }
  }

  void takeShare(const std::vector<StoredSpan>& spans, Share& share, KeptWhole& kept) {
    std::size_t deferred = 0;
    std::size_t ref = 0;
    for (std::size_t span = share.first; span < share.end; ++span) {
      const StoredSpan& stored = spans[span];
      FileObject* object = part_.newStoredObject(share.names[span - share.first],
                                                 share.keyPlaces[span - share.first]);
      if (object == nullptr) {
        doubt();
      }
      if (!isDeferred(stored.description)) {
        object->takeDescriptionOf(*kept.read[kept.taken++]);
        continue;
      }
      const Share::Found& found = share.deferred[deferred];
      if (found.hasType) {
        object->setType(found.type);
      }
      object->setAttributes(0, found.count);
      part_.adoptDeferred(*object, share.part->deferred()[deferred]);
      for (; ref < found.refsEnd; ++ref) {
        part_.addRef(share.part->refs[ref].name, share.part->refs[ref].place);
      }
      ++deferred;
    }
    part_.addAttributeNamesOf(*share.part);
  }

  void readStoredObject(ondemand::parser& parser, TopLevel& top) {
    const std::string_view key = top.quoted();
    FileObject* object =
        part_.newStoredObject(wellFormed(unquoted(parser, key)), placeAt(key.data()));
    if (object == nullptr) {
      doubt();
    }
    top.expect(':');
    const StorePart::Mark since = part_.mark();
    const std::string_view description = top.braces();
    const SourcePlace beginAt = placeAt(description.data());
    readPiece(parser, description, *object);
    if (part_.defers()) {
      deferUnlessLarge(*object, since, description.data(), beginAt,
                       description.data() + description.size());
    }
  }

  // One description in braces, `piece` of the text, parsed on its own.
  void readPiece(ondemand::parser& parser, std::string_view piece, FileObject& description) {
    ondemand::document document = parser.iterate(piece.data(), piece.size(), paddedFrom(piece));
    ondemand::object braces = document.get_object().value();
    readDescription(braces.begin().value(), braces.end().value(), description);
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
      doubt();
    }
  }

  // The bytes that may be read from the start of `piece`: the rest of the
  // text and the padding after it.
  std::size_t paddedFrom(std::string_view piece) const {
    return static_cast<std::size_t>(text_.data() + text_.size() - piece.data()) +
           FastFileReader::kPadding;
  }

  // The text of a string found by TopLevel, unescaped by the parser if it
  // holds an escape. Valid until the parser parses again.
  std::string_view unquoted(ondemand::parser& parser, std::string_view quoted) {
    const std::string_view inside = quoted.substr(1, quoted.size() - 2);
    if (inside.find('\\') == std::string_view::npos) {
      // As the parser would, a control character is refused.
      if (std::any_of(inside.begin(), inside.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        doubt();
      }
      return inside;
    }
    ondemand::document document = parser.iterate(quoted.data(), quoted.size(), paddedFrom(quoted));
    return document.get_string().value();
  }

  // The keys of a description from `field` on; a description in braces
  // comes with its first key (at `field`) taken already, which told it from a
  // ref.
  void readDescription(ondemand::object_iterator field, ondemand::object_iterator end,
                       FileObject& object, ondemand::field* first = nullptr,
                       std::string_view firstKey = {}) {
    const std::size_t list = openList();
    bool seenType = false;
    bool seenAttributes = false;
    const auto readKey = [&](std::string_view key, ondemand::value& value) {
      if (key == "type" && !seenType) {
        seenType = true;
        object.setType(typeOf(value));
      } else if (key == "attributes" && !seenAttributes) {
        seenAttributes = true;
        readAttributes(value, lists_[list], list);
      } else {
        doubt();
      }
    };
    if (first != nullptr) {
      readKey(firstKey, first->value());
      ++field;
    }
    for (; field != end; ++field) {
      ondemand::field next = *field;
      const std::string_view key = keyOf(next);
      readKey(key, next.value());
    }
    part_.finishObject(object, lists_[list]);
    --openLists_;
  }

  std::int32_t typeOf(ondemand::value& value) {
    if (value.type().value() != ondemand::json_type::number || !isInteger(value)) {
      doubt();
    }
    const std::int64_t type = value.get_int64().value();
    if (type < std::numeric_limits<std::int32_t>::min() ||
        type > std::numeric_limits<std::int32_t>::max()) {
      doubt();
    }
    return static_cast<std::int32_t>(type);
  }

  // Written without a fraction or an exponent.
  static bool isInteger(ondemand::value& value) {
    const std::string_view token = value.raw_json_token();
    return token.find_first_of(".eE") == std::string_view::npos;
  }

  // Into `pending`, the list `list` of lists_: the lists of the descriptions
  // inside are others, and a deque's elements stay where they are.
  void readAttributes(ondemand::value& value, std::vector<FileAttribute>& pending,
                      std::size_t list) {
    switch (value.type().value()) {
      case ondemand::json_type::array:
        for (ondemand::value entry : value.get_array()) {
          readEntry(entry, pending);
        }
        break;
      case ondemand::json_type::object: {
        UniqueNames& names = uniqueNames(list);
        for (ondemand::field field : value.get_object()) {
          const NameId name = part_.attributeName(keyOf(field));
          names.add(name);
          readValue(field.value(), pending.emplace_back(name));
        }
        break;
      }
      default:
        doubt();
    }
  }

  void readEntry(ondemand::value& entry, std::vector<FileAttribute>& pending) {
    FileAttribute& attribute = pending.emplace_back(kNoName);
    bool seenName = false;
    bool seenValue = false;
    for (ondemand::field field : objectOf(entry)) {
      const std::string_view key = keyOf(field);
      if (key == "name" && !seenName) {
        seenName = true;
        ondemand::value& name = field.value();
        if (name.type().value() != ondemand::json_type::string) {
          doubt();
        }
        attribute.setName(part_.attributeName(stringOf(name)));
      } else if (key == "value" && !seenValue) {
        seenValue = true;
        readValue(field.value(), attribute);
      } else {
        doubt();
      }
    }
    if (!seenName) {
      doubt();
    }
  }

  // Into `attribute`, which stays where it is while the value is read.
  void readValue(ondemand::value value, FileAttribute& attribute) {
    switch (value.type().value()) {
      case ondemand::json_type::number:
        readNumber(value, attribute);
        break;
      case ondemand::json_type::string:
        attribute.setText(part_.texts.add(stringOf(value)));
        break;
      case ondemand::json_type::boolean:
        attribute.setBool(value.get_bool().value());
        break;
      case ondemand::json_type::null:
        if (!value.is_null().value()) {
          doubt();
        }
        attribute.setNull();
        break;
      case ondemand::json_type::object:
        readBraces(value, attribute);
        break;
      default:
        doubt();
    }
  }

  // Integers of 32 bits are integers; others, and numbers with a fraction or
  // an exponent, doubles.
  void readNumber(ondemand::value& value, FileAttribute& attribute) {
    const ondemand::number number = value.get_number().value();
    switch (number.get_number_type()) {
      case ondemand::number_type::signed_integer: {
        const std::int64_t integer = number.get_int64();
        if (integer >= std::numeric_limits<std::int32_t>::min() &&
            integer <= std::numeric_limits<std::int32_t>::max()) {
          attribute.setInt32(static_cast<std::int32_t>(integer));
        } else {
          attribute.setDouble(static_cast<double>(integer));
        }
        break;
      }
      case ondemand::number_type::unsigned_integer:
        attribute.setDouble(static_cast<double>(number.get_uint64()));
        break;
      default:
        attribute.setDouble(number.get_double());
    }
  }

  // A value in braces: a ref, or a description of its own (empty braces too).
  void readBraces(ondemand::value& value, FileAttribute& attribute) {
    // Each level of descriptions takes some of the call stack here; deeper
    // ones are for the exact reader, which keeps a stack of its own.
    if (openLists_ > kMaxDepth) {
      doubt();
    }
    const char* openedAt = value.raw_json_token().data();
    ondemand::object braces = value.get_object().value();
    ondemand::object_iterator field = braces.begin().value();
    const ondemand::object_iterator end = braces.end().value();
    if (field == end) {
      FileObject& object = part_.newObject(placeAt(openedAt));
      attribute.setObject(&object);
      std::vector<FileAttribute> none;
      part_.finishObject(object, none);
      return;
    }
    ondemand::field first = *field;
    const std::string_view key = keyOf(first);
    if (key == "ref") {
      ondemand::value& name = first.value();
      if (name.type().value() != ondemand::json_type::string) {
        doubt();
      }
      attribute.setRef(part_.addRef(wellFormed(stringOf(name)), placeAt(openedAt)));
      if (++field != end) {
        doubt();
      }
      return;
    }
    if (key != "type" && key != "attributes") {
      doubt();
    }
    FileObject& object = part_.newObject(placeAt(openedAt));
    attribute.setObject(&object);
    readDescription(field, end, object, &first, key);
  }

  std::size_t openList() {
    if (openLists_ == lists_.size()) {
      lists_.emplace_back();
      uniqueNames_.emplace_back();
    }
    lists_[openLists_].clear();  // of a reading given up
    return openLists_++;
  }

  UniqueNames& uniqueNames(std::size_t list) {
    uniqueNames_[list].clear();
    return uniqueNames_[list];
  }

  StorePart& part_;
  std::string_view text_;
  std::size_t skipped_;
  Lines lines_;
  std::deque<std::vector<FileAttribute>>& lists_;
  std::deque<UniqueNames>& uniqueNames_;
  std::size_t openLists_ = 0;
};

}  // namespace

struct FastFileReader::Parser {
  ondemand::parser parser;
  OpenLists lists;
};

FastFileReader::FastFileReader() : parser_(std::make_unique<Parser>()) {}

bool FastFileReader::readDescription(StorePart& part, FileObject& description,
                                     std::string_view text, SourcePlace at) {
  try {
    DocumentReader(part, parser_->lists, text, 0, at).readOne(parser_->parser, description);
    return true;
  } catch (const Doubt&) {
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
  const std::size_t skipped = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  try {
    DocumentReader(part, parser_->lists, text, skipped).read(parser_->parser);
    return true;
  } catch (const Doubt&) {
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
