#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "DispatchObject.h"
#include "metadata/Metadata.h"

namespace codewiz::fake {

// Process-wide, for the tests: the metadata objects and attributes alive
// now, and the Invoke calls that they have answered.
inline std::atomic<std::int32_t> liveMetadataWrappers{0};
inline std::atomic<std::int32_t> metadataInvokeCount{0};

// The describe facility's two kinds of object, late-bound, over the core's
// descriptions. Each call goes to the description anew.
class MetadataWrapper : public DispatchObject {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID interfaceId, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 protected:
  MetadataWrapper();
  ~MetadataWrapper() override;
};

class MetadataObjectDispatch final : public MetadataWrapper {
 public:
  explicit MetadataObjectDispatch(std::shared_ptr<MetadataObject> object);

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;
  // The default member: an attribute by name (text) or by 0-based position.
  void answerAttribute(Call& call);

  std::shared_ptr<MetadataObject> object_;
};

class MetadataAttributeDispatch final : public MetadataWrapper {
 public:
  explicit MetadataAttributeDispatch(std::shared_ptr<MetadataAttribute> attribute);

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;

  std::shared_ptr<MetadataAttribute> attribute_;
};

// A description's value as automation carries it: a metadata object
// becomes VT_DISPATCH, the rest the matching plain type.
Variant toAutomation(const codewiz::Variant& value);

}  // namespace codewiz::fake
