// A describe facility that fails or answers strangely, at every one of its
// calls in turn: the fake injects the fault into the n-th metadata call of an
// operation, for every n, and each operation must then give exactly what the
// core's own loader gives when that read fails or gives that value (the text
// that its trap leaves, or an automation error naming the package), show the
// same messages, release every reference, and leave the converter as good as
// new for the next operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DecoratedMetadata.h"
#include "ServerTestSupport.h"
#include "common/Status.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "metadata/Metadata.h"
#include "wizard/Converter.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::server::test {
namespace {

constexpr wchar_t kExample[] = L"..\\..\\..\\..\\examples\\order_desk.json";
constexpr wchar_t kPackage[] = L"ORDER_DESK";
constexpr wchar_t kSubprogram[] = L"order_status";

// What a fault stands for in the core's terms: the read fails, or it gives
// this value in place of the facility's answer.
enum class Meaning {
  kFails,
  kEmpty,
  kNull,
  kForeignObject,
  kText,
  kNumber,
  kOverflow,
  kTextWithNul,
  kNullText
};

struct FaultKind {
  const wchar_t* member;  // FailWith or AnswerWith
  const wchar_t* name;
  Meaning meaning;
};

const FaultKind kFaultKinds[] = {
    {L"FailWith", L"exception", Meaning::kFails},
    {L"FailWith", L"E_FAIL", Meaning::kFails},
    {L"FailWith", L"RPC_E_DISCONNECTED", Meaning::kFails},
    {L"FailWith", L"E_OUTOFMEMORY", Meaning::kFails},
    {L"FailWith", L"Empty", Meaning::kEmpty},
    {L"AnswerWith", L"Null", Meaning::kNull},
    {L"AnswerWith", L"Error", Meaning::kFails},
    {L"AnswerWith", L"Unknown", Meaning::kFails},
    {L"AnswerWith", L"ForeignObject", Meaning::kForeignObject},
    {L"AnswerWith", L"Array", Meaning::kFails},
    {L"AnswerWith", L"Text", Meaning::kText},
    {L"AnswerWith", L"Number", Meaning::kNumber},
    {L"AnswerWith", L"Overflow", Meaning::kOverflow},
    {L"AnswerWith", L"TextWithNul", Meaning::kTextWithNul},
    {L"AnswerWith", L"NullText", Meaning::kNullText},
};

// Which calls of an operation get the fault: the n-th only, or every n-th.
enum class Choice { kAt, kEvery };

// The reads of the metadata layer by number, as the fake numbers its calls,
// and the fault of each.
class Injection {
 public:
  Injection(Choice choice, std::int32_t n, Meaning meaning)
      : choice_(choice), n_(n), meaning_(meaning) {}
  // The fault of the next read, if it has one.
  std::optional<Meaning> next() {
    ++reads_;
    const bool hit = choice_ == Choice::kAt ? reads_ == n_ : reads_ % n_ == 0;
    return hit ? std::optional(meaning_) : std::nullopt;
  }

 private:
  Choice choice_;
  std::int32_t n_;
  Meaning meaning_;
  std::int32_t reads_ = 0;
};

[[noreturn]] void injectedFailure() {
  throw Failure(Status::kTypeMismatch, "an injected fault");
}

// An object of no metadata kind: it answers no call, and its calls are
// none of the metadata layer's.
class ForeignDescription final : public MetadataObject {
 public:
  std::int32_t type() override { injectedFailure(); }
  std::int32_t count() override { injectedFailure(); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string&) override {
    injectedFailure();
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t) override { injectedFailure(); }
  const void* identity() const override { return this; }
};

class ForeignAttribute final : public MetadataAttribute {
 public:
  codewiz::Variant defaultValue() override { injectedFailure(); }
  codewiz::Variant value() override { injectedFailure(); }
  std::u16string name() override { injectedFailure(); }
};

// A value in place of the facility's answer. A failure replaces the call,
// an answer comes after it: the real call is made first, as the fake makes
// it, and may fail on its own.
codewiz::Variant replaced(Meaning meaning, const std::function<codewiz::Variant()>& real) {
  if (meaning == Meaning::kFails)
    injectedFailure();
  if (meaning == Meaning::kEmpty)
    return Empty{};
  const codewiz::Variant answer = real();
  switch (meaning) {
    case Meaning::kNull:
      return Null{};
    case Meaning::kForeignObject:
      return std::shared_ptr<MetadataObject>(std::make_shared<ForeignDescription>());
    case Meaning::kText:
      return std::u16string(u"not a number");
    case Meaning::kNumber:
      return std::int32_t{7};
    case Meaning::kOverflow:
      return std::int32_t{32768};
    case Meaning::kTextWithNul: {
      const auto* text = std::get_if<std::u16string>(&answer);
      return (text ? *text : u"text") + std::u16string(1, u'\0') + u"after";
    }
    default:
      return std::u16string();
  }
}

// The describe file's descriptions with the faults injected as the fake
// injects them, read by the core's loader: the expected outcome.
class FaultyObject final : public codewiz::test::ForwardingObject {
 public:
  FaultyObject(std::shared_ptr<MetadataObject> inner, Injection& injection)
      : ForwardingObject(std::move(inner)), injection_(injection) {}
  std::int32_t type() override {
    return number([&] { return ForwardingObject::type(); });
  }
  std::int32_t count() override {
    return number([&] { return ForwardingObject::count(); });
  }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override {
    return entry([&] { return ForwardingObject::attribute(name); });
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override {
    return entry([&] { return ForwardingObject::attribute(position); });
  }

 private:
  std::int32_t number(const std::function<std::int32_t()>& real) {
    const std::optional<Meaning> fault = injection_.next();
    if (!fault)
      return real();
    return toInt32(replaced(*fault, [&] { return codewiz::Variant(real()); }));
  }
  std::shared_ptr<MetadataAttribute> entry(
      const std::function<std::shared_ptr<MetadataAttribute>()>& real);
  std::shared_ptr<MetadataAttribute> decorate(
      std::shared_ptr<MetadataAttribute> attribute) override;

  Injection& injection_;
};

class FaultyAttribute final : public codewiz::test::ForwardingAttribute {
 public:
  FaultyAttribute(std::shared_ptr<MetadataAttribute> inner, Injection& injection)
      : ForwardingAttribute(std::move(inner)), injection_(injection) {}
  codewiz::Variant defaultValue() override {
    return faulty([&] { return ForwardingAttribute::defaultValue(); });
  }
  codewiz::Variant value() override {
    return faulty([&] { return ForwardingAttribute::value(); });
  }
  std::u16string name() override {
    const std::optional<Meaning> fault = injection_.next();
    if (!fault)
      return ForwardingAttribute::name();
    return toText(replaced(*fault, [&] { return codewiz::Variant(ForwardingAttribute::name()); }));
  }

 private:
  codewiz::Variant faulty(const std::function<codewiz::Variant()>& real) {
    const std::optional<Meaning> fault = injection_.next();
    return fault ? replaced(*fault, real) : real();
  }
  codewiz::Variant decorate(codewiz::Variant value) override {
    return codewiz::test::withDecoratedObject<FaultyObject>(std::move(value), injection_);
  }

  Injection& injection_;
};

std::shared_ptr<MetadataAttribute> FaultyObject::decorate(
    std::shared_ptr<MetadataAttribute> attribute) {
  return std::make_shared<FaultyAttribute>(std::move(attribute), injection_);
}

std::shared_ptr<MetadataAttribute> FaultyObject::entry(
    const std::function<std::shared_ptr<MetadataAttribute>()>& real) {
  const std::optional<Meaning> fault = injection_.next();
  if (!fault)
    return real();
  // Only an object will do; the fake makes the real call before answering.
  if (*fault == Meaning::kFails || *fault == Meaning::kEmpty)
    injectedFailure();
  real();
  if (*fault != Meaning::kForeignObject)
    injectedFailure();
  return std::make_shared<ForeignAttribute>();
}

using FaultyDatabase = codewiz::test::DecoratedDatabase<FaultyObject, Injection&>;

// What one operation gave, through COM or from the core.
struct Outcome {
  HRESULT status = S_OK;
  std::string text;
  std::string description;
  std::vector<std::string> messages;

  bool operator==(const Outcome&) const = default;
};

std::string show(const Outcome& outcome) {
  std::string shown = "status " + statusHex(static_cast<Status>(outcome.status)) + ", " +
                      std::to_string(outcome.text.size()) + " bytes of text";
  if (!outcome.description.empty())
    shown += ", \"" + outcome.description + "\"";
  for (const std::string& message : outcome.messages)
    shown += ", message \"" + message + "\"";
  return shown;
}

// What the callers of one row saw, for the record the sweep prints.
struct Tally {
  long long fullText = 0;
  long long otherText = 0;
  long long messageBoxes = 0;
  std::map<std::string, long long> errors;  // by status

  void add(const Outcome& outcome, const Outcome& clean) {
    if (!outcome.messages.empty())
      ++messageBoxes;
    if (FAILED(outcome.status))
      ++errors[statusHex(static_cast<Status>(outcome.status))];
    else if (outcome.text == clean.text)
      ++fullText;
    else
      ++otherText;
  }
  std::string shown() const {
    std::string text = "full text " + std::to_string(fullText) + ", other text " +
                       std::to_string(otherText) + ", message box " + std::to_string(messageBoxes);
    for (const auto& [status, times] : errors)
      text += ", error " + status + " " + std::to_string(times);
    return text;
  }
};

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(apartment_.status(), S_OK);
    converter_ = createConverter();
    ASSERT_TRUE(converter_);
    database_.emplace(kExample);
    ASSERT_TRUE(database_->get());
    IDispatch* db = database_->get();
    ASSERT_EQ(converter_->Init(&db), S_OK);
    descriptions_ = DescribeFileDatabase::load({std::filesystem::path(fixturePath(kExample))});
  }
  void TearDown() override {
    if (database_ && database_->get())
      noFaults();
    IDispatch* none = nullptr;
    if (converter_)
      converter_->Init(&none);
  }

  void noFaults() { callByName(*database_->get(), L"FailAt", {Variant::integer(0)}); }

  void inject(const FaultKind& kind, Choice choice, std::int32_t n) {
    IDispatch& db = *database_->get();
    callByName(db, kind.member, {Variant::text(kind.name)});
    callByName(db, choice == Choice::kAt ? L"FailAt" : L"FailEvery", {Variant::integer(n)});
  }

  Outcome throughCom(std::size_t operationIndex) {
    database_->resetCounts();
    const std::size_t shownBefore = messageBoxes_.shown().size();
    const Generated generated =
        generate(*converter_.Get(), operations()[operationIndex], kPackage, kSubprogram);
    Outcome outcome{generated.status, generated.text, {}, {}};
    if (FAILED(generated.status))
      outcome.description = utf8(takeErrorInfo().description);
    const std::vector<std::wstring> shown = messageBoxes_.texts();
    for (std::size_t i = shownBefore; i < shown.size(); ++i)
      outcome.messages.push_back(utf8(shown[i]));
    return outcome;
  }

  Outcome fromTheCore(std::size_t operationIndex, std::shared_ptr<Database> database) {
    Converter converter;
    converter.Init(std::move(database));
    std::u16string procedureName = u"order_status";
    const GenerationResult result = runGeneration(converter, kGenerationOperations[operationIndex],
                                                  u"ORDER_DESK", procedureName);
    converter.Init(nullptr);
    std::vector<std::string> messages;
    if (result.notAPackage)
      messages.push_back(utf16ToUtf8(result.notAPackage->message()));
    return Outcome{static_cast<HRESULT>(result.status), utf16ToUtf8(result.text),
                   utf16ToUtf8(result.description), std::move(messages)};
  }

  Outcome expected(std::size_t operationIndex, Choice choice, std::int32_t n, Meaning meaning) {
    Injection injection(choice, n, meaning);
    return fromTheCore(operationIndex, std::make_shared<FaultyDatabase>(descriptions_, injection));
  }

  Apartment apartment_;
  MessageBoxWatch messageBoxes_;
  ComPtr<_Converter> converter_;
  std::optional<FakeDatabase> database_;
  std::shared_ptr<DescribeFileDatabase> descriptions_;
};

TEST_F(FaultSweep, EveryCallOfEveryOperationFailingOrAnsweringStrangely) {
  const std::size_t operationCount = operations().size();
  std::vector<Outcome> fullTexts;
  std::vector<std::int32_t> calls;
  for (std::size_t op = 0; op < operationCount; ++op) {
    fullTexts.push_back(throughCom(op));
    calls.push_back(database_->invokeCount());
    ASSERT_EQ(fullTexts[op], fromTheCore(op, descriptions_)) << utf8(operations()[op].name);
    ASSERT_EQ(fullTexts[op].status, S_OK);
  }

  const std::int32_t mostCalls = *std::max_element(calls.begin(), calls.end());
  const auto start = std::chrono::steady_clock::now();
  long long injectionPoints = 0;
  for (const Choice choice : {Choice::kAt, Choice::kEvery}) {
    for (const FaultKind& kind : kFaultKinds) {
      const std::string row = std::string(choice == Choice::kAt ? "FailAt" : "FailEvery") + " n, " +
                              utf8(kind.member) + " " + utf8(kind.name);
      int mismatches = 0;
      Tally tally;
      // Beyond half the calls, every n-th call is the n-th only.
      const std::int32_t lastN = choice == Choice::kAt ? mostCalls : mostCalls / 2;
      for (std::int32_t n = 1; n <= lastN && mismatches < 3; ++n) {
        inject(kind, choice, n);
        for (std::size_t op = 0; op < operationCount; ++op) {
          if (n > calls[op])
            continue;
          ++injectionPoints;
          const Outcome got = throughCom(op);
          tally.add(got, fullTexts[op]);
          const Outcome want = expected(op, choice, n, kind.meaning);
          const std::int32_t live = database_->liveObjects();
          const bool namesPackage =
              SUCCEEDED(got.status) || got.description.find("\"ORDER_DESK\"") != std::string::npos;
          if (got != want || live != 0 || !namesPackage) {
            ++mismatches;
            ADD_FAILURE() << row << ", n = " << n << ", " << utf8(operations()[op].name)
                          << ":\n  through COM: " << show(got) << "\n  the loader: " << show(want)
                          << "\n  live objects afterwards: " << live;
          }
        }
        noFaults();
        const std::size_t op = static_cast<std::size_t>(n) % operationCount;
        const Outcome again = throughCom(op);
        if (again != fullTexts[op]) {
          ++mismatches;
          ADD_FAILURE() << row << ", n = " << n << ": the next " << utf8(operations()[op].name)
                        << " gave " << show(again);
        }
      }
      std::printf("%s: %s\n", row.c_str(), tally.shown().c_str());
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld injection points of %zu fault kinds, two ways of choosing, in %.0f s\n",
              injectionPoints, std::size(kFaultKinds), elapsed.count());
}

}  // namespace
}  // namespace codewiz::server::test
