/*
 * Turns a status into the words and the hexadecimal code that messages show, and builds the
 * exception that carries a status together with its detail. statusNote joins the results of the
 * other two functions.
 */
#include "common/Status.h"

#include <cstdio>
#include <utility>

namespace codewiz {

std::string_view statusText(Status status) {
  switch (status) {
    case Status::kSuccess:
      return "Success";
    case Status::kInvalidArgument:
      return "Invalid procedure call or argument";
    case Status::kOverflow:
      return "Overflow";
    case Status::kOutOfMemory:
      return "Out of memory";
    case Status::kPositionOutOfRange:
      return "Subscript out of range";
    case Status::kTypeMismatch:
      return "Type mismatch";
    case Status::kOutOfStackSpace:
      return "Out of stack space";
    case Status::kNoObject:
      return "Object variable or With block variable not set";
    case Status::kDuplicateKey:
      return "This key is already associated with an element of this collection";
  }
  // A value outside the enumeration, which a cast can produce, leaves the switch and ends here.
  return "Unknown failure";
}

std::string statusHex(Status status) {
  char text[16];
  // The codes of failures are negative as signed numbers; %X expects an unsigned one.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

std::string statusNote(Status status) {
  std::string note(" (");
  note.append(statusText(status)).append(", ").append(statusHex(status)).append(")");
  return note;
}

Failure::Failure(Status status, std::string detail) : status_(status), detail_(std::move(detail)) {}

}  // namespace codewiz
