#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Status.h"
#include "metadata/Metadata.h"

namespace codewiz::source {

// An attribute of a description built in memory. One that holds a failure
// throws it when its value is read: how a subprogram whose arguments cannot
// be described reaches the loader, which leaves it out with a warning.
class DescriptionAttribute final : public MetadataAttribute {
 public:
  DescriptionAttribute(std::u16string name, Variant value)
      : name_(std::move(name)), value_(std::move(value)) {}
  DescriptionAttribute(std::u16string name, Failure failure)
      : name_(std::move(name)), failure_(std::move(failure)) {}

  Variant defaultValue() override { return value(); }
  Variant value() override;
  std::u16string name() override { return name_; }

 private:
  std::u16string name_;
  Variant value_;
  std::optional<Failure> failure_;
};

// A description built in memory: a stored object, an argument entry or a
// list, with its attributes in order. Without a type, type() fails, as it
// does for the lists of a describe file.
class DescriptionNode final : public MetadataObject {
 public:
  explicit DescriptionNode(std::optional<std::int32_t> type = std::nullopt) : type_(type) {}

  void add(std::u16string name, Variant value);
  void addFailing(std::u16string name, Failure failure);

  std::int32_t type() override;
  std::int32_t count() override { return static_cast<std::int32_t>(attributes_.size()); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  const void* identity() const override { return this; }

 private:
  std::optional<std::int32_t> type_;
  std::vector<std::shared_ptr<DescriptionAttribute>> attributes_;
};

}  // namespace codewiz::source
