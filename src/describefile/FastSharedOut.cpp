/*
 * Splits a large file's stored objects among threads and merges the findings into the file's part
 * in file order. One walk over the top level records where each key and description stands, and
 * neighbouring spans are grouped into shares. Each share is read into a StorePart of its own,
 * while one further task reads the descriptions kept whole straight into the file's part. The
 * merge runs on the calling thread once the tasks are done.
 */
#include "describefile/FastSharedOut.h"

#if CODEWIZ_HAVE_SIMDJSON

#include <algorithm>
#include <string>
#include <utility>

#include "common/Parallel.h"
#include "describefile/FastValueReader.h"

namespace codewiz::describe_file::fast {

bool SharedOutReading::read(TopLevel& top) {
  const std::size_t threads = availableThreads();
  if (!part_.defers() || threads < 2 || text_.size() < 2 * kLeastShare) {
    return false;
  }
  std::vector<StoredSpan> spans;
  std::vector<Share> shares;
  KeptWhole kept;
  // The walk moves a copy, so after a false return the caller can still read from the first key
  // with its own `top`.
  TopLevel walked = top;
  try {
    spans = spansFrom(walked);
    // Aims at four shares per thread, but none smaller than kLeastShare: with 8 threads, 64 MiB
    // gives 2 MiB shares, while 16 MiB would give 512 KiB and is raised to 1 MiB.
    shares = sharesOf(spans, std::max(kLeastShare, text_.size() / (4 * threads)));
    if (shares.size() < 2) {
      return false;
    }
    // Filled only after the last plain return of false, because notSharedOut takes a non-empty
    // list to mean that the part may have been written to.
    kept.spans = keptWholeOf(spans);
    // The descriptions kept whole first: they take the longest.
    const std::size_t firstShare = kept.spans.empty() ? 0 : 1;
    // Only task 0 of the kept-whole kind writes to part_; the share tasks take just its store and
    // source and write to their own Share.
    forEachIndex(firstShare + shares.size(), [&](std::size_t task) {
      if (task < firstShare) {
        readKeptWhole(spans, kept);
      } else {
        readShare(spans, shares[task - firstShare]);
      }
    });
  } catch (const Doubt&) {
    return notSharedOut(kept);
  } catch (const simdjson::simdjson_error&) {
    return notSharedOut(kept);
  } catch (const DescribeFileError&) {
    return notSharedOut(kept);
  }
  // The merge stands outside the try: a Doubt from takeShare must reach FastFileReader::read,
  // since the part is already changed and false would promise otherwise.
  part_.reserveStoredObjects(spans.size());
  for (Share& share : shares) {
    takeShare(spans, share, kept);
    share.part.reset();
  }
  top = walked;
  return true;
}

std::vector<std::size_t> SharedOutReading::keptWholeOf(const std::vector<StoredSpan>& spans) const {
  std::vector<std::size_t> kept;
  for (std::size_t span = 0; span < spans.size(); ++span) {
    // Sharing out needs at least 2 MiB of text, so half the file is never below kLargestDeferred
    // and that limit alone decides here.
    if (!isDeferred(spans[span].description, text_.size())) {
      kept.push_back(span);
    }
  }
  return kept;
}

void SharedOutReading::readKeptWhole(const std::vector<StoredSpan>& spans, KeptWhole& kept) {
  Lines lines(text_);
  OpenLists lists;
  ondemand::parser parser;
  for (const std::size_t span : kept.spans) {
    const std::string_view description = spans[span].description;
    const SourcePlace beginAt = lines.placeAt(part_.source(), offsetOf(description.data()));
    FileObject& read = part_.newObject(beginAt);
    // Pushed in the order of kept.spans, which takeShare relies on.
    kept.read.push_back(&read);
    ValueReader(part_, lists, text_.substr(offsetOf(description.data())), beginAt)
        .readPiece(parser, description, read);
  }
}

bool SharedOutReading::notSharedOut(const KeptWhole& kept) {
  if (!kept.spans.empty()) {
    doubt();
  }
  return false;
}

std::vector<SharedOutReading::StoredSpan> SharedOutReading::spansFrom(TopLevel& top) {
  std::vector<StoredSpan> spans;
  // The caller has ruled out an empty object, so there is a first key; the closing brace is left
  // for the caller.
  do {
    StoredSpan span;
    span.key = top.quoted();
    top.expect(':');
    span.description = top.braces();
    spans.push_back(span);
  } while (top.take(','));
  return spans;
}

std::vector<SharedOutReading::Share> SharedOutReading::sharesOf(
    const std::vector<StoredSpan>& spans, std::size_t bytes) {
  std::vector<Share> shares;
  Lines lines(text_);
  std::size_t first = 0;
  while (first < spans.size()) {
    std::size_t end = first + 1;
    const char* const from = spans[first].key.data();
    // Measures from key to key: with `bytes` at 100 and keys at 0, 60 and 120, the first share
    // takes two spans. A long last description can carry a share past `bytes`.
    while (end < spans.size() && static_cast<std::size_t>(spans[end].key.data() - from) < bytes) {
      ++end;
    }
    Share share;
    share.first = first;
    share.end = end;
    share.start = lines.placeAt(part_.source(), offsetOf(from));
    shares.push_back(std::move(share));
    first = end;
  }
  return shares;
}

void SharedOutReading::readShare(const std::vector<StoredSpan>& spans, Share& share) {
  share.part = std::make_unique<StorePart>(part_.store(), part_.source());
  StorePart& part = *share.part;
  // A text block held from the start, so that dropping a description's
  // texts does not give the system back a block taken for them alone.
  part.texts.add({});
  OpenLists lists;
  ondemand::parser parser;
  const std::size_t from = offsetOf(spans[share.first].key.data());
  ValueReader reader(part, lists, text_.substr(from), share.start);
  for (std::size_t span = share.first; span < share.end; ++span) {
    const StoredSpan& stored = spans[span];
    const std::string_view name = ValueReader::wellFormed(reader.unquoted(parser, stored.key));
    // An escaped name is the parser's until it parses again.
    const bool inText =
        name.data() > stored.key.data() && name.data() < stored.key.data() + stored.key.size();
    // A view into the share's texts lives only as long as share.part, so the names must be used
    // before that is reset.
    share.names.push_back(inText ? name : StoredText(part.texts.add(name)).utf8());
    share.keyPlaces.push_back(reader.placeAt(stored.key.data()));
    share.beginPlaces.push_back(reader.placeAt(stored.description.data()));
    if (!isDeferred(stored.description, text_.size())) {
      continue;
    }
    FileObject& description = part.newObject(share.keyPlaces.back());
    const StorePart::Mark since = part.mark();
    reader.readPiece(parser, stored.description, description);
    // Type and count are noted before defer drops what was read.
    share.deferred.push_back(Share::Found{description.hasType() ? description.type() : 0,
                                          description.hasType(),
                                          static_cast<std::size_t>(description.count()), 0});
    part.defer(description, since, offsetOf(stored.description.data()), stored.description,
               share.beginPlaces.back());
    share.deferred.back().refsEnd = part.refs.size();
  }
}

void SharedOutReading::takeShare(const std::vector<StoredSpan>& spans, Share& share,
                                 KeptWhole& kept) {
  std::size_t deferred = 0;
  std::size_t ref = 0;
  for (std::size_t span = share.first; span < share.end; ++span) {
    const StoredSpan& stored = spans[span];
    FileObject* object =
        part_.newStoredObject(share.names[span - share.first], share.keyPlaces[span - share.first]);
    if (object == nullptr) {
      doubt();
    }
    if (!isDeferred(stored.description, text_.size())) {
      // kept.taken runs on from share to share, so shares must be taken in file order.
      object->takeDescriptionOf(*kept.read[kept.taken++]);
      continue;
    }
    const Share::Found& found = share.deferred[deferred];
    if (found.hasType) {
      object->setType(found.type);
    }
    object->setAttributes(0, found.count);
    part_.adoptDeferred(*object, share.part->deferred()[deferred]);
    // refsEnd is a running total: ends of 3 and 5 give the first deferred object refs 0 to 2 and
    // the second 3 and 4.
    for (; ref < found.refsEnd; ++ref) {
      part_.addRef(share.part->refs[ref].name, share.part->refs[ref].place);
    }
    ++deferred;
  }
  part_.addAttributeNamesOf(*share.part);
}

}  // namespace codewiz::describe_file::fast

#endif
