/*
 * Gives the exact reader's messages their wording: a lookup from what a frame expects next to a
 * sentence saying what has to stand there. It keeps no state, and each call builds a new string.
 */
#include "describefile/ExactReaderFrames.h"

namespace codewiz::describe_file::exact {

std::string expectation(Expect expect) {
  switch (expect) {
    case Expect::kTopLevel:
      return "a describe file must be one JSON object, {\"objects\": {...}}";
    case Expect::kObjectsMap:
      return "\"objects\" must be an object that maps names to descriptions";
    case Expect::kNamedDescription:
      return "a stored object's description must be an object with \"type\" and \"attributes\"";
    case Expect::kType:
      return "\"type\" must be an integer from -2147483648 to 2147483647";
    case Expect::kAttributes:
      return "\"attributes\" must be an array or an object";
    case Expect::kListEntry:
      return "an entry of \"attributes\" must be an object {\"name\": ..., \"value\": ...}";
    case Expect::kEntryName:
      return "\"name\" must be a string";
    case Expect::kAttributeValue:
      return "an attribute's value must be a number, a string, true, false, null, a description "
             "or a ref";
    case Expect::kRefName:
      return "\"ref\" must be a string, the name of a stored object";
    // A key is not a value, so this case has no sentence of its own and falls out to the general
    // one below. Naming it, with no default case, lets a compiler warn when an enumerator is
    // missing here.
    case Expect::kKey:
      break;
  }
  return "no value is expected here";
}

}  // namespace codewiz::describe_file::exact
