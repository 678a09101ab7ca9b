#include "TestSupport.h"

#include "common/Text.h"

namespace codewiz::test {

std::u16string u(std::string_view utf8Text) { return utf8ToUtf16(utf8Text).value(); }

std::string utf8(std::u16string_view utf16) { return utf16ToUtf8(utf16); }

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

MessageRecorder::MessageRecorder() : shared_(std::make_shared<Shared>()) {
  previous_ = setMessageBoxHandler([shared = shared_](std::u16string_view text) {
    const std::lock_guard lock(shared->mutex);
    shared->messages.push_back(utf16ToUtf8(text));
  });
}

MessageRecorder::~MessageRecorder() { setMessageBoxHandler(std::move(previous_)); }

std::vector<std::string> MessageRecorder::messages() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->messages;
}

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string argumentObject(const Arg& arg) {
  std::string attributes = "\"name\": " + quoted(arg.name) +
                           ", \"DataType\": " + std::to_string(arg.dataType);
  if (!arg.ref.empty()) {
    attributes += ", \"RefTDO\": {\"ref\": " + quoted(arg.ref) + "}";
    attributes += ", \"TypeName\": " + quoted(arg.typeName);
  }
  attributes += ", \"IO mode\": " + quoted(arg.iomode) +
                ", \"DataSize\": " + std::to_string(arg.dataSize) +
                ", \"Precision\": 0, \"Scale\": 0, \"Next-Level-Arguments\": " +
                argumentList(arg.inner);
  return "{\"type\": 1, \"attributes\": {" + attributes + "}}";
}

std::string argumentList(const std::vector<Arg>& args) {
  std::string entries;
  for (const Arg& arg : args) {
    if (!entries.empty()) entries += ", ";
    entries += "{\"name\": " + quoted(arg.name) + ", \"value\": " + argumentObject(arg) + "}";
  }
  return "{\"attributes\": [" + entries + "]}";
}

std::string packageObject(const std::vector<Sub>& subprograms) {
  std::string entries;
  for (const Sub& sub : subprograms) {
    if (!entries.empty()) entries += ", ";
    entries += "{\"name\": " + quoted(sub.name) + ", \"value\": {\"type\": " +
               std::to_string(sub.type) + ", \"attributes\": {\"Arguments\": " +
               argumentList(sub.args) + "}}}";
  }
  return "{\"type\": 16, \"attributes\": {\"Subprograms\": {\"attributes\": [" + entries + "]}}}";
}

std::string describeFile(std::initializer_list<std::pair<std::string, std::string>> objects) {
  std::string members;
  for (const auto& [name, object] : objects) {
    if (!members.empty()) members += ", ";
    members += quoted(name) + ": " + object;
  }
  return "{\"objects\": {" + members + "}}";
}

std::string namedType(int typeCode, int collectionTypeCode) {
  std::string attributes = "\"TypeCode\": " + std::to_string(typeCode);
  if (typeCode != 108) attributes += ", \"CollectionTypeCode\": " + std::to_string(collectionTypeCode);
  return "{\"type\": 2, \"attributes\": {" + attributes + "}}";
}

}  // namespace codewiz::test
