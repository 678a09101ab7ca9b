#include "describefile/FastTopLevel.h"

#if CODEWIZ_HAVE_SIMDJSON

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codewiz::describe_file::fast {

namespace {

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

}  // namespace

std::string_view TopLevel::braces() {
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

}  // namespace codewiz::describe_file::fast

#endif
