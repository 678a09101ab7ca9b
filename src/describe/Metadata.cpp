/*
 * Reads an attribute's value by name through attribute(), turning a null result into a kNoObject
 * Failure that names the attribute.
 */
#include "describe/Metadata.h"

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {

Variant MetadataObject::read(const std::u16string& name) {
  const std::shared_ptr<MetadataAttribute> attribute = this->attribute(name);
  if (!attribute) {
    throw Failure(Status::kNoObject, "no attribute \"" + utf16ToUtf8(name) + "\" was given");
  }
  return attribute->value();
}

}  // namespace codewiz
