/*
 * Default ways of reading a description, built from the two virtual attribute() calls, with a
 * missing attribute or entry turned into a Failure.
 */
#include "metadata/Metadata.h"

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {

Variant MetadataObject::read(const std::u16string& name) {
  // The new variable hides the method of the same name, so this-> is required.
  const std::shared_ptr<MetadataAttribute> attribute = this->attribute(name);
  if (!attribute) {
    throw Failure(Status::kNoObject, "no attribute \"" + utf16ToUtf8(name) + "\" was given");
  }
  return attribute->value();
}

Variant MetadataObject::readEntry(std::int32_t position) {
  const std::shared_ptr<MetadataAttribute> entry = this->attribute(position);
  if (!entry) {
    throw Failure(Status::kNoObject, "the list gave no entry");
  }
  return entry->defaultValue();
}

MetadataObject& MetadataObject::readObject(const std::u16string& name,
                                           std::shared_ptr<MetadataObject>& holder) {
  // A null object throws before the assignment, so the dereference is sound; the reference lasts
  // until holder changes.
  holder = toMetadataObject(read(name));
  return *holder;
}

MetadataObject& MetadataObject::readEntryObject(std::int32_t position,
                                                std::shared_ptr<MetadataObject>& holder) {
  holder = toMetadataObject(readEntry(position));
  return *holder;
}

}  // namespace codewiz
