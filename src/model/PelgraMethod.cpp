#include "model/PelgraMethod.h"

#include "model/DataTypeCodes.h"

namespace codewiz {

bool PelgraMethod::isFunction() const {
  return returnType_ != TypeCode::kNone;
}

// Collections (247, 248) count as objects here as they do for arguments: the
// result parameter holds a collection object, which only "Set" can copy.
bool PelgraMethod::IsObjectReturnType() const {
  return isObjectTypeCode(returnType_);
}

}  // namespace codewiz
