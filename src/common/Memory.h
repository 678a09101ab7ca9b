#pragma once

#include <cstddef>

namespace codewiz {

// Has the system back the bytes at `begin` with memory now, the work shared
// among threads (forEachIndex), so that writing them afterwards takes no page
// fault. Fresh memory otherwise faults at its first write, 4 KiB at a time on
// the writing thread, which for a text of hundreds of megabytes costs several
// times the copy that fills it. A request only: where the system has no such
// call, nothing happens and the writes fault as usual.
void populateForWriting(void* begin, std::size_t bytes);

}  // namespace codewiz
