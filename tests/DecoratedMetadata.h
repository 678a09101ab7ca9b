#pragma once

// What the tests' decorators of descriptions share: objects and attributes
// that pass every call on to others, so that a decorator writes only what it
// changes, and a database whose descriptions are decorated, all the way down.
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "metadata/Metadata.h"

namespace codewiz::test {

// Passes each call on to the inner object, and the attributes that it gives
// through decorate(). read(), readEntry() and their object forms stay the
// interface's own, which call attribute(): a description held in memory
// would answer them itself, past the decoration.
class ForwardingObject : public MetadataObject {
 public:
  explicit ForwardingObject(std::shared_ptr<MetadataObject> inner) : inner_(std::move(inner)) {}

  std::int32_t type() override { return inner_->type(); }
  std::int32_t count() override { return inner_->count(); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override {
    return decorate(inner_->attribute(name));
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override {
    return decorate(inner_->attribute(position));
  }
  const void* identity() const override { return inner_->identity(); }

 protected:
  virtual std::shared_ptr<MetadataAttribute> decorate(
      std::shared_ptr<MetadataAttribute> attribute) = 0;

 private:
  std::shared_ptr<MetadataObject> inner_;
};

// Passes each call on to the inner attribute, and the values that it gives
// through decorate().
class ForwardingAttribute : public MetadataAttribute {
 public:
  explicit ForwardingAttribute(std::shared_ptr<MetadataAttribute> inner)
      : inner_(std::move(inner)) {}

  Variant defaultValue() override { return decorate(inner_->defaultValue()); }
  Variant value() override { return decorate(inner_->value()); }
  std::u16string name() override { return inner_->name(); }

 protected:
  virtual Variant decorate(Variant value) = 0;

 private:
  std::shared_ptr<MetadataAttribute> inner_;
};

// The value, with the object that it may hold made Decorated(object, extra...).
template <typename Decorated, typename... Extra>
Variant withDecoratedObject(Variant value, Extra&&... extra) {
  if (auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value); object && *object) {
    return std::shared_ptr<MetadataObject>(
        std::make_shared<Decorated>(*object, std::forward<Extra>(extra)...));
  }
  return value;
}

// The descriptions of another database, each made Decorated(description,
// extra...). What else a database tells stays the interface's default,
// whatever the inner one tells: among it, reads one at a time and in their
// order, as a decorator that counts or fails calls needs.
template <typename Decorated, typename... Extra>
class DecoratedDatabase final : public Database {
 public:
  explicit DecoratedDatabase(std::shared_ptr<Database> inner, Extra... extra)
      : inner_(std::move(inner)), extra_(extra...) {}

  std::shared_ptr<MetadataObject> describe(std::u16string& name) override {
    return std::apply(
        [&](auto&... extra) {
          return std::make_shared<Decorated>(inner_->describe(name), extra...);
        },
        extra_);
  }

 private:
  std::shared_ptr<Database> inner_;
  std::tuple<Extra...> extra_;
};

}  // namespace codewiz::test
