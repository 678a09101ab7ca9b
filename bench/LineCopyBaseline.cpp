// Compiled into the line-copy build of the core only (bench/CMakeLists.txt):
// there the core's names are in a namespace of their own and OutputLine copies
// the whole text for every line.
#include "LineCopyBaseline.h"

#include <chrono>
#include <stdexcept>

#include "Operations.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "loader/PackageLoader.h"
#include "model/PelgraPackage.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

namespace {
// Thrown from inside the line writing to unwind a generation that is over its limit. It carries
// nothing: the caller takes the time from the clock and the length from the text.
struct Stopped {};
using Clock = std::chrono::steady_clock;
// The maximum means no limit, since no clock reading is greater.
thread_local Clock::time_point deadline = Clock::time_point::max();
}  // namespace

// Called after every line of the line-copy build.
void lineCopyWritten(std::size_t) {
  if (Clock::now() > deadline)
    throw Stopped{};
}

}  // namespace codewiz

namespace linecopy_baseline {

struct LoadedPackage::Impl {
  std::shared_ptr<codewiz::DescribeFileDatabase> database;
  std::u16string packageName;
  codewiz::PelgraPackage package;
};

LoadedPackage::LoadedPackage(std::string_view json, const std::string& package)
    : impl_(std::make_unique<Impl>()) {
  impl_->database = codewiz::DescribeFileDatabase::parse(json);
  impl_->packageName = codewiz::utf8ToUtf16(package).value_or(u"");
  codewiz::Converter().Init(impl_->database);
  // The load takes its database from the thread's context, so Init has to come first.
  codewiz::LoadedPackage loaded =
      codewiz::PackageLoader::load(codewiz::Context().currentDatabase, impl_->packageName);
  impl_->package = std::move(loaded.package);
  if (!loaded.issues.empty())
    throw std::runtime_error("the synthetic package did not load cleanly");
}

// The text belongs to the thread, not to this object: destroying one instance also empties what
// another wrote on the same thread.
LoadedPackage::~LoadedPackage() {
  codewiz::bench::clearText();
}

const std::u16string& LoadedPackage::text() const {
  return codewiz::bench::generatedText();
}

LoadedPackage::Outcome LoadedPackage::generate(int operationIndex, const std::string& subprogram,
                                               double limitSeconds) {
  // An index out of range throws here; -1 becomes a huge size_t and is refused too.
  const codewiz::bench::Operation operation =
      codewiz::bench::kOperations.at(static_cast<std::size_t>(operationIndex));
  codewiz::bench::setTarget(operation, impl_->packageName);
  const std::u16string name = codewiz::utf8ToUtf16(subprogram).value_or(u"");
  Outcome outcome;
  const codewiz::Clock::time_point start = codewiz::Clock::now();
  // Limits above 1e9 seconds count as none, because converting the default 1e300 would overflow
  // the clock's integer ticks. With nanosecond ticks, 1e9 seconds is 1e18, which still fits 64
  // bits.
  codewiz::deadline = limitSeconds > 1e9
                          ? codewiz::Clock::time_point::max()
                          : start + std::chrono::duration_cast<codewiz::Clock::duration>(
                                        std::chrono::duration<double>(limitSeconds));
  try {
    codewiz::bench::generateOnly(impl_->package, operation, name);
  } catch (const codewiz::Stopped&) {
    // The lines written before the stop stay in the thread's text, so the length below measures
    // that prefix.
    outcome.complete = false;
  }
  outcome.seconds = std::chrono::duration<double>(codewiz::Clock::now() - start).count();
  // Lifted again so that later line writing on this thread is not stopped by an expired deadline.
  codewiz::deadline = codewiz::Clock::time_point::max();
  outcome.length = codewiz::bench::generatedText().size();
  return outcome;
}

}  // namespace linecopy_baseline
