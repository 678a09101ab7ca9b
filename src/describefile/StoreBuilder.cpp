/*
 * Builds one store from several sources in three steps: reading each into its own part, joining
 * the stored names by shard, then replacing refs with the objects they name. A failure while
 * reading is kept by source instead of being thrown at once, so that joining can report the first
 * fault in file order whatever the threads' timing. Names must be joined before refs are looked
 * up, since the lookups go through the joined store. finish() runs these later steps and gives the
 * store away, so the builder has none afterwards.
 */
#include "describefile/StoreBuilder.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "common/Parallel.h"
#include "describefile/ExactFileReader.h"

namespace codewiz::describe_file {

StoreBuilder::StoreBuilder(std::vector<std::string> sourceNames, bool defers)
    : store_(std::make_shared<Store>()), failures_(sourceNames.size()) {
  // failures_ has taken its size from sourceNames already, so the names can be moved from here on.
  store_->sourceNames = std::move(sourceNames);
  store_->parts.resize(store_->sourceNames.size());
  if (defers) {
    store_->deferred = std::make_unique<DeferredDescriptions>(*store_);
  }
}

void StoreBuilder::readEach(const std::function<void(std::size_t)>& readSource) {
  try {
    forEachIndex(failures_.size(), [&](std::size_t source) {
      try {
        readSource(source);
      } catch (const DescribeFileError&) {
        // Each source writes only its own slot, so the threads need no lock here.
        failures_[source] = std::current_exception();
        throw;  // no further files are begun
      }
    });
  } catch (const DescribeFileError&) {
    // Kept in failures_: a name described twice before it comes first.
  }
}

bool StoreBuilder::read(std::size_t source, std::string_view text, FastFileReader& fastReader,
                        bool mayDefer) {
  // Thrown before the part is made, so the part of an empty file stays null, which joinShard()
  // allows for.
  if (text.empty()) {
    throw DescribeFileError(sourceName(source) +
                            ": the file is empty; a describe file holds one JSON object, "
                            "{\"objects\": {...}}");
  }
  std::unique_ptr<StorePart>& part = store_->parts[source];
  part = std::make_unique<StorePart>(*store_, static_cast<std::uint32_t>(source));
  part->setDefers(mayDefer && store_->deferred);
  if (!fastReader.read(*part, text)) {
    // A fresh part drops whatever the fast reader added before giving up. If the exact reader
    // throws, the part stays with the names read so far, which joinShard() still joins.
    part = std::make_unique<StorePart>(*store_, static_cast<std::uint32_t>(source));
    ExactFileReader::read(*part, text);
    return false;
  }
  if (part->deferred().empty()) {
    return false;
  }
  part->objects.releaseUnused();
  part->attributes.releaseUnused();
  return true;
}

// Needs a builder made with `defers`; otherwise store_->deferred is null.
void StoreBuilder::setSource(std::size_t source,
                             std::unique_ptr<DeferredDescriptions::Source> text) {
  store_->deferred->setSource(source, std::move(text));
}

std::shared_ptr<Store> StoreBuilder::finish() {
  joinNames();
  if (store_->deferred) {
    store_->deferred->prepare();
  }
  resolveRefs();
  return std::move(store_);
}

void StoreBuilder::joinNames() {
  std::vector<std::optional<Repeat>> firstRepeats(kNameShards);
  forEachIndex(firstRepeats.size(),
               [&](std::size_t shard) { firstRepeats[shard] = joinShard(shard); });
  std::optional<Repeat> first;
  for (const std::optional<Repeat>& repeat : firstRepeats) {
    // Smallest pair of source and position wins: of repeats at (2, 5) and (1, 9), the second is
    // reported.
    if (repeat && (!first || std::tie(repeat->source, repeat->named) <
                                 std::tie(first->source, first->named))) {
      first = repeat;
    }
  }
  for (std::size_t source = 0; source < store_->parts.size(); ++source) {
    if (first && first->source == source) {
      const StorePart::NamedObject& named = store_->parts[source]->namedObjects()[first->named];
      throw DescribeFileError(describedTwice(store_->placeText(named.object->place()), named.name,
                                             store_->placeText(first->earlier->place())));
    }
    // Tested after the repeat of the same source. Passing this loop also means that no source
    // failed, which resolveRefs() relies on when it dereferences every part.
    if (failures_[source]) {
      std::rethrow_exception(failures_[source]);
    }
  }
}

std::optional<StoreBuilder::Repeat> StoreBuilder::joinShard(std::size_t shard) {
  // One call alone fills each shard's map, so shards are joined side by side without locks.
  auto& byName = store_->byName[shard];
  std::size_t names = 0;
  for (const std::unique_ptr<StorePart>& part : store_->parts)
    names += part ? part->namedInShard(shard).size() : 0;
  byName.reserve(names);
  for (std::size_t source = 0; source < store_->parts.size(); ++source) {
    if (const std::unique_ptr<StorePart>& part = store_->parts[source]) {
      for (const std::size_t named : part->namedInShard(shard)) {
        const StorePart::NamedObject& object = part->namedObjects()[named];
        auto [entry, added] = byName.try_emplace(object.name, object.object);
        if (!added) {
          return Repeat{source, named, entry->second};
        }
      }
    }
    // The names a failed file gave before its fault are joined above; later files cannot hold the
    // first fault.
    if (failures_[source]) {
      break;
    }
  }
  return std::nullopt;
}

void StoreBuilder::resolveRefs() {
  constexpr std::size_t kRefsPerRound = 4096;
  const std::vector<std::unique_ptr<StorePart>>& parts = store_->parts;
  std::vector<std::vector<FileObject*>> targets(parts.size());
  std::vector<RefRound> rounds;
  for (std::size_t source = 0; source < parts.size(); ++source) {
    const std::size_t refs = parts[source]->refs.size();
    // Sized before the threads start: rounds of one part write to separate ranges of this vector,
    // which must not move.
    targets[source].resize(refs);
    // 10000 refs make the rounds [0, 4096), [4096, 8192) and [8192, 10000); a part without refs
    // makes none.
    for (std::size_t first = 0; first < refs; first += kRefsPerRound)
      rounds.push_back(RefRound{source, first, std::min(refs, first + kRefsPerRound)});
  }
  std::vector<std::optional<std::size_t>> misses(rounds.size());
  forEachIndex(rounds.size(), [&](std::size_t round) {
    const RefRound& refs = rounds[round];
    misses[round] = lookUpRefs(*parts[refs.source], refs, targets[refs.source]);
  });
  // Must come before the targets are set: a miss has left a null target, and the message needs the
  // refs' names, which setRefTargets() drops.
  throwForFirstMiss(rounds, misses);
  forEachIndex(parts.size(),
               [&](std::size_t source) { setRefTargets(*parts[source], targets[source]); });
}

std::optional<std::size_t> StoreBuilder::lookUpRefs(const StorePart& part, const RefRound& round,
                                                    std::vector<FileObject*>& targets) const {
  std::optional<std::size_t> first;
  for (std::size_t index = round.first; index < round.end; ++index) {
    const PendingRef& ref = part.refs[index];
    targets[index] = store_->find(ref.name);
    if (targets[index] == nullptr) {
      // Goes on after a miss, since a later index may stand earlier in the text.
      if (!first || comesBefore(round.source, ref.place, round.source, part.refs[*first].place))
        first = index;
    } else if (targets[index]->deferred()) {
      store_->deferred->referredTo(*targets[index]);
    }
  }
  return first;
}

bool StoreBuilder::comesBefore(std::size_t source, const SourcePlace& place,
                               std::size_t otherSource, const SourcePlace& other) {
  return std::tie(source, place.line, place.column) <
         std::tie(otherSource, other.line, other.column);
}

void StoreBuilder::throwForFirstMiss(const std::vector<RefRound>& rounds,
                                     const std::vector<std::optional<std::size_t>>& misses) const {
  const PendingRef* first = nullptr;
  std::size_t firstSource = 0;
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    if (!misses[round])
      continue;
    const std::size_t source = rounds[round].source;
    const PendingRef& ref = store_->parts[source]->refs[*misses[round]];
    if (first == nullptr || comesBefore(source, ref.place, firstSource, first->place)) {
      first = &ref;
      firstSource = source;
    }
  }
  if (first != nullptr) {
    throw DescribeFileError(store_->parts[firstSource]->placeText(first->place) +
                            ": the ref names " + inQuotes(first->name) +
                            ", which none of the files read describes");
  }
}

void StoreBuilder::setRefTargets(StorePart& part, const std::vector<FileObject*>& targets) {
  if (!targets.empty()) {
    part.attributes.forEach([&](FileAttribute& attribute) {
      if (attribute.kind() == FileAttribute::Kind::kRef) {
        // The attribute holds an index into its part's refs until now, and targets are in that
        // same order.
        attribute.setObject(targets[attribute.ref()]);
      }
    });
  }
  part.refs = {};
  part.refNames = TextBlocks();
}

}  // namespace codewiz::describe_file
