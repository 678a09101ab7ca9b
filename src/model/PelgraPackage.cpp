#include "model/PelgraPackage.h"

#include <optional>

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

void PelgraPackage::setName(const std::u16string& name) {
  // Character codes compared as they are: a change of letter case loads again.
  const bool changed = name != name_;
  name_ = name;
  if (changed)
    describe();
}

const PelgraMethodColl& PelgraPackage::requireMethods() const {
  if (!methods_) {
    throw Failure(Status::kNoObject,
                  "the package \"" + utf16ToUtf8(name_) + "\" has no list of subprograms");
  }
  return *methods_;
}

namespace {

// A generous estimate of the length of every wrapper, from the number of
// subprograms and arguments (more than most wrappers take). Reserving it at
// once spares copying a long text each time it outgrows its buffer; what is
// reserved and never written is never touched either. Only the subprograms and
// their argument lists are read, not every argument.
std::size_t estimatedLength(const PelgraMethodColl& methods, std::size_t packageNameLength) {
  std::size_t length = 0;
  for (const auto& entry : methods.NewEnum()) {
    const PelgraMethod& method = *entry.member;
    length += 500 + 3 * method.name().size() + packageNameLength;
    if (method.argments())
      length += 400 * static_cast<std::size_t>(method.argments()->Count());
  }
  return length;
}

}  // namespace

std::optional<std::int32_t> PelgraPackage::entryOf(std::int32_t position) const {
  const auto index = static_cast<std::size_t>(position - 1);
  if (index < methodEntries_.size())
    return methodEntries_[index];
  return std::nullopt;
}

bool PelgraPackage::outputIfWritable(std::int32_t position) const {
  const PelgraMethod& method = *requireMethods().Item(position);
  std::vector<LoadIssue>& findings = Context().generationIssues;
  const std::size_t firstFinding = findings.size();
  const std::optional<std::string> why = method.whyNotWritable();
  if (why) {
    LoadIssue& leftOut = findings.emplace_back();
    leftOut.subprogram = method.name();
    leftOut.status = Status::kInvalidArgument;
    leftOut.what = *why;
    leftOut.leavesOut = true;
  } else {
    OutputLine(u"");
    method.output();
  }
  for (std::size_t i = firstFinding; i < findings.size(); ++i)
    findings[i].entry = entryOf(position);
  return !why;
}

std::int32_t PelgraPackage::output() const {
  const PelgraMethodColl& methods = requireMethods();
  const std::int32_t count = methods.Count();
  ReserveOutput(estimatedLength(methods, Context().packageName.size()));
  std::int32_t written = 0;
  for (std::int32_t position = 1; position <= count; ++position) {
    if (outputIfWritable(position))
      ++written;
  }
  return written;
}

namespace {

std::string placeholderFinding(const TypePlaceholder& placeholder) {
  std::string text = placeholder.argument.empty() ? "the function's value: " : "";
  text += "data type " + std::to_string(placeholder.code);
  return text + " has no Visual Basic type: the text declares it \"As " +
         utf16ToUtf8(placeholder.text) + "\"";
}

}  // namespace

std::vector<LoadIssue> PelgraPackage::typePlaceholders(const std::u16string* onlyName) const {
  std::vector<LoadIssue> findings;
  if (!methods_)
    return findings;
  const std::int32_t count = methods_->Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    const PelgraMethod& method = *methods_->Item(position);
    if (onlyName && method.name() != *onlyName)
      continue;
    // A subprogram left out has no text to hold one.
    const std::vector<TypePlaceholder> placeholders =
        method.whyNotWritable() ? std::vector<TypePlaceholder>() : method.typePlaceholders();
    for (const TypePlaceholder& placeholder : placeholders) {
      LoadIssue& finding = findings.emplace_back();
      finding.entry = entryOf(position);
      finding.subprogram = method.name();
      finding.argument = placeholder.argument;
      finding.what = placeholderFinding(placeholder);
    }
    if (onlyName)
      break;  // outputMethod writes the first of that name only
  }
  return findings;
}

void PelgraPackage::outputMethod(const std::u16string& requestedName) const {
  const PelgraMethodColl& methods = requireMethods();
  const std::int32_t count = methods.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    const PelgraMethod& method = *methods.Item(position);
    if (method.name() == requestedName) {
      outputIfWritable(position);
      return;
    }
  }
}

}  // namespace codewiz
