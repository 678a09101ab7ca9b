#include "describe/DescribeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {

using Store = DescribeFileDatabase::Store;

namespace {

struct SourcePlace {
  std::size_t source = 0;  // index into the store's source names
  std::size_t line = 1;
  std::size_t column = 1;
};

class FileObject;

// An attribute's value inside the store: objects by plain pointer, so that
// descriptions may refer to each other, and to themselves, without owning.
using StoredValue =
    std::variant<Empty, Null, bool, std::int32_t, double, std::u16string, FileObject*>;

class FileAttribute final : public MetadataAttribute {
 public:
  FileAttribute(Store& store, std::u16string name) : store_(&store), name_(std::move(name)) {}

  Variant defaultValue() override { return value(); }
  Variant value() override;
  std::u16string name() override { return name_; }

  const std::u16string& storedName() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }
  void setValue(StoredValue value) { value_ = std::move(value); }

 private:
  Store* store_;
  std::u16string name_;
  StoredValue value_;
};

class FileObject final : public MetadataObject {
 public:
  FileObject(Store& store, SourcePlace place) : store_(&store), place_(place) {}

  std::int32_t type() override;
  std::int32_t count() override { return static_cast<std::int32_t>(attributes_.size()); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  const void* identity() const override { return this; }

  const SourcePlace& place() const { return place_; }
  void setType(std::int32_t type) { type_ = type; }
  std::size_t addAttribute(std::u16string name);
  FileAttribute& attributeAt(std::size_t index) { return attributes_[index]; }

 private:
  std::string describedAt() const;

  Store* store_;
  SourcePlace place_;
  std::optional<std::int32_t> type_;
  std::vector<FileAttribute> attributes_;
};

}  // namespace

// Every object of every file lives here; handing one out shares this store.
struct DescribeFileDatabase::Store : std::enable_shared_from_this<Store> {
  std::vector<std::string> sourceNames;
  std::vector<std::vector<std::u16string>> objectNamesBySource;  // in file order
  std::deque<FileObject> objects;  // a deque, so that pointers to objects stay valid
  std::unordered_map<std::u16string, FileObject*> byName;

  template <typename Member>
  std::shared_ptr<Member> share(Member* member) {
    return std::shared_ptr<Member>(shared_from_this(), member);
  }

  FileObject* find(const std::u16string& name) const {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
  }

  std::string placeText(const SourcePlace& place) const {
    return sourceNames[place.source] + ":" + std::to_string(place.line) + ":" +
           std::to_string(place.column);
  }
};

namespace {

std::string inQuotes(std::string_view utf8) {
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string inQuotes(std::u16string_view text) {
  return inQuotes(utf16ToUtf8(text));
}

Variant FileAttribute::value() {
  return std::visit(
      [this](const auto& stored) -> Variant {
        if constexpr (std::is_same_v<std::decay_t<decltype(stored)>, FileObject*>) {
          return store_->share<MetadataObject>(stored);
        } else {
          return stored;
        }
      },
      value_);
}

std::int32_t FileObject::type() {
  if (!type_) {
    throw Failure(Status::kInvalidArgument, describedAt() + " has no \"type\"");
  }
  return *type_;
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(const std::u16string& name) {
  for (FileAttribute& candidate : attributes_) {
    if (candidate.storedName() == name) {
      return store_->share<MetadataAttribute>(&candidate);
    }
  }
  throw Failure(Status::kInvalidArgument, describedAt() + " has no attribute " + inQuotes(name));
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= attributes_.size()) {
    throw Failure(Status::kPositionOutOfRange, describedAt() + " has no attribute at position " +
                                                   std::to_string(position) + " (it has " +
                                                   std::to_string(attributes_.size()) + ")");
  }
  return store_->share<MetadataAttribute>(&attributes_[static_cast<std::size_t>(position)]);
}

std::size_t FileObject::addAttribute(std::u16string name) {
  attributes_.emplace_back(*store_, std::move(name));
  return attributes_.size() - 1;
}

std::string FileObject::describedAt() const {
  return "the description at " + store_->placeText(place_);
}

// A ref waiting for all files to be read: the attribute it fills and the
// name it stands for.
struct PendingRef {
  FileObject* owner;
  std::size_t attribute;
  std::u16string name;
  SourcePlace place;
};

// Lines and columns of byte offsets; cheap when asked in increasing order,
// as the reader does except when it reports a fault.
class Locator {
 public:
  explicit Locator(std::string_view text) : text_(text) {}

  std::pair<std::size_t, std::size_t> lineAndColumn(std::size_t offset) {
    offset = std::min(offset, text_.size());
    if (offset < scanned_) {
      scanned_ = 0;
      line_ = 1;
      lineStart_ = 0;
    }
    for (; scanned_ < offset; ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        lineStart_ = scanned_ + 1;
      }
    }
    return {line_, offset - lineStart_ + 1};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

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

enum class JsonKind { kNull, kTrue, kFalse, kNumber, kString, kObject, kArray };

// The open JSON containers, innermost last.
enum class FrameKind {
  kDocument,
  kTop,
  kObjects,
  kDescription,
  kBrace,  // a value in braces before its first key tells a description from a ref
  kRef,
  kAttributeList,
  kAttributeMap,
  kEntry,
};

// What the next value of a frame is read as.
enum class Expect {
  kKey,
  kTopLevel,
  kObjectsMap,
  kNamedDescription,
  kType,
  kAttributes,
  kListEntry,
  kEntryName,
  kAttributeValue,
  kRefName,
};

enum SeenKey : unsigned {
  kSeenObjects = 1,
  kSeenType = 2,
  kSeenAttributes = 4,
  kSeenName = 8,
  kSeenValue = 16,
};

struct Frame {
  FrameKind kind;
  Expect next;
  std::size_t openedAt;  // byte offset of the opening bracket
  FileObject* object = nullptr;
  std::size_t attribute = 0;  // the attribute that a value or a ref fills
  unsigned seen = 0;
  bool nested = false;  // a description given as an attribute's value
};

std::string expectation(Expect expect) {
  switch (expect) {
    case Expect::kTopLevel:
      return "a describe file must be one JSON object, {\"objects\": {...}}";
    case Expect::kObjectsMap:
      return "\"objects\" must be an object that maps names to descriptions";
    case Expect::kNamedDescription:
      return "a stored object's description must be an object with \"type\" and \"attributes\"";
    case Expect::kType:
      return "\"type\" must be an integer from -2147483648 to 2147483647";
    case Expect::kAttributes:
      return "\"attributes\" must be an array or an object";
    case Expect::kListEntry:
      return "an entry of \"attributes\" must be an object {\"name\": ..., \"value\": ...}";
    case Expect::kEntryName:
      return "\"name\" must be a string";
    case Expect::kAttributeValue:
      return "an attribute's value must be a number, a string, true, false, null, a description "
             "or a ref";
    case Expect::kRefName:
      return "\"ref\" must be a string, the name of a stored object";
    case Expect::kKey:
      break;
  }
  return "no value is expected here";
}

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
  if (utf8ToUtf16(text)) {
    return std::string(text);
  }
  // The parser quotes what it last read, which may be the ill-formed bytes.
  std::string printable;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      printable += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      printable += "\\x";
      printable += kHex[byte >> 4];
      printable += kHex[byte & 0xF];
    }
  }
  return printable;
}

// Builds the objects of one file from the parser's events, keeping its own
// stack of open containers so that no nesting depth reaches the call stack.
class FileReader {
  static constexpr int kNumberOverflow = 406;  // the parser's error id

 public:
  FileReader(Store& store, std::vector<PendingRef>& refs, std::string_view text)
      : store_(store),
        refs_(refs),
        text_(text),
        source_(store.sourceNames.size() - 1),
        locator_(text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
      eventEnd_ = 3;
    }
    stack_.push_back(Frame{FrameKind::kDocument, Expect::kTopLevel, 0});
  }

  void read() {
    const char* begin = text_.data();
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
  bool number_unsigned(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? integer(static_cast<std::int64_t>(value))
               : scalar(static_cast<double>(value), JsonKind::kNumber);
  }
  bool number_float(double value, const std::string&) { return scalar(value, JsonKind::kNumber); }
  bool string(std::string& value) { return scalar(decode(value), JsonKind::kString); }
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
  void beginEvent() {
    eventFrom_ = eventEnd_;
    eventEnd_ = consumed_;
  }

  // Where the token of the current event begins: between two events there
  // are only blanks and separators.
  std::size_t tokenStart() const {
    std::size_t at = eventFrom_;
    while (at < text_.size() && isSeparator(text_[at])) {
      ++at;
    }
    return at;
  }

  // The parser counts the bytes it has read, the faulty one included; a
  // number too large is reported once all of it is read, so point at its start.
  std::size_t errorOffset(std::size_t position, const nlohmann::detail::exception& error) const {
    std::size_t offset = position == 0 ? 0 : std::min(position - 1, text_.size());
    if (error.id == kNumberOverflow) {
      while (offset > 0 && isNumberChar(text_[offset - 1])) {
        --offset;
      }
    }
    return offset;
  }

  SourcePlace placeAt(std::size_t offset) {
    auto [line, column] = locator_.lineAndColumn(offset);
    return SourcePlace{source_, line, column};
  }

  [[noreturn]] void fail(std::size_t offset, const std::string& what) {
    throw DescribeFileError(store_.placeText(placeAt(offset)) + ": " + what);
  }

  [[noreturn]] void failKind(Expect expect, JsonKind kind) {
    fail(tokenStart(), expectation(expect) + ", not " + kindText(kind));
  }

  std::string kindText(JsonKind kind) const;
  std::u16string decode(const std::string& utf8);
  FileObject& newObject(std::size_t offset) {
    return store_.objects.emplace_back(store_, placeAt(offset));
  }
  static FileAttribute& slot(const Frame& frame) {
    return frame.object->attributeAt(frame.attribute);
  }
  void markSeen(Frame& frame, unsigned bit, const std::string& key);
  void push(Frame frame) { stack_.push_back(frame); }
  void pop();

  bool integer(std::int64_t value);
  bool scalar(StoredValue value, JsonKind kind);
  void topKey(Frame& frame, const std::string& key);
  void objectName(Frame& frame, const std::string& key);
  void descriptionKey(Frame& frame, const std::string& key);
  void braceKey(Frame& frame, const std::string& key);
  void entryKey(Frame& frame, const std::string& key);
  void attributeName(Frame& frame, const std::string& key);

  Store& store_;
  std::vector<PendingRef>& refs_;
  std::string_view text_;
  std::size_t source_;
  Locator locator_;
  std::size_t consumed_ = 0;
  std::size_t eventFrom_ = 0;
  std::size_t eventEnd_ = 0;
  std::vector<Frame> stack_;
  std::vector<std::unordered_set<std::string>> attributeNames_;  // one per open attribute map
};

std::string FileReader::kindText(JsonKind kind) const {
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
  std::size_t begin = tokenStart();
  std::size_t end = begin;
  while (end < text_.size() && isNumberChar(text_[end])) {
    ++end;
  }
  return "the number " + std::string(text_.substr(begin, end - begin));
}

std::u16string FileReader::decode(const std::string& utf8) {
  std::optional<std::u16string> text = utf8ToUtf16(utf8);
  if (!text) {
    fail(tokenStart(), "the text is not well-formed UTF-8");
  }
  return std::move(*text);
}

void FileReader::markSeen(Frame& frame, unsigned bit, const std::string& key) {
  if ((frame.seen & bit) != 0) {
    fail(tokenStart(), inQuotes(key) + " appears twice; give it once");
  }
  frame.seen |= bit;
}

void FileReader::pop() {
  stack_.pop_back();
  if (stack_.back().kind != FrameKind::kAttributeList) {
    stack_.back().next = Expect::kKey;
  }
}

bool FileReader::integer(std::int64_t value) {
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return scalar(static_cast<std::int32_t>(value), JsonKind::kNumber);
  }
  return scalar(static_cast<double>(value), JsonKind::kNumber);
}

bool FileReader::scalar(StoredValue value, JsonKind kind) {
  beginEvent();
  Frame& frame = stack_.back();
  switch (frame.next) {
    case Expect::kType:
      if (!std::holds_alternative<std::int32_t>(value)) {
        failKind(frame.next, kind);
      }
      frame.object->setType(std::get<std::int32_t>(value));
      break;
    case Expect::kEntryName:
      if (kind != JsonKind::kString) {
        failKind(frame.next, kind);
      }
      slot(frame).setName(std::get<std::u16string>(std::move(value)));
      break;
    case Expect::kAttributeValue:
      slot(frame).setValue(std::move(value));
      break;
    case Expect::kRefName:
      if (kind != JsonKind::kString) {
        failKind(frame.next, kind);
      }
      refs_.push_back(PendingRef{frame.object, frame.attribute,
                                 std::get<std::u16string>(std::move(value)),
                                 placeAt(frame.openedAt)});
      break;
    default:
      failKind(frame.next, kind);
  }
  frame.next = Expect::kKey;
  return true;
}

bool FileReader::start_object(std::size_t) {
  beginEvent();
  const std::size_t at = tokenStart();
  const Frame& frame = stack_.back();
  switch (frame.next) {
    case Expect::kTopLevel:
      push(Frame{FrameKind::kTop, Expect::kKey, at});
      break;
    case Expect::kObjectsMap:
      push(Frame{FrameKind::kObjects, Expect::kKey, at});
      break;
    case Expect::kNamedDescription:
      push(Frame{FrameKind::kDescription, Expect::kKey, at, frame.object});
      break;
    case Expect::kAttributes:
      attributeNames_.emplace_back();
      push(Frame{FrameKind::kAttributeMap, Expect::kKey, at, frame.object});
      break;
    case Expect::kListEntry:
      push(
          Frame{FrameKind::kEntry, Expect::kKey, at, frame.object, frame.object->addAttribute({})});
      break;
    case Expect::kAttributeValue:
      push(Frame{FrameKind::kBrace, Expect::kKey, at, frame.object, frame.attribute});
      break;
    default:
      failKind(frame.next, JsonKind::kObject);
  }
  return true;
}

bool FileReader::start_array(std::size_t) {
  beginEvent();
  const Frame& frame = stack_.back();
  if (frame.next != Expect::kAttributes) {
    failKind(frame.next, JsonKind::kArray);
  }
  push(Frame{FrameKind::kAttributeList, Expect::kListEntry, tokenStart(), frame.object});
  return true;
}

bool FileReader::end_array() {
  beginEvent();
  pop();
  return true;
}

bool FileReader::end_object() {
  beginEvent();
  const Frame& frame = stack_.back();
  switch (frame.kind) {
    case FrameKind::kTop:
      if ((frame.seen & kSeenObjects) == 0) {
        fail(frame.openedAt,
             "a describe file needs the key \"objects\", as in {\"objects\": {\"NAME\": {...}}}");
      }
      break;
    case FrameKind::kBrace:
      slot(frame).setValue(&newObject(frame.openedAt));
      break;
    case FrameKind::kEntry:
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

bool FileReader::key(std::string& key) {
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

void FileReader::topKey(Frame& frame, const std::string& key) {
  if (key != "objects") {
    fail(tokenStart(),
         "unknown key " + inQuotes(key) + ": the top-level object has only the key \"objects\"");
  }
  markSeen(frame, kSeenObjects, key);
  frame.next = Expect::kObjectsMap;
}

void FileReader::objectName(Frame& frame, const std::string& key) {
  auto [entry, added] = store_.byName.try_emplace(decode(key), nullptr);
  if (!added) {
    fail(tokenStart(), inQuotes(key) + " is already described at " +
                           store_.placeText(entry->second->place()) +
                           "; a name may be described only once in the files read together");
  }
  entry->second = &newObject(tokenStart());
  const std::size_t source = entry->second->place().source;
  if (store_.objectNamesBySource.size() <= source)
    store_.objectNamesBySource.resize(source + 1);
  store_.objectNamesBySource[source].push_back(entry->first);
  frame.object = entry->second;
  frame.next = Expect::kNamedDescription;
}

void FileReader::descriptionKey(Frame& frame, const std::string& key) {
  if (key == "type") {
    markSeen(frame, kSeenType, key);
    frame.next = Expect::kType;
  } else if (key == "attributes") {
    markSeen(frame, kSeenAttributes, key);
    frame.next = Expect::kAttributes;
  } else if (key == "ref") {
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

void FileReader::braceKey(Frame& frame, const std::string& key) {
  if (key == "ref") {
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
  slot(frame).setValue(&object);
  frame.kind = FrameKind::kDescription;
  frame.object = &object;
  frame.nested = true;
  descriptionKey(frame, key);
}

void FileReader::entryKey(Frame& frame, const std::string& key) {
  if (key == "name") {
    markSeen(frame, kSeenName, key);
    frame.next = Expect::kEntryName;
  } else if (key == "value") {
    markSeen(frame, kSeenValue, key);
    frame.next = Expect::kAttributeValue;
  } else {
    fail(tokenStart(), "unknown key " + inQuotes(key) +
                           " in an entry of \"attributes\": the keys are \"name\" and \"value\"");
  }
}

void FileReader::attributeName(Frame& frame, const std::string& key) {
  if (!attributeNames_.back().insert(key).second) {
    fail(tokenStart(), "the attribute " + inQuotes(key) +
                           " appears twice; names in the object form of \"attributes\" are "
                           "unique (the array form allows repeated names)");
  }
  frame.attribute = frame.object->addAttribute(decode(key));
  frame.next = Expect::kAttributeValue;
}

// Gathers the files of one database and links their refs once all are read.
class StoreBuilder {
 public:
  StoreBuilder() : store_(std::make_shared<Store>()) {}

  void add(std::string sourceName, std::string_view text) {
    if (text.empty()) {
      throw DescribeFileError(sourceName +
                              ": the file is empty; a describe file holds one JSON object, "
                              "{\"objects\": {...}}");
    }
    store_->sourceNames.push_back(std::move(sourceName));
    FileReader(*store_, refs_, text).read();
  }

  std::shared_ptr<Store> finish() {
    for (PendingRef& ref : refs_) {
      FileObject* target = store_->find(ref.name);
      if (target == nullptr) {
        throw DescribeFileError(store_->placeText(ref.place) + ": the ref names " +
                                inQuotes(ref.name) + ", which none of the files read describes");
      }
      ref.owner->attributeAt(ref.attribute).setValue(target);
    }
    refs_.clear();
    return std::move(store_);
  }

 private:
  std::shared_ptr<Store> store_;
  std::vector<PendingRef> refs_;
};

DescribeFileError cannotRead(const std::string& sourceName, const std::string& reason) {
  return DescribeFileError(sourceName + ": cannot read: " + reason);
}

std::string errnoText(int error) {
  return error == 0 ? std::string("unknown reason")
                    : std::error_code(error, std::generic_category()).message();
}

// `size` is empty when the file's size is not known.
DescribeFileError tooLarge(const std::string& sourceName, const std::string& size,
                           std::uintmax_t maxBytes) {
  return DescribeFileError(sourceName + ": too large: " + (size.empty() ? "" : size + " bytes, ") +
                           "more than the " + std::to_string(maxBytes) +
                           " bytes that a describe file may hold; split the descriptions over "
                           "several files read together");
}

std::string readFile(const std::filesystem::path& path, const std::string& sourceName,
                     std::uintmax_t maxBytes) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw cannotRead(sourceName, "it is a directory, not a file");
  }
  if (std::filesystem::is_regular_file(path, ignored)) {
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    if (!ignored && size > maxBytes) {
      throw tooLarge(sourceName, std::to_string(size), maxBytes);
    }
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw cannotRead(sourceName, errnoText(errno));
  }
  // Files whose size is not known beforehand, or that grow, stop at the limit.
  std::string text;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count > maxBytes - std::min<std::uintmax_t>(text.size(), maxBytes)) {
      throw tooLarge(sourceName, "", maxBytes);
    }
    text.append(buffer, count);
  }
  if (in.bad()) {
    throw cannotRead(sourceName, errnoText(errno));
  }
  return text;
}

}  // namespace

std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::load(
    const std::vector<std::filesystem::path>& files, std::uintmax_t maxFileBytes) {
  StoreBuilder builder;
  for (const std::filesystem::path& file : files) {
    std::string sourceName = file.string();
    std::string text = readFile(file, sourceName, maxFileBytes);
    builder.add(std::move(sourceName), text);
  }
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::parse(std::string_view json,
                                                                  std::string sourceName) {
  StoreBuilder builder;
  builder.add(std::move(sourceName), json);
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

std::shared_ptr<MetadataObject> DescribeFileDatabase::describe(std::u16string& name) {
  FileObject* object = store_->find(name);
  if (object == nullptr) {
    object = store_->find(upperCase(name));
  }
  if (object == nullptr) {
    throw Failure(Status::kInvalidArgument, "no stored object is named " + inQuotes(name));
  }
  return store_->share<MetadataObject>(object);
}

std::vector<DescribeFileDatabase::DescribedFile> DescribeFileDatabase::files() const {
  std::vector<DescribedFile> files;
  for (std::size_t source = 0; source < store_->sourceNames.size(); ++source) {
    DescribedFile& file = files.emplace_back();
    file.name = store_->sourceNames[source];
    if (source < store_->objectNamesBySource.size())
      file.objectNames = store_->objectNamesBySource[source];
  }
  return files;
}

std::vector<DefinedName> DescribeFileDatabase::definedNames() const {
  std::vector<DefinedName> names;
  for (const std::vector<std::u16string>& objectNames : store_->objectNamesBySource) {
    for (const std::u16string& name : objectNames) {
      names.push_back(DefinedName{name, store_->placeText(store_->find(name)->place())});
    }
  }
  return names;
}

DescribeFileDatabase::DescribeFileDatabase(std::shared_ptr<Store> store)
    : store_(std::move(store)) {}

DescribeFileDatabase::~DescribeFileDatabase() = default;

}  // namespace codewiz
