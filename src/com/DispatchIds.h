#pragma once

// The dispatch identifiers of the late-bound contracts that the server, its
// describe adapter, the fake database and the tests share.
#include <windows.h>

#include <oaidl.h>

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
// them.
inline constexpr DISPID kInit = 0x60030000;
inline constexpr DISPID kGenProcCodeForVBClass = 0x60030001;
inline constexpr DISPID kGenCodeForVBModule = 0x60030002;
inline constexpr DISPID kGenProcCodeForVBModule = 0x60030003;
inline constexpr DISPID kGenCodeForVBScript = 0x60030004;
inline constexpr DISPID kGenProcCodeForVBScript = 0x60030005;
inline constexpr DISPID kGenVBClass = 0x60030006;
inline constexpr DISPID kGenVBClassHeader = 0x60030007;
inline constexpr DISPID kDescribePackage = 0x60030008;

}  // namespace codewiz::com::dispid
