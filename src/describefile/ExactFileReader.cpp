/*
 * Reads the text of one describe file strictly and fills a StorePart with its objects, attributes,
 * texts and refs; the first fault ends the reading with a DescribeFileError that names its place.
 * The nlohmann SAX parser drives it: an event goes to the frame on top of a stack of open
 * containers, whose kind decides which keys are allowed and whose next decides which value may
 * follow. Places come from counting the bytes the parser takes, so a handler calls beginEvent()
 * before it asks for tokenStart(). Refs are only recorded here, since the objects they name may
 * stand in files not yet read.
 */
#include "describefile/ExactFileReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/LineIndex.h"
#include "common/Text.h"
#include "describefile/ExactReaderFrames.h"

namespace codewiz::describe_file {

namespace exact {

namespace {

// The parser's view of the text: counts how many bytes it has taken, which is
// how the reader learns where each event happened.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  // The counter belongs to the reader and is shared by all copies of the iterator, so the count is
  // right only while the parser steps over each byte once. A second pass over the text through a
  // copy would count its bytes again.
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

// Colon and comma count as separators along with JSON's four blanks, because the parser gives no
// event for them and tokenStart() has to step over them.
bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':' || c == ',';
}

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The reason of the parser's message, without its own prefix and position.
std::string parserReason(const std::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    if (auto close = text.find("] "); close != std::string_view::npos) {
      text.remove_prefix(close + 2);
    }
  }
  if (text.starts_with("parse error")) {
    if (auto colon = text.find(": "); colon != std::string_view::npos) {
      text.remove_prefix(colon + 2);
    }
  }
  // The parser quotes what it last read, which may be the ill-formed bytes.
  return bytesShownInUtf8(text);
}

// Builds the objects of one file from the parser's events, keeping its own
// stack of open containers so that no nesting depth reaches the call stack.
class EventReader {
  static constexpr int kNumberOverflow = 406;  // the parser's error id

 public:
  // The parser skips a byte order mark without an event, but its bytes are counted. Starting
  // eventEnd_ behind the mark keeps tokenStart() from stopping at it, as it is no separator, and
  // from giving offset 0 for the first token.
  EventReader(StorePart& part, std::string_view text) : part_(part), text_(text), places_(text) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
      eventEnd_ = kUtf8ByteOrderMark.size();
    }
    stack_.push_back(Frame{FrameKind::kDocument, Expect::kTopLevel, 0});
  }

  void read() {
    const char* begin = text_.data();
    // The result can be ignored: a handler that refuses its event throws through the parser
    // instead of returning false.
    nlohmann::json::sax_parse(CountingIterator(begin, &consumed_),
                              CountingIterator(begin + text_.size(), &consumed_), this);
    // The parser takes a NUL byte for the end of its input, so one after the
    // document would hide whatever follows it.
    if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos) {
      fail(nul, "unexpected NUL byte; expected end of input");
    }
  }

  // The parser's events.
  bool null() { return scalar(Null{}, JsonKind::kNull); }
  bool boolean(bool value) { return scalar(value, value ? JsonKind::kTrue : JsonKind::kFalse); }
  bool number_integer(std::int64_t value) { return integer(value); }
  // The parser gives integers without a minus sign through this event, so ordinary small numbers
  // pass here too. Only values above the int64 maximum become doubles directly; the others go on
  // to integer(), which picks int32 or double.
  bool number_unsigned(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? integer(static_cast<std::int64_t>(value))
               : scalar(static_cast<double>(value), JsonKind::kNumber);
  }
  bool number_float(double value, const std::string&) { return scalar(value, JsonKind::kNumber); }
  // The pointer is to the parser's own buffer and holds only during this event, so whatever is to
  // be kept must be copied into the part before the handler returns.
  bool string(std::string& value) { return scalar(&value, JsonKind::kString); }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never in JSON text
  bool start_object(std::size_t);
  bool key(std::string& key);
  bool end_object();
  bool start_array(std::size_t);
  bool end_array();
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    const std::size_t offset = errorOffset(position, error);
    std::string reason = parserReason(error);
    static constexpr std::string_view kEnd = "unexpected end of input";
    // At the true end of the text the offset equals its size and the parser's wording stays. A
    // smaller offset with a NUL byte there means that the parser took this byte for the end, so
    // the reason is reworded to name it.
    if (offset < text_.size() && text_[offset] == '\0') {
      if (const std::size_t end = reason.find(kEnd); end != std::string::npos) {
        reason.replace(end, kEnd.size(),
                       "unexpected NUL byte; JSON text holds it only escaped in strings, as "
                       "\\u0000");
      }
    }
    fail(offset, reason);
  }

 private:
  // Moves the range on to the current event: it begins where the last one ended and ends at what
  // the parser has read by now. Call it once per event, since a second call would leave the range
  // empty and tokenStart() behind the token.
  void beginEvent() {
    eventFrom_ = eventEnd_;
    eventEnd_ = consumed_;
  }

  // Where the token of the current event begins: between two events there
  // are only blanks and separators.
  std::size_t tokenStart() const {
    // After the key in "type": 5 the last event ended just behind the closing quote, so the loop
    // steps over the colon and the blank and stops at the 5.
    std::size_t at = eventFrom_;
    while (at < text_.size() && isSeparator(text_[at])) {
      ++at;
    }
    return at;
  }

  // The parser counts the bytes it has read, the faulty one included; a
  // number too large is reported once all of it is read, so point at its start.
  std::size_t errorOffset(std::size_t position, const nlohmann::detail::exception& error) const {
    // The position is 1-based, hence the minus one, and 0 is kept from wrapping round. For 1e999
    // beginning at offset 40 the parser reports 45, which gives 44, the last digit; the loop below
    // then walks back to 40, where a separator or bracket stands before the number.
    std::size_t offset = position == 0 ? 0 : std::min(position - 1, text_.size());
    if (error.id == kNumberOverflow) {
      while (offset > 0 && isNumberChar(text_[offset - 1])) {
        --offset;
      }
    }
    return offset;
  }

  // Asked in increasing order, but for the place of a fault.
  SourcePlace placeAt(std::size_t offset) {
    const LineAndColumn place = places_.placeOf(offset);
    return sourcePlace(part_.source(), place.line, place.column);
  }

  [[noreturn]] void fail(std::size_t offset, const std::string& what) {
    throw DescribeFileError(part_.placeText(placeAt(offset)) + ": " + what);
  }

  [[noreturn]] void failKind(Expect expect, JsonKind kind) {
    fail(tokenStart(), expectation(expect) + ", not " + kindText(kind));
  }

  std::string kindText(JsonKind kind) const;
  std::u16string decode(const std::string& utf8);
  FileObject& newObject(std::size_t offset) { return part_.newObject(placeAt(offset)); }
  // A frame names its attribute by list and index, not by pointer, because the vector may move its
  // attributes as it grows. Use the reference at once, before anything is added to that list.
  FileAttribute& slot(const Frame& frame) { return lists_[frame.list][frame.attribute]; }
  std::size_t addAttribute(const Frame& frame, NameId name) {
    lists_[frame.list].emplace_back(name);
    return lists_[frame.list].size() - 1;
  }
  // Lists are used like a stack and never removed, so a new vector is made only when descriptions
  // nest deeper than before. A list is handed out again without being cleared, so finishObject()
  // has to leave it empty.
  std::size_t openList() {
    if (openLists_ == lists_.size()) {
      lists_.emplace_back();
    }
    return openLists_++;
  }
  // Closes the innermost list, so descriptions must end in the reverse order of their opening. For
  // {"x": {"attributes": {"y": 1}}, "z": 2} the inner object's y goes to the part first, then x
  // and z together, which keeps each object's attributes in one run.
  void closeList(FileObject& object) { part_.finishObject(object, lists_[--openLists_]); }
  void setValue(FileAttribute& attribute, const Scalar& value);
  void markSeen(Frame& frame, unsigned bit, const std::string& key);
  // Whether `key` is one of `keys`: then marked seen, and its value expected.
  bool takeKnownKey(Frame& frame, const std::string& key, std::initializer_list<KnownKey> keys);
  void push(Frame frame) { stack_.push_back(frame); }
  void pop();

  bool integer(std::int64_t value);
  bool scalar(const Scalar& value, JsonKind kind);
  // The text of a value that must be a string where `frame` waits for it.
  const std::string& stringValue(const Frame& frame, const Scalar& value, JsonKind kind);
  void topKey(Frame& frame, const std::string& key);
  void objectName(Frame& frame, const std::string& key);
  void descriptionKey(Frame& frame, const std::string& key);
  void braceKey(Frame& frame, const std::string& key);
  void entryKey(Frame& frame, const std::string& key);
  void attributeName(Frame& frame, const std::string& key);

  StorePart& part_;
  std::string_view text_;
  LineIndex places_;
  // The iterators write here through a pointer while read() runs, so the reader must stay where it
  // is until the parser is done.
  std::size_t consumed_ = 0;
  std::size_t eventFrom_ = 0;
  std::size_t eventEnd_ = 0;
  // The bottom frame stands for the document and is never popped, so back() is valid in every
  // handler. A reference to a frame ends with the next push, which may move the stack.
  std::vector<Frame> stack_;
  std::vector<std::unordered_set<std::string>> attributeNames_;  // one per open attribute map
  // The attributes of the open descriptions, innermost last; each becomes its
  // object's when the description ends. A deque, so that they never move.
  std::deque<std::vector<FileAttribute>> lists_;
  // How many of lists_ are in use, one for each open description; those behind them wait to be
  // used again.
  std::size_t openLists_ = 0;
};

std::string EventReader::kindText(JsonKind kind) const {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kTrue:
      return "true";
    case JsonKind::kFalse:
      return "false";
    case JsonKind::kString:
      return "a string";
    case JsonKind::kObject:
      return "an object";
    case JsonKind::kArray:
      return "an array";
    case JsonKind::kNumber:
      break;
  }
  // The number is quoted as the file spells it, so 1.50 is not shown as 1.5. This works only
  // during the number's own event, while tokenStart() still points at it.
  std::size_t begin = tokenStart();
  std::size_t end = begin;
  while (end < text_.size() && isNumberChar(text_[end])) {
    ++end;
  }
  return "the number " + std::string(text_.substr(begin, end - begin));
}

std::u16string EventReader::decode(const std::string& utf8) {
  std::optional<std::u16string> text = utf8ToUtf16(utf8);
  if (!text) {
    fail(tokenStart(), "the text is not well-formed UTF-8");
  }
  return std::move(*text);
}

void EventReader::markSeen(Frame& frame, unsigned bit, const std::string& key) {
  if ((frame.seen & bit) != 0) {
    fail(tokenStart(), inQuotes(key) + " appears twice; give it once");
  }
  frame.seen |= bit;
}

void EventReader::pop() {
  stack_.pop_back();
  // The container just closed was the value its parent waited for, so an object now waits for its
  // next key. An array has no keys and keeps waiting for entries.
  if (stack_.back().kind != FrameKind::kAttributeList) {
    stack_.back().next = Expect::kKey;
  }
}

bool EventReader::integer(std::int64_t value) {
  // 2147483647 stays an int32 and 2147483648 becomes a double. Beyond 2^53 a double no longer
  // holds every integer: 9007199254740993 is kept as 9007199254740992.
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return scalar(static_cast<std::int32_t>(value), JsonKind::kNumber);
  }
  return scalar(static_cast<double>(value), JsonKind::kNumber);
}

void EventReader::setValue(FileAttribute& attribute, const Scalar& value) {
  std::visit(
      [&](const auto& scalar) {
        using Kind = std::decay_t<decltype(scalar)>;
        if constexpr (std::is_same_v<Kind, Null>) {
          attribute.setNull();
        } else if constexpr (std::is_same_v<Kind, bool>) {
          attribute.setBool(scalar);
        } else if constexpr (std::is_same_v<Kind, std::int32_t>) {
          attribute.setInt32(scalar);
        } else if constexpr (std::is_same_v<Kind, double>) {
          attribute.setDouble(scalar);
        } else {
          // Called only for its check: text that is not well-formed UTF-8 fails here, before it
          // gets into the part, which keeps the UTF-8 and not the result.
          decode(*scalar);
          attribute.setText(part_.texts.add(*scalar));
        }
      },
      value);
}

const std::string& EventReader::stringValue(const Frame& frame, const Scalar& value,
                                            JsonKind kind) {
  if (kind != JsonKind::kString) {
    failKind(frame.next, kind);
  }
  return *std::get<const std::string*>(value);
}

bool EventReader::scalar(const Scalar& value, JsonKind kind) {
  beginEvent();
  Frame& frame = stack_.back();
  switch (frame.next) {
    case Expect::kType:
      // Only a number that integer() kept as int32 passes. 1.0 and 3000000000 arrive as doubles
      // and are refused, with the number quoted in the message.
      if (!std::holds_alternative<std::int32_t>(value)) {
        failKind(frame.next, kind);
      }
      frame.object->setType(std::get<std::int32_t>(value));
      break;
    case Expect::kEntryName: {
      const std::string& name = stringValue(frame, value, kind);
      slot(frame).setName(part_.attributeName(name, decode(name)));
      break;
    }
    case Expect::kAttributeValue:
      setValue(slot(frame), value);
      break;
    case Expect::kRefName: {
      const std::string& name = stringValue(frame, value, kind);
      decode(name);
      // The ref gets the place of its opening brace, not of the name. The attribute holds only the
      // ref's index until the refs are resolved.
      slot(frame).setRef(part_.addRef(name, placeAt(frame.openedAt)));
      break;
    }
    default:
      failKind(frame.next, kind);
  }
  frame.next = Expect::kKey;
  return true;
}

bool EventReader::start_object(std::size_t) {
  beginEvent();
  const std::size_t at = tokenStart();
  // Each new frame is built completely from this reference before push() can move the stack; do
  // not use it after a push.
  const Frame& frame = stack_.back();
  switch (frame.next) {
    case Expect::kTopLevel:
      push(Frame{FrameKind::kTop, Expect::kKey, at});
      break;
    case Expect::kObjectsMap:
      push(Frame{FrameKind::kObjects, Expect::kKey, at});
      break;
    case Expect::kNamedDescription:
      push(Frame{FrameKind::kDescription, Expect::kKey, at, frame.object, openList()});
      break;
    case Expect::kAttributes:
      attributeNames_.emplace_back();
      push(Frame{FrameKind::kAttributeMap, Expect::kKey, at, frame.object, frame.list});
      break;
    case Expect::kListEntry:
      // The attribute is added as soon as its entry opens, still nameless, so "name" and "value"
      // can come in either order and the attributes keep the order of the entries.
      push(Frame{FrameKind::kEntry, Expect::kKey, at, frame.object, frame.list,
                 addAttribute(frame, kNoName)});
      break;
    case Expect::kAttributeValue:
      // Whether the braces hold a description or a ref is known only at their first key, so the
      // frame just takes over the parent's list and attribute, where the result is to go.
      push(Frame{FrameKind::kBrace, Expect::kKey, at, frame.object, frame.list, frame.attribute});
      break;
    default:
      failKind(frame.next, JsonKind::kObject);
  }
  return true;
}

bool EventReader::start_array(std::size_t) {
  beginEvent();
  const Frame& frame = stack_.back();
  if (frame.next != Expect::kAttributes) {
    failKind(frame.next, JsonKind::kArray);
  }
  push(
      Frame{FrameKind::kAttributeList, Expect::kListEntry, tokenStart(), frame.object, frame.list});
  return true;
}

bool EventReader::end_array() {
  beginEvent();
  pop();
  return true;
}

// Faults found at a closing brace are placed at openedAt, not tokenStart(). In {"type": 5} the
// parser must read the brace to know that the number has ended, so by this event the brace is
// already behind eventFrom_.
bool EventReader::end_object() {
  beginEvent();
  const Frame& frame = stack_.back();
  switch (frame.kind) {
    case FrameKind::kTop:
      if ((frame.seen & kSeenObjects) == 0) {
        fail(frame.openedAt,
             "a describe file needs the key \"objects\", as in {\"objects\": {\"NAME\": {...}}}");
      }
      break;
    case FrameKind::kBrace: {
      // Still kBrace means that no key came: {} is a description without type or attributes. The
      // list is opened and closed at once so that the object goes through finishObject() like the
      // others, with nothing in it.
      FileObject& object = newObject(frame.openedAt);
      slot(frame).setObject(&object);
      openList();
      closeList(object);
      break;
    }
    case FrameKind::kDescription:
      closeList(*frame.object);
      break;
    case FrameKind::kEntry:
      // Only the name is required. An entry without "value" is accepted, and its attribute keeps
      // the kind kEmpty, which differs from an explicit null.
      if ((frame.seen & kSeenName) == 0) {
        fail(frame.openedAt, "this entry of \"attributes\" has no \"name\"");
      }
      break;
    case FrameKind::kAttributeMap:
      attributeNames_.pop_back();
      break;
    default:
      break;
  }
  pop();
  return true;
}

bool EventReader::key(std::string& key) {
  beginEvent();
  Frame& frame = stack_.back();
  switch (frame.kind) {
    case FrameKind::kTop:
      topKey(frame, key);
      break;
    case FrameKind::kObjects:
      objectName(frame, key);
      break;
    case FrameKind::kDescription:
      descriptionKey(frame, key);
      break;
    case FrameKind::kBrace:
      braceKey(frame, key);
      break;
    case FrameKind::kRef:
      fail(tokenStart(), key == "ref"
                             ? "\"ref\" appears twice; give it once"
                             : "a ref has the single key \"ref\"; remove " + inQuotes(key));
    case FrameKind::kEntry:
      entryKey(frame, key);
      break;
    case FrameKind::kAttributeMap:
      attributeName(frame, key);
      break;
    case FrameKind::kDocument:
    case FrameKind::kAttributeList:
      break;  // the parser gives no keys outside objects
  }
  return true;
}

bool EventReader::takeKnownKey(Frame& frame, const std::string& key,
                               std::initializer_list<KnownKey> keys) {
  for (const KnownKey& known : keys) {
    if (key == known.name) {
      // Marked before the value is read, so a repeated key fails at its second appearance,
      // whatever its value.
      markSeen(frame, known.seen, key);
      frame.next = known.value;
      return true;
    }
  }
  return false;
}

void EventReader::topKey(Frame& frame, const std::string& key) {
  if (!takeKnownKey(frame, key, {{"objects", kSeenObjects, Expect::kObjectsMap}})) {
    fail(tokenStart(),
         "unknown key " + inQuotes(key) + ": the top-level object has only the key \"objects\"");
  }
}

void EventReader::objectName(Frame& frame, const std::string& key) {
  const SourcePlace place = placeAt(tokenStart());
  decode(key);
  frame.object = part_.newStoredObject(key, place);
  // Null means that this file already describes the name, so storedObject() finds the earlier
  // object, whose place the message gives as well. The same name in another file is not noticed
  // here.
  if (frame.object == nullptr) {
    throw DescribeFileError(describedTwice(part_.placeText(place), key,
                                           part_.placeText(part_.storedObject(key)->place())));
  }
  frame.next = Expect::kNamedDescription;
}

void EventReader::descriptionKey(Frame& frame, const std::string& key) {
  if (takeKnownKey(frame, key,
                   {{"type", kSeenType, Expect::kType},
                    {"attributes", kSeenAttributes, Expect::kAttributes}})) {
    return;
  }
  if (key == "ref") {
    // A nested description got here after "type" or "attributes", so "ref" comes too late; a
    // stored object's description can never be a ref, not even with "ref" as its first key.
    fail(tokenStart(), frame.nested
                           ? "a ref stands alone: \"ref\" cannot be combined with \"type\" or "
                             "\"attributes\""
                           : "a stored object is described here, not referred to: its "
                             "description has no \"ref\"");
  } else {
    fail(tokenStart(), "unknown key " + inQuotes(key) +
                           " in a description: the keys are \"type\" and \"attributes\"");
  }
}

void EventReader::braceKey(Frame& frame, const std::string& key) {
  if (key == "ref") {
    // From here on key() refuses every further key in these braces, so a ref cannot turn into a
    // description.
    frame.kind = FrameKind::kRef;
    frame.next = Expect::kRefName;
    return;
  }
  if (key != "type" && key != "attributes") {
    fail(tokenStart(), "unknown key " + inQuotes(key) +
                           ": a value in braces is a description (keys \"type\" and "
                           "\"attributes\") or a ref (key \"ref\")");
  }
  FileObject& object = newObject(frame.openedAt);
  // This must come before frame.list changes below: until then the frame's list and attribute lead
  // to the parent's attribute that receives the object, afterwards the list is the new object's
  // own.
  slot(frame).setObject(&object);
  frame.kind = FrameKind::kDescription;
  frame.object = &object;
  frame.list = openList();
  frame.nested = true;
  descriptionKey(frame, key);
}

void EventReader::entryKey(Frame& frame, const std::string& key) {
  if (!takeKnownKey(frame, key,
                    {{"name", kSeenName, Expect::kEntryName},
                     {"value", kSeenValue, Expect::kAttributeValue}})) {
    fail(tokenStart(), "unknown key " + inQuotes(key) +
                           " in an entry of \"attributes\": the keys are \"name\" and \"value\"");
  }
}

void EventReader::attributeName(Frame& frame, const std::string& key) {
  if (!attributeNames_.back().insert(key).second) {
    fail(tokenStart(), "the attribute " + inQuotes(key) +
                           " appears twice; names in the object form of \"attributes\" are "
                           "unique (the array form allows repeated names)");
  }
  frame.attribute = addAttribute(frame, part_.attributeName(key, decode(key)));
  frame.next = Expect::kAttributeValue;
}

}  // namespace

}  // namespace exact

void ExactFileReader::read(StorePart& part, std::string_view text) {
  // The text has to stay in place only during this call. When it throws, what was read before the
  // fault remains in the part, as nothing here takes it back.
  exact::EventReader(part, text).read();
}

}  // namespace codewiz::describe_file
