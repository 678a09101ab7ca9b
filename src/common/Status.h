#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace codewiz {

// Status codes as an automation client sees them (HRESULTs of the VB runtime's
// error facility), so that a failure reads the same through the Windows server
// as through the portable command.
enum class Status : std::int32_t {
  kSuccess = 0,
  kInvalidArgument = static_cast<std::int32_t>(0x800A0005),  // missing key or name
  kOverflow = static_cast<std::int32_t>(0x800A0006),         // value outside its type's range
  kOutOfMemory = static_cast<std::int32_t>(0x800A0007),
  kPositionOutOfRange = static_cast<std::int32_t>(0x800A0009),
  kTypeMismatch = static_cast<std::int32_t>(0x800A000D),
  kOutOfStackSpace = static_cast<std::int32_t>(0x800A001C),  // nesting too deep or cyclic
  kNoObject = static_cast<std::int32_t>(0x800A005B),
  kDuplicateKey = static_cast<std::int32_t>(0x800A01C9),
};

// The runtime's own wording of the status, e.g. "Subscript out of range".
std::string_view statusText(Status status);

// "0x800A0009", the form a user looks up.
std::string statusHex(Status status);

// Both, as messages append them: " (Subscript out of range, 0x800A0009)".
std::string statusNote(Status status);

// A failure on its way up to the public operation that reports it. `detail`
// says what was being done, in plain words, for messages and warnings.
class Failure : public std::exception {
 public:
  Failure(Status status, std::string detail);

  Status status() const { return status_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return detail_.c_str(); }

 private:
  Status status_;
  std::string detail_;
};

}  // namespace codewiz
