/*
 * Keeps generated Visual Basic text within its line limits, working on the end of a buffer whose
 * last line is already closed with CR LF. Breaking marks the permitted positions in one scan,
 * fills lines greedily from those marks into a separate string, and replaces the old line only
 * once everything fits. A comment is placed by measuring the last line first.
 */
#include "visualbasic/LongLines.h"

#include <vector>

namespace codewiz {

namespace {

enum class Break : unsigned char { kNone, kAfterBlank, kInLiteral };

// Where the line may be broken: before the character at each position.
std::vector<Break> breaksOf(std::u16string_view line) {
  // One entry more than there are characters, since a blank that ends the line marks the position
  // behind it.
  std::vector<Break> breaks(line.size() + 1, Break::kNone);
  // Inside a literal, whether a character of its text begins at `at`: any
  // but a quote, or a doubled quote, which stands for one and stays whole.
  const auto textBeginsAt = [&line](std::size_t at) {
    return at < line.size() && (line[at] != u'"' || (at + 1 < line.size() && line[at + 1] == u'"'));
  };
  bool inLiteral = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (inLiteral) {
      if (c == u'"' && !textBeginsAt(i)) {
        inLiteral = false;
        continue;
      }
      // Steps over the second quote of a doubled pair, which would otherwise be taken for the
      // closing one.
      if (c == u'"')
        ++i;
      // Neither half of a split literal is left empty: "ab" can break only between a and b.
      if (textBeginsAt(i + 1))
        breaks[i + 1] = Break::kInLiteral;
      continue;
    }
    if (c == u'"') {
      inLiteral = true;
    } else if (c == u'\'') {
      break;  // a comment runs to the end of the line
    } else if (c == u' ' && i > 0 && line[i - 1] != u' ') {
      // Only the first blank after other text counts, so indentation offers no break.
      breaks[i + 1] = Break::kAfterBlank;  // between two words or symbols
    }
  }
  return breaks;
}

constexpr std::u16string_view kContinuation = u"_";
constexpr std::u16string_view kLiteralContinuation = u"\" & _";

std::size_t suffixLength(Break at) {
  return at == Break::kInLiteral ? kLiteralContinuation.size() : kContinuation.size();
}

std::size_t leadingBlanks(std::u16string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == u' ')
    ++blanks;
  return blanks;
}

}  // namespace

LineTooLong::LineTooLong(std::size_t length)
    : Failure(Status::kInvalidArgument,
              "a statement of " + std::to_string(length) + " characters does not fit into the " +
                  std::to_string(kMaxContinuations + 1) + " lines of " +
                  std::to_string(kMaxLineLength) + " characters that Visual Basic reads") {}

void breakLongLine(std::u16string& text, std::size_t lineStart) {
  const std::u16string line = text.substr(lineStart, text.size() - lineStart - 2);
  const std::vector<Break> breaks = breaksOf(line);
  const std::u16string indent(leadingBlanks(line) + 4, u' ');

  std::u16string broken;
  // The 8 covers the longest suffix (5), CR LF (2) and a reopening quote (1).
  broken.reserve(line.size() + (kMaxContinuations + 1) * (indent.size() + 8));
  std::size_t begin = 0;
  bool reopensLiteral = false;
  for (std::size_t continuations = 0;; ++continuations) {
    const std::size_t prefix = begin == 0 ? 0 : indent.size() + (reopensLiteral ? 1 : 0);
    if (prefix + line.size() - begin <= kMaxLineLength) {
      broken.append(line, begin);
      break;
    }
    if (continuations == kMaxContinuations)
      throw LineTooLong(line.size());
    // Zero can mean "none found" because the search starts behind `begin`.
    std::size_t at = 0;
    // With an indent of 6 and a reopened quote the prefix is 7, so a break inside a literal takes
    // at most 1011 characters: 7 + 1011 + 5 = 1023.
    for (std::size_t i = begin + 1; i < line.size() && prefix + i - begin < kMaxLineLength; ++i) {
      if (breaks[i] != Break::kNone &&
          prefix + i - begin + suffixLength(breaks[i]) <= kMaxLineLength)
        at = i;
    }
    if (at == 0)
      throw LineTooLong(line.size());
    broken.append(line, begin, at - begin);
    broken.append(breaks[at] == Break::kInLiteral ? kLiteralContinuation : kContinuation);
    broken.append(u"\r\n");
    broken.append(indent);
    reopensLiteral = breaks[at] == Break::kInLiteral;
    if (reopensLiteral)
      broken += u'"';
    begin = at;
  }
  broken.append(u"\r\n");
  text.resize(lineStart);
  text.append(broken);
}

void appendLineComment(std::u16string& text, std::span<const std::u16string> parts) {
  if (parts.empty())
    return;
  std::u16string comment = u" '";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    comment += i == 0 ? u" " : u"; ";
    comment += parts[i];
  }
  // Searches from before the closing CR LF, to find the previous line's end and not this one's.
  const std::size_t lastLine = text.rfind(u'\n', text.size() - 3);
  const std::size_t lineStart = lastLine == std::u16string::npos ? 0 : lastLine + 1;
  const std::size_t lineLength = text.size() - 2 - lineStart;
  // Neither length counts CR LF: a line of 1000 characters takes a comment of up to 23.
  if (lineLength + comment.size() <= kMaxLineLength) {
    text.insert(text.size() - 2, comment);
    return;
  }
  for (const std::u16string& part : parts) {
    text += u"' ";
    text += part;
    text += u"\r\n";
  }
}

}  // namespace codewiz
