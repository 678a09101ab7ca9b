/*
 * Keeps a description as an ordered list of named attributes, found by name or by position, each
 * holding a value or a failure. A failure stored by addFailing() comes out when value() is called,
 * so counting, finding and naming that attribute still work.
 */
#include "source/DescriptionNode.h"

#include "common/Text.h"

namespace codewiz::source {

Variant DescriptionAttribute::value() {
  if (failure_) {
    // Throws a copy and keeps the stored failure, so a second read fails the same way.
    throw *failure_;
  }
  return value_;
}

void DescriptionNode::add(std::u16string name, Variant value) {
  attributes_.push_back(std::make_shared<DescriptionAttribute>(std::move(name), std::move(value)));
}

void DescriptionNode::addFailing(std::u16string name, Failure failure) {
  attributes_.push_back(
      std::make_shared<DescriptionAttribute>(std::move(name), std::move(failure)));
}

std::int32_t DescriptionNode::type() {
  if (!type_) {
    throw Failure(Status::kInvalidArgument, "this description has no type");
  }
  return *type_;
}

std::shared_ptr<MetadataAttribute> DescriptionNode::attribute(const std::u16string& name) {
  // The first match wins: of two attributes added under one name, the later is reached by position
  // alone.
  for (const auto& candidate : attributes_) {
    if (candidate->name() == name) {
      return candidate;
    }
  }
  throw Failure(Status::kInvalidArgument,
                "the description has no attribute \"" + utf16ToUtf8(name) + "\"");
}

std::shared_ptr<MetadataAttribute> DescriptionNode::attribute(std::int32_t position) {
  // Positions count from 0: with three attributes, 0 to 2 are valid while 3 and -1 fail.
  if (position < 0 || static_cast<std::size_t>(position) >= attributes_.size()) {
    throw Failure(Status::kPositionOutOfRange, "the description has no attribute at position " +
                                                   std::to_string(position) + " (it has " +
                                                   std::to_string(attributes_.size()) + ")");
  }
  return attributes_[static_cast<std::size_t>(position)];
}

}  // namespace codewiz::source
