#pragma once

// The dispatch identifiers of the late-bound contracts that the server, its
// describe adapter, the fake database and the tests share.
#include <windows.h>

#include <oaidl.h>

#include "wizard/GenerationOperation.h"

namespace codewiz::com::dispid {

// The describe facility of the Tessim library: the database object's
// Describe, a metadata object's Type and Count, an attribute's Name and
// value. An object's attributes and an attribute's value are also its
// default member, DISPID_VALUE.
inline constexpr DISPID kDescribe = 0x60010014;
inline constexpr DISPID kObjectType = 0x60010000;
inline constexpr DISPID kObjectCount = 0x60010001;
inline constexpr DISPID kAttributeName = 0x60010000;
inline constexpr DISPID kAttributeValue = 0x60010001;

// The members of _Converter and _Converter2, as Tessimcodewiz.idl numbers
// them: Init, then the operations as the core's table of them holds them.
inline constexpr DISPID kInit = 0x60030000;
constexpr DISPID dispatchIdOf(GenerationOperation operation) {
  return traitsOf(operation).dispatchId;
}
inline constexpr DISPID kGenProcCodeForVBClass =
    dispatchIdOf(GenerationOperation::kGenProcCodeForVBClass);
inline constexpr DISPID kGenCodeForVBModule =
    dispatchIdOf(GenerationOperation::kGenCodeForVBModule);
inline constexpr DISPID kGenProcCodeForVBModule =
    dispatchIdOf(GenerationOperation::kGenProcCodeForVBModule);
inline constexpr DISPID kGenCodeForVBScript =
    dispatchIdOf(GenerationOperation::kGenCodeForVBScript);
inline constexpr DISPID kGenProcCodeForVBScript =
    dispatchIdOf(GenerationOperation::kGenProcCodeForVBScript);
inline constexpr DISPID kGenVBClass = dispatchIdOf(GenerationOperation::kGenVBClass);
inline constexpr DISPID kGenVBClassHeader = dispatchIdOf(GenerationOperation::kGenVBClassHeader);
inline constexpr DISPID kDescribePackage = dispatchIdOf(GenerationOperation::kDescribePackage);

}  // namespace codewiz::com::dispid
