#if CODEWIZ_HAVE_SIMDJSON

#include "describefile/FastValueReader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace codewiz::describe_file::fast {

namespace {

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

// Doubts a name that `seen` holds already, else adds it.
void addUnique(UniqueNames& seen, NameId name) {
  constexpr std::size_t kLinearUpTo = 32;
  if (seen.large.empty()) {
    // The few names of an object mostly differ in their low bits, which
    // tells a new one without going through those before.
    const std::uint64_t lowBit = std::uint64_t{1} << (name % 64);
    if ((seen.lowBits & lowBit) != 0 &&
        std::find(seen.names.begin(), seen.names.end(), name) != seen.names.end()) {
      doubt();
    }
    seen.lowBits |= lowBit;
    seen.names.push_back(name);
    if (seen.names.size() == kLinearUpTo) {
      seen.large.insert(seen.names.begin(), seen.names.end());
    }
  } else if (!seen.large.insert(name).second) {
    doubt();
  }
}

// The bytes that may be read from the start of `piece` of `text`: the rest
// of the text and the padding after it.
std::size_t paddedFrom(std::string_view text, std::string_view piece) {
  return static_cast<std::size_t>(text.data() + text.size() - piece.data()) + kTextPadding;
}

// One piece as the value reader reads it, into its part, with its text,
// places and lists.
class PieceReader {
  static constexpr std::size_t kMaxDepth = 256;  // descriptions inside descriptions

 public:
  PieceReader(ValueReader& values, StorePart& part, OpenLists& lists, std::string_view text)
      : values_(values),
        part_(part),
        text_(text),
        lists_(lists.attributes),
        uniqueNames_(lists.uniqueNames) {}

  void read(ondemand::parser& parser, std::string_view piece, FileObject& description) {
    ondemand::document document =
        parser.iterate(piece.data(), piece.size(), paddedFrom(text_, piece));
    ondemand::object braces = document.get_object().value();
    readDescription(braces.begin().value(), braces.end().value(), description);
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
      doubt();
    }
  }

 private:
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

  ondemand::object objectOf(ondemand::value& value) {
    if (value.type().value() != ondemand::json_type::object) {
      doubt();
    }
    return value.get_object().value();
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
          addUnique(names, name);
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
      FileObject& object = part_.newObject(values_.placeAt(openedAt));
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
      attribute.setRef(
          part_.addRef(ValueReader::wellFormed(stringOf(name)), values_.placeAt(openedAt)));
      if (++field != end) {
        doubt();
      }
      return;
    }
    if (key != "type" && key != "attributes") {
      doubt();
    }
    FileObject& object = part_.newObject(values_.placeAt(openedAt));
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

  ValueReader& values_;
  StorePart& part_;
  std::string_view text_;
  std::deque<std::vector<FileAttribute>>& lists_;
  std::deque<UniqueNames>& uniqueNames_;
  std::size_t openLists_ = 0;
};

}  // namespace

void ValueReader::readPiece(ondemand::parser& parser, std::string_view piece,
                            FileObject& description) {
  PieceReader(*this, part_, lists_, text_).read(parser, piece, description);
}

std::string_view ValueReader::unquoted(ondemand::parser& parser, std::string_view quoted) {
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  if (inside.find('\\') == std::string_view::npos) {
    // As the parser would, a control character is refused.
    if (std::any_of(inside.begin(), inside.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      doubt();
    }
    return inside;
  }
  ondemand::document document =
      parser.iterate(quoted.data(), quoted.size(), paddedFrom(text_, quoted));
  return document.get_string().value();
}

std::string_view ValueReader::wellFormed(std::string_view utf8) {
  if (!simdjson::validate_utf8(utf8.data(), utf8.size())) {
    doubt();
  }
  return utf8;
}

}  // namespace codewiz::describe_file::fast

#endif
