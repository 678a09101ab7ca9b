#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "describefile/DescribeFileStore.h"
#include "describefile/FastTopLevel.h"

namespace codewiz::describe_file::fast {

// Descriptions read again when asked for are the many small ones; one of
// more than this is kept as read.
inline constexpr std::size_t kLargestDeferred = std::size_t{1} << 20;

// Whether a stored object's description, in a file of `fileBytes`, is read
// again when it is asked for (StorePart::defer), not kept as read.
inline bool isDeferred(std::string_view description, std::size_t fileBytes) {
  return description.size() <= kLargestDeferred && description.size() <= fileBytes / 2;
}

// A large file whose descriptions are read again when asked for is read
// on the threads, a share of its stored objects each: what the file's part
// keeps of a deferred description (its type, attribute count, sizes, hash
// and refs, and the names it uses) does not depend on the part that read
// it. The part then takes the shares' findings in file order, and reads
// itself the descriptions it keeps whole.
//
// The descriptions kept whole (a package's list of its subprograms, say)
// are read into the part meanwhile, on a thread of their own, and taken by
// their stored objects in file order too. Once they are, the part is no
// longer as it was, and a fault anywhere leaves the whole file to the
// exact reader.
class SharedOutReading {
 public:
  SharedOutReading(StorePart& part, std::string_view text) : part_(part), text_(text) {}

  // The stored objects from `top` on, into the part. False, with `top` and
  // the part as they were, when the file does not qualify or a share meets
  // anything but well-formed descriptions: reading it on one thread then
  // finds the same fault at the same place, or the first of several.
  bool read(TopLevel& top);

 private:
  // The least of a file that one thread reads when a file is shared out.
  static constexpr std::size_t kLeastShare = std::size_t{1} << 20;

  // A stored object as the top level of the file gives it.
  struct StoredSpan {
    std::string_view key;  // with its quotes
    std::string_view description;
  };

  // Consecutive stored objects of a file read on one thread, into a part of
  // their own, as far as the file's part needs them: their names and places, and of
  // each deferred one what reading it found (StorePart::defer).
  struct Share {
    std::size_t first;  // of the spans
    std::size_t end;
    SourcePlace start;  // of the first one's key
    std::unique_ptr<StorePart> part;
    std::vector<std::string_view> names;   // by span, from `first`
    std::vector<SourcePlace> keyPlaces;    // of each name
    std::vector<SourcePlace> beginPlaces;  // of each description
    struct Found {
      std::int32_t type;
      bool hasType;
      std::size_t count;
      std::size_t refsEnd;  // of the share's part's refs
    };
    std::vector<Found> deferred;  // of the deferred spans, in order
  };

  // The descriptions of a file shared out that are kept whole, and what
  // they were read into, in file order.
  struct KeptWhole {
    std::vector<std::size_t> spans;
    std::vector<FileObject*> read;
    std::size_t taken = 0;
  };

  std::vector<std::size_t> keptWholeOf(const std::vector<StoredSpan>& spans) const;
  // Reads each description kept whole into an object of the part's own,
  // which its stored object takes once it is made.
  void readKeptWhole(const std::vector<StoredSpan>& spans, KeptWhole& kept);
  // False, with the part as it was, when nothing was read into it.
  static bool notSharedOut(const KeptWhole& kept);
  std::vector<StoredSpan> spansFrom(TopLevel& top);
  std::vector<Share> sharesOf(const std::vector<StoredSpan>& spans, std::size_t bytes);
  void readShare(const std::vector<StoredSpan>& spans, Share& share);
  void takeShare(const std::vector<StoredSpan>& spans, Share& share, KeptWhole& kept);
  std::size_t offsetOf(const char* at) const { return static_cast<std::size_t>(at - text_.data()); }

  StorePart& part_;
  std::string_view text_;
};

}  // namespace codewiz::describe_file::fast
