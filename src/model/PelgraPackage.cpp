#include "model/PelgraPackage.h"

#include "common/Status.h"
#include "common/Text.h"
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

void PelgraPackage::output() const {
  const PelgraMethodColl& methods = requireMethods();
  const std::int32_t count = methods.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    const PelgraMethod& method = *methods.Item(position);
    OutputLine(u"");
    method.output();
  }
}

void PelgraPackage::outputMethod(const std::u16string& requestedName) const {
  const PelgraMethodColl& methods = requireMethods();
  const std::int32_t count = methods.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    const PelgraMethod& method = *methods.Item(position);
    if (method.name() == requestedName) {
      OutputLine(u"");
      method.output();
      return;
    }
  }
}

}  // namespace codewiz
