#pragma once

#include <windows.h>
#include <oaidl.h>

#include "com/Owned.h"
#include "metadata/Metadata.h"

namespace codewiz::server {

// The describe facility of a Tessim database object, reached late-bound. Every
// member of the metadata layer is one dispatch call (the member "value" two:
// its name is looked up at the time of the call); results are converted with
// the platform's own variant conversion. A call that fails, or a result that is
// not an object where one is needed, throws the Failure that the loader traps.
class DispatchDatabase final : public Database {
 public:
  explicit DispatchDatabase(IDispatch* database) : database_(database) {}

  std::shared_ptr<MetadataObject> describe(std::u16string& name) override;

 private:
  com::ComPtr<IDispatch> database_;
};

class DispatchMetadataObject final : public MetadataObject {
 public:
  explicit DispatchMetadataObject(com::ComPtr<IDispatch> object);

  std::int32_t type() override;
  std::int32_t count() override;
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  const void* identity() const override { return identity_.Get(); }

 private:
  com::ComPtr<IDispatch> object_;
  com::ComPtr<IUnknown> identity_;  // COM's identity of the object
};

class DispatchMetadataAttribute final : public MetadataAttribute {
 public:
  explicit DispatchMetadataAttribute(com::ComPtr<IDispatch> attribute)
      : attribute_(std::move(attribute)) {}

  codewiz::Variant defaultValue() override;
  codewiz::Variant value() override;
  std::u16string name() override;

 private:
  com::ComPtr<IDispatch> attribute_;
};

}  // namespace codewiz::server
