#include "visualbasic/TextOutput.h"

#include <new>

#include "common/Memory.h"

namespace codewiz {

void ReserveOutput(std::u16string& text, std::size_t length) {
  try {
    text.reserve(text.size() + length);
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// Printable ASCII stands in a literal as it is; every other character is
// written ChrW(code), so that the file is plain ASCII and reaches the server
// the same whatever code page reads it.
bool standsInQuotes(char16_t c) {
  return c >= 0x20 && c <= 0x7E;
}

std::size_t digitsOf(unsigned value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10)
    ++digits;
  return digits;
}

constexpr std::u16string_view kJoin = u" & ";
constexpr std::u16string_view kChrW = u"ChrW(";

}  // namespace

// The parts of a literal, runs in quotes and ChrW(n) each, are joined with " & ".
std::size_t pieceLength(StringLiteral literal) {
  if (literal.text.empty())
    return 2;
  std::size_t length = 0;
  std::size_t parts = 0;
  bool inQuotes = false;
  for (const char16_t c : literal.text) {
    if (standsInQuotes(c)) {
      if (!inQuotes) {
        ++parts;
        length += 2;
        inQuotes = true;
      }
      length += c == u'"' ? 2 : 1;
    } else {
      ++parts;
      length += kChrW.size() + digitsOf(c) + 1;
      inQuotes = false;
    }
  }
  return length + (parts - 1) * kJoin.size();
}

char16_t* writePiece(char16_t* out, StringLiteral literal) {
  if (literal.text.empty()) {
    *out++ = u'"';
    *out++ = u'"';
    return out;
  }
  bool inQuotes = false;
  bool first = true;
  for (const char16_t c : literal.text) {
    if (standsInQuotes(c)) {
      if (!inQuotes) {
        if (!first)
          out = std::copy(kJoin.begin(), kJoin.end(), out);
        *out++ = u'"';
        inQuotes = true;
      }
      *out++ = c;
      if (c == u'"')
        *out++ = u'"';
    } else {
      if (inQuotes)
        *out++ = u'"';
      if (!first)
        out = std::copy(kJoin.begin(), kJoin.end(), out);
      out = std::copy(kChrW.begin(), kChrW.end(), out);
      const std::size_t digits = digitsOf(c);
      unsigned value = c;
      for (std::size_t i = digits; i > 0; --i, value /= 10)
        out[i - 1] = static_cast<char16_t>(u'0' + value % 10);
      out += digits;
      *out++ = u')';
      inQuotes = false;
    }
    first = false;
  }
  if (inQuotes)
    *out++ = u'"';
  return out;
}

std::u16string visualBasicString(std::u16string_view text) {
  return Concat(StringLiteral{text});
}

void appendJoined(std::u16string& text, std::vector<std::u16string>& pieces) {
  std::size_t length = text.size();
  for (const std::u16string& piece : pieces)
    length += piece.size();
  text.reserve(length);
  populateForWriting(text.data() + text.size(), (length - text.size()) * sizeof(char16_t));
  for (std::u16string& piece : pieces) {
    text += piece;
    std::u16string().swap(piece);
  }
}

char16_t* extendText(std::u16string& text, std::size_t length) {
  const std::size_t size = text.size();
  if (text.capacity() - size < length) {
    // reserve() takes exactly what it is asked for: doubling keeps the
    // growth of a long text linear.
    text.reserve(std::max(size + length, 2 * text.capacity()));
  }
  text.resize(size + length);
  return text.data() + size;
}

}  // namespace codewiz
