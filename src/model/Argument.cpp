#include "model/Argument.h"

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"

namespace codewiz {

namespace {

// typeName() and iomode() return references, so their fixed results need strings that outlive the
// call; returning a temporary would dangle.
const std::u16string kNoText;
const std::u16string kIn = u"in";
const std::u16string kOut = u"out";
const std::u16string kInOut = u"in/out";

}  // namespace

// Allocates on first use; code that only reads tests `details_` instead, which keeps plain
// arguments small.
Argument::Details& Argument::details() {
  if (!details_)
    details_ = std::make_unique<Details>();
  return *details_;
}

const std::u16string& Argument::typeName() const {
  return details_ ? details_->typeName : kNoText;
}

// An empty name needs no allocation, because typeName() reads as empty without details. If details
// exist, the empty name must still be stored, or the former one would stay.
void Argument::setTypeName(std::u16string typeName) {
  if (!typeName.empty() || details_)
    details().typeName = std::move(typeName);
}

const std::u16string& Argument::iomode() const {
  switch (iomode_) {
    case Iomode::kEmpty:
      break;
    case Iomode::kIn:
      return kIn;
    case Iomode::kOut:
      return kOut;
    case Iomode::kInOut:
      return kInOut;
    case Iomode::kOther:
      // Relies on setIomode creating the details before it stores kOther.
      return details_->otherIomode;
  }
  return kNoText;
}

// The text of a former unusual mode is cleared, but the details stay because they may hold a type
// name. The text is stored before the code, so a failed allocation cannot leave kOther without
// details.
void Argument::setIomode(std::u16string iomode) {
  if (details_)
    details_->otherIomode.clear();
  if (iomode.empty()) {
    iomode_ = Iomode::kEmpty;
  } else if (iomode == kIn) {
    iomode_ = Iomode::kIn;
  } else if (iomode == kOut) {
    iomode_ = Iomode::kOut;
  } else if (iomode == kInOut) {
    iomode_ = Iomode::kInOut;
  } else {
    details().otherIomode = std::move(iomode);
    iomode_ = Iomode::kOther;
  }
}

bool Argument::IsObjectType() const {
  return isObjectTypeCode(dataType_);
}

bool Argument::IsArrayType() const {
  return dataType_ == TypeCode::kArray;
}

bool Argument::IsRecordType() const {
  return dataType_ == TypeCode::kRecord;
}

std::u16string_view Argument::vbTypeString() const {
  return vbTypeNameOf(dataType_);
}

// Resolves one level only: an array of code 12 gives 12, but an element that is itself an array
// gives the array code, which has no Visual Basic type. Throws when the array has no element
// description.
std::int16_t Argument::declaredTypeCode() const {
  return IsArrayType() ? elementDescription().dataType() : dataType_;
}

// Exact comparison: "IN" or "in out" is neither input nor output, so both.
Argument::Direction Argument::direction() const {
  switch (iomode_) {
    case Iomode::kIn:
      return Direction::kInput;
    case Iomode::kOut:
      return Direction::kOutput;
    // A missing mode counts as both, so such an argument is declared ByRef, bound with its value
    // and copied back.
    case Iomode::kEmpty:
    case Iomode::kInOut:
    case Iomode::kOther:
      break;
  }
  return Direction::kBoth;
}

// A missing list and an empty one fail with different statuses. The reference returned points into
// the list's member, so it must not outlive that member.
const Argument& Argument::elementDescription() const {
  if (!nextLevelArgumnets_) {
    throw Failure(Status::kNoObject,
                  "the array argument \"" + utf16ToUtf8(name_) + "\" has no element description");
  }
  if (nextLevelArgumnets_->Count() == 0) {
    throw Failure(Status::kPositionOutOfRange,
                  "the array argument \"" + utf16ToUtf8(name_) + "\" has no element description");
  }
  return *nextLevelArgumnets_->Item(1);
}

}  // namespace codewiz
