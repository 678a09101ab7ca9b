/*
 * Turns text from string literals and command-line flags into compile-time values, and files the
 * flags under upper-cased names. set() checks the name and hands the value to fromWritten, which
 * tries NULL, the Booleans, a whole number and last plain text, so no value is refused. shown()
 * renders a value for messages.
 */
#include "source/CompileCondition.h"

#include <charconv>

#include "common/Text.h"

namespace codewiz::source {

std::string stringLiteralContent(std::string_view literal) {
  if (!literal.empty() && (literal.front() == 'N' || literal.front() == 'n')) {
    literal.remove_prefix(1);
  }
  if (!literal.empty() && (literal.front() == 'Q' || literal.front() == 'q')) {
    // Three bytes go at the front, as in `q'[`, and two at the back, so `q'[a]'` with its 6 bytes
    // keeps 1. Quotes inside this form are not doubled.
    return std::string(literal.substr(3, literal.size() >= 5 ? literal.size() - 5 : 0));
  }
  std::string content;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    content += literal[i];
    if (literal[i] == '\'') {
      ++i;  // a doubled quote
    }
  }
  return content;
}

CompileValue CompileValue::fromWritten(std::string_view written) {
  CompileValue value;
  const SourceToken word{SourceToken::Kind::kWord, written};
  if (word.is("NULL")) {
    return value;
  }
  if (word.is("TRUE") || word.is("FALSE")) {
    value.kind = Kind::kBoolean;
    value.boolean = word.is("TRUE");
    return value;
  }
  // from_chars accepts a minus but no plus, hence the skip.
  const char* begin = written.data() + (written.starts_with('+') ? 1 : 0);
  const char* end = written.data() + written.size();
  const auto [stop, error] = std::from_chars(begin, end, value.integer);
  // Digits with other text behind them, as in `12ab`, leave 12 in `integer` although the value
  // becomes a text, so read `kind` first. A number beyond 64 bits becomes a text too.
  if (error == std::errc() && stop == end && begin != end) {
    value.kind = Kind::kInteger;
    return value;
  }
  value.kind = Kind::kText;
  value.text = written.size() >= 2 && written.front() == '\'' && written.back() == '\''
                   ? stringLiteralContent(written)
                   : std::string(written);
  return value;
}

std::string CompileValue::shown() const {
  switch (kind) {
    case Kind::kBoolean:
      return boolean ? "TRUE" : "FALSE";
    case Kind::kInteger:
      return std::to_string(integer);
    case Kind::kText:
      return "'" + text + "'";
    default:
      return "NULL";
  }
}

bool CompileFlags::set(std::string_view name, std::string_view value) {
  if (name.starts_with("$$")) {
    name.remove_prefix(2);
  }
  const auto isNamePart = [](std::string_view part) {
    if (part.empty() ||
        !((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z') ||
          static_cast<unsigned char>(part[0]) >= 0x80)) {
      return false;
    }
    for (char c : part) {
      const bool ascii = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!ascii && c != '_' && c != '$' && c != '#' && static_cast<unsigned char>(c) < 0x80) {
        return false;
      }
    }
    return true;
  };
  const std::size_t dot = name.find('.');
  const std::optional<std::u16string> upper = utf8ToUtf16(name);
  if (!upper) {
    return false;
  }
  if (dot == std::string_view::npos) {
    if (!isNamePart(name)) {
      return false;
    }
    inquiries[upperCase(*upper)] = CompileValue::fromWritten(value);
    return true;
  }
  // A second point is no name character, so `a.b.c` fails here.
  if (!isNamePart(name.substr(0, dot)) || !isNamePart(name.substr(dot + 1))) {
    return false;
  }
  // A name that is set twice keeps the later value.
  constants[upperCase(*upper)] = CompileValue::fromWritten(value);
  return true;
}

}  // namespace codewiz::source
