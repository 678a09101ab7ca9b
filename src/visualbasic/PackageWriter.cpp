#include "visualbasic/PackageWriter.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "visualbasic/MethodWriter.h"
#include "visualbasic/VisualBasicNames.h"

namespace codewiz {

namespace {

// A generous estimate of the length of the wrappers of the methods at
// positions [first, end), from their numbers of arguments (more than most
// wrappers take). Reserving it at once spares copying a long text each time it
// outgrows its buffer; what is reserved and never written is never touched
// either. Only the subprograms and their argument lists are read, not every
// argument.
std::size_t estimatedLength(const PelgraMethodColl& methods, std::int32_t first, std::int32_t end,
                            std::size_t packageNameLength) {
  std::size_t length = 0;
  for (std::int32_t position = first; position < end; ++position) {
    const PelgraMethod& method = *methods.Item(position);
    length += 500 + 3 * method.name().size() + packageNameLength;
    if (method.argments())
      length += 400 * static_cast<std::size_t>(method.argments()->Count());
  }
  return length;
}

// A piece of the wrappers is worth a thread of its own from this many
// subprograms on; a smaller package is written on the calling thread.
constexpr std::int32_t kSubprogramsPerPieceAtLeast = 64;
// Pieces for each thread, so that the threads finish at about the same time
// although wrappers differ in length.
constexpr std::size_t kPiecesPerThread = 8;

std::size_t piecesFor(std::int32_t subprograms) {
  const unsigned threads = availableThreads();
  if (threads <= 1)
    return 1;
  const auto most = static_cast<std::size_t>(subprograms / kSubprogramsPerPieceAtLeast);
  return std::max<std::size_t>(1, std::min(most, threads * kPiecesPerThread));
}

// The wrappers of one piece, and what writing them found.
struct WrittenPiece {
  std::u16string text;
  // For an output that takes its pieces in UTF-8, the text in UTF-8 instead.
  std::string utf8;
  std::vector<LoadIssue> findings;
  std::vector<LoadIssue> placeholders;
  std::int32_t written = 0;
};

// Texts written and let go of, to be written into again: a piece that goes
// out in UTF-8 is converted as soon as it is written, and the threads then
// hold only the UTF-16 of the pieces they are writing, not of all of them.
class IdleTexts {
 public:
  std::u16string take() {
    const std::lock_guard lock(mutex_);
    if (idle_.empty())
      return {};
    std::u16string text = std::move(idle_.back());
    idle_.pop_back();
    return text;
  }
  void giveBack(std::u16string&& text) {
    text.clear();
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(text));
  }

 private:
  std::mutex mutex_;
  std::vector<std::u16string> idle_;
};

// Hands the pieces' UTF-8 on in order, each as soon as it and all before it
// are written: the thread that finishes the next piece hands on the ones
// waiting behind it, while the others go on writing theirs.
class PiecesInOrder {
 public:
  PiecesInOrder(std::vector<WrittenPiece>& written, Utf8Pieces& to)
      : written_(written), to_(to), finished_(written.size(), false) {}

  void finished(std::size_t piece) {
    std::unique_lock lock(mutex_);
    finished_[piece] = true;
    if (handing_)
      return;
    handing_ = true;
    while (next_ < finished_.size() && finished_[next_]) {
      std::string& text = written_[next_++].utf8;
      lock.unlock();
      to_.add(std::move(text));
      std::string().swap(text);
      lock.lock();
    }
    handing_ = false;
  }

 private:
  std::vector<WrittenPiece>& written_;
  Utf8Pieces& to_;
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::size_t next_ = 0;
  bool handing_ = false;
};

std::string placeholderFinding(const TypePlaceholder& placeholder) {
  std::string text = placeholder.argument.empty() ? "the function's value: " : "";
  text += "data type " + std::to_string(placeholder.code);
  return text + " has no Visual Basic type: the text holds it in a Variant";
}

template <typename Items>
void appendMoved(std::vector<Items>& items, std::vector<Items>& more) {
  items.insert(items.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<std::u16string> PackageWriter::procedureNames(const GenerationTarget& target) const {
  const PelgraMethodColl& methods = package_.requireMethods();
  const std::int32_t count = methods.Count();
  std::vector<std::u16string> names(static_cast<std::size_t>(count));
  VisualBasicNames scope = MethodWriter::moduleNames(target);
  for (std::int32_t position = 1; position <= count; ++position) {
    const PelgraMethod& method = *methods.Item(position);
    // A subprogram whose names no wrapper can carry takes no name from those
    // after it. One too long for Visual Basic's lines shows only once it is
    // written, and keeps the name it took.
    if (!MethodWriter(method).whyNotWritable())
      names[static_cast<std::size_t>(position - 1)] = scope.take(method.name());
  }
  return names;
}

bool PackageWriter::outputIfWritable(GenerationOutput& out, std::int32_t position,
                                     std::u16string_view procedure) const {
  const PelgraMethod& method = *package_.requireMethods().Item(position);
  std::vector<LoadIssue>& findings = out.findings;
  const std::size_t firstFinding = findings.size();
  // procedureNames gave no name to a subprogram that cannot be written: only
  // then is the reason looked for again, not for every wrapper.
  std::optional<std::string> why =
      procedure.empty() ? MethodWriter(method).whyNotWritable() : std::optional<std::string>();
  if (!why) {
    const std::size_t start = out.text.size();
    try {
      OutputLine(out, u"");
      MethodWriter(method).output(out, procedure);
      if (out.placeholders)
        notePlaceholders(position, *out.placeholders);
    } catch (const LineTooLong& tooLong) {
      out.text.resize(start);
      why = tooLong.detail();
    }
  }
  if (why) {
    LoadIssue& leftOut = findings.emplace_back();
    leftOut.subprogram = method.name();
    leftOut.status = Status::kInvalidArgument;
    leftOut.what = *why;
    leftOut.leavesOut = true;
    leftOut.finding = LoadIssue::Finding::kLeftOut;
  }
  for (std::size_t i = firstFinding; i < findings.size(); ++i)
    findings[i].entry = package_.entryOf(position);
  return !why;
}

void PackageWriter::notePlaceholders(std::int32_t position,
                                     std::vector<LoadIssue>& placeholders) const {
  const PelgraMethod& method = *package_.requireMethods().Item(position);
  for (const TypePlaceholder& placeholder : MethodWriter(method).typePlaceholders()) {
    LoadIssue& finding = placeholders.emplace_back();
    finding.entry = package_.entryOf(position);
    finding.subprogram = method.name();
    finding.argument = placeholder.argument;
    finding.what = placeholderFinding(placeholder);
    finding.finding = LoadIssue::Finding::kPlaceholder;
  }
}

std::int32_t PackageWriter::outputRange(GenerationOutput& out, std::int32_t first, std::int32_t end,
                                        const std::vector<std::u16string>& names) const {
  ReserveOutput(out.text, estimatedLength(package_.requireMethods(), first, end,
                                          out.target.packageName.size()));
  std::int32_t written = 0;
  for (std::int32_t position = first; position < end; ++position) {
    if (outputIfWritable(out, position, names[static_cast<std::size_t>(position - 1)]))
      ++written;
  }
  return written;
}

std::int32_t PackageWriter::output(GenerationOutput& out) const {
  const std::int32_t count = package_.requireMethods().Count();
  const std::vector<std::u16string> names = procedureNames(out.target);
  const std::size_t pieces = piecesFor(count);
  if (pieces <= 1)
    return outputRange(out, 1, count + 1, names);
  return outputInPieces(out, pieces, names);
}

// Each piece is written by a task with an output of its own; then the pieces'
// texts and findings are joined in their order, which is the order of the
// methods. A failure in a piece is the one of the lowest piece, as writing
// them in order would have met it first.
std::int32_t PackageWriter::outputInPieces(GenerationOutput& out, std::size_t pieces,
                                           const std::vector<std::u16string>& names) const {
  const std::int32_t count = package_.requireMethods().Count();
  // The tasks read a copy of the target of their own, not the caller's.
  const std::u16string packageName(out.target.packageName);
  GenerationTarget target = out.target;
  target.packageName = packageName;

  const auto firstOf = [count, pieces](std::size_t piece) {
    return static_cast<std::int32_t>(1 + piece * static_cast<std::size_t>(count) / pieces);
  };
  std::vector<WrittenPiece> written(pieces);
  IdleTexts idleTexts;
  std::optional<PiecesInOrder> inOrder;
  if (out.laterUtf8Pieces)
    inOrder.emplace(written, *out.laterUtf8Pieces);
  forEachIndex(pieces, [&](std::size_t index) {
    WrittenPiece& piece = written[index];
    if (out.laterUtf8Pieces)
      piece.text = idleTexts.take();
    GenerationOutput pieceOut{target, piece.text, piece.findings, nullptr,
                              out.placeholders ? &piece.placeholders : nullptr};
    piece.written = outputRange(pieceOut, firstOf(index), firstOf(index + 1), names);
    if (out.laterUtf8Pieces) {
      utf16ToUtf8(piece.text, piece.utf8);
      idleTexts.giveBack(std::move(piece.text));
      inOrder->finished(index);
    }
  });

  std::vector<std::u16string> texts;
  texts.reserve(out.laterUtf8Pieces ? 0 : pieces);
  std::size_t findings = out.findings.size();
  std::size_t placeholders = out.placeholders ? out.placeholders->size() : 0;
  for (const WrittenPiece& piece : written) {
    findings += piece.findings.size();
    placeholders += piece.placeholders.size();
  }
  out.findings.reserve(findings);
  if (out.placeholders)
    out.placeholders->reserve(placeholders);
  std::int32_t wrappers = 0;
  for (WrittenPiece& piece : written) {
    if (!out.laterUtf8Pieces)
      texts.push_back(std::move(piece.text));
    appendMoved(out.findings, piece.findings);
    if (out.placeholders)
      appendMoved(*out.placeholders, piece.placeholders);
    wrappers += piece.written;
  }
  if (!out.laterUtf8Pieces)
    appendJoined(out.text, texts);
  return wrappers;
}

std::vector<LoadIssue> PackageWriter::typePlaceholders() const {
  std::vector<LoadIssue> placeholders;
  if (!package_.methods())
    return placeholders;
  const std::int32_t count = package_.methods()->Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    // A subprogram left out has no text to hold one.
    if (!MethodWriter(*package_.methods()->Item(position)).whyNotWritable())
      notePlaceholders(position, placeholders);
  }
  return placeholders;
}

PackageWriter::Overloads PackageWriter::outputMethod(GenerationOutput& out,
                                                     const std::u16string& requestedName,
                                                     std::int32_t overload) const {
  const PelgraMethodColl& methods = package_.requireMethods();
  const std::int32_t count = methods.Count();
  Overloads found;
  std::int32_t chosen = 0;
  for (std::int32_t position = 1; position <= count; ++position) {
    if (methods.Item(position)->name() == requestedName && ++found.count == overload)
      chosen = position;
  }
  if (chosen != 0) {
    // Named as among the package's other procedures, so that the wrapper is
    // the same text as in the whole module.
    const std::vector<std::u16string> names = procedureNames(out.target);
    found.written = outputIfWritable(out, chosen, names[static_cast<std::size_t>(chosen - 1)]);
  }
  return found;
}

}  // namespace codewiz
