/*
 * Parses and evaluates the tokens of a compile-time condition in one pass by recursive descent,
 * with OR binding loosest, then AND, NOT, comparison and single values. A name that cannot be
 * looked up does not end the parse: it becomes an operand that may be TRUE, FALSE or NULL, and the
 * operators work out whether the result is fixed all the same. Text that cannot be parsed and
 * values of the wrong type raise a Stop, which both entry points at the end turn into a result.
 * Each call builds its own Evaluator, whose position in the tokens only moves forward.
 */
#include "source/CompileCondition.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "common/Text.h"
#include "source/SourceTree.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

// Parentheses deeper than this are not followed: no condition that people
// write nests so, and the reader keeps its stack small.
constexpr std::size_t kMostNesting = 64;

// The truth values that an operand may have, as bits: an operand that names
// something unknown may be any of them, and AND, OR and NOT carry the sets
// through, so that `FALSE AND unknown` is still known to be FALSE.
constexpr std::uint8_t kTrue = 1;
constexpr std::uint8_t kFalse = 2;
constexpr std::uint8_t kNullTruth = 4;
constexpr std::uint8_t kAnyTruth = kTrue | kFalse | kNullTruth;

// The type says which other member counts: `truths` for kBoolean, `integer` for kInteger, `text`
// for kText. A default Operand is the literal NULL, while `NULL AND TRUE` comes out as kBoolean
// with only the kNullTruth bit; isNull and evaluateStatic look for both forms.
struct Operand {
  enum class Type { kBoolean, kInteger, kText, kNull, kUnknown };

  Type type = Type::kNull;
  std::uint8_t truths = kNullTruth;  // kBoolean: which of the three it may be
  std::int64_t integer = 0;
  std::string text;

  static Operand boolean(std::uint8_t truths) { return {Type::kBoolean, truths, 0, {}}; }
  static Operand unknown() { return {Type::kUnknown, kAnyTruth, 0, {}}; }
};

std::string shownOperand(const Operand& operand) {
  switch (operand.type) {
    case Operand::Type::kInteger:
      return "the number " + std::to_string(operand.integer);
    case Operand::Type::kText:
      return "the text '" + operand.text + "'";
    default:
      return "a Boolean";
  }
}

// This and the next two take exactly one truth bit for each argument, not a set; combine feeds
// them the members of a set one by one.
std::uint8_t notTruth(std::uint8_t truth) {
  return truth == kTrue ? kFalse : truth == kFalse ? kTrue : kNullTruth;
}

std::uint8_t andTruth(std::uint8_t a, std::uint8_t b) {
  if (a == kFalse || b == kFalse) {
    return kFalse;
  }
  return a == kTrue && b == kTrue ? kTrue : kNullTruth;
}

std::uint8_t orTruth(std::uint8_t a, std::uint8_t b) {
  if (a == kTrue || b == kTrue) {
    return kTrue;
  }
  return a == kFalse && b == kFalse ? kFalse : kNullTruth;
}

// Every result of `op` over the members of the two sets.
template <typename Op>
std::uint8_t combine(std::uint8_t as, std::uint8_t bs, Op op) {
  // The loops visit the bits 1, 2 and 4. For `unknown AND FALSE` the sets are 7 and 2: the pairs
  // (1, 2), (2, 2) and (4, 2) all give kFalse, so the result is 2 and the unknown name no longer
  // matters. With `unknown AND TRUE` the pairs give 1, 2 and 4, and the result stays 7.
  std::uint8_t result = 0;
  for (std::uint8_t a = 1; a <= kNullTruth; a <<= 1) {
    for (std::uint8_t b = 1; b <= kNullTruth; b <<= 1) {
      if ((as & a) != 0 && (bs & b) != 0) {
        result |= op(a, b);
      }
    }
  }
  return result;
}

std::u16string upperName(const SourceToken& token) {
  std::u16string name = utf8ToUtf16(token.text).value_or(u"");
  return token.kind == Kind::kQuotedName ? name : upperCase(name);
}

// A problem that ends the evaluation: the database refuses the condition
// (`isError`), or the reader cannot read it as a static expression.
struct Stop {
  bool isError = false;
  std::string why;
};

// Each parse method starts at `at_`, takes what it understands and leaves the next token for its
// caller to judge. Tokens and names are only referred to, so both have to outlive the object. Run
// whole() once, then read the three accessors, which describe the first unknown operand it met.
class Evaluator {
 public:
  Evaluator(std::span<const SourceToken> tokens, const ConditionNames& names)
      : tokens_(tokens), names_(names) {}

  Operand whole() {
    if (tokens_.empty()) {
      throw Stop{true, "there is no condition"};
    }
    Operand value = disjunction(0);
    // The parse methods return at a token that cannot continue the expression, so leftovers have
    // to be caught here: `1 = 1 = 1` comes back as TRUE with `at_` on the second `=`.
    if (at_ < tokens_.size()) {
      throw Stop{false, "it is no static expression that the reader knows (at " +
                            tokens_[at_].describe() + ")"};
    }
    return value;
  }

  const std::string& unknownWhy() const { return unknownWhy_; }
  const std::u16string& awaitedPackage() const { return awaitedPackage_; }
  const std::string& flagName() const { return flagName_; }

 private:
  const SourceToken* peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }

  bool takeWord(std::string_view word) {
    if (peek() != nullptr && peek()->is(word)) {
      ++at_;
      return true;
    }
    return false;
  }

  bool takeSymbol(std::string_view symbol) {
    if (peek() != nullptr && peek()->isSymbol(symbol)) {
      ++at_;
      return true;
    }
    return false;
  }

  std::uint8_t truthsOf(const Operand& operand, std::string_view operation) const {
    switch (operand.type) {
      case Operand::Type::kBoolean:
        return operand.truths;
      case Operand::Type::kNull:
        return kNullTruth;
      case Operand::Type::kUnknown:
        return kAnyTruth;
      default:
        throw Stop{true,
                   std::string(operation) + " takes Boolean values, not " + shownOperand(operand)};
    }
  }

  // Types are checked only once an operator is seen, so a lone number passes through untouched,
  // which evaluateStatic needs for integer constants. The right side is parsed and checked even
  // when the left already decides: `TRUE OR 5` is an error, not TRUE.
  Operand disjunction(std::size_t depth) {
    Operand left = conjunction(depth);
    while (takeWord("OR")) {
      const Operand right = conjunction(depth);
      left = Operand::boolean(combine(truthsOf(left, "OR"), truthsOf(right, "OR"), orTruth));
    }
    return left;
  }

  Operand conjunction(std::size_t depth) {
    Operand left = negation(depth);
    while (takeWord("AND")) {
      const Operand right = negation(depth);
      left = Operand::boolean(combine(truthsOf(left, "AND"), truthsOf(right, "AND"), andTruth));
    }
    return left;
  }

  // NOT applies to a whole comparison, so `NOT a = b` means `NOT (a = b)`. The NOTs are counted in
  // a loop, not by recursion, so a long run of them takes no stack.
  Operand negation(std::size_t depth) {
    std::size_t nots = 0;
    while (takeWord("NOT")) {
      ++nots;
    }
    Operand value = comparison(depth);
    // An odd count flips once, each member of the set by itself: {FALSE, NULL}, 6, becomes {TRUE,
    // NULL}, 5. combine needs a second set, so kTrue serves as a single member that the lambda
    // ignores.
    if (nots % 2 == 1) {
      const std::uint8_t truths = truthsOf(value, "NOT");
      value = Operand::boolean(
          combine(truths, kTrue, [](std::uint8_t a, std::uint8_t) { return notTruth(a); }));
    } else if (nots > 0) {
      // Pairs of NOT cancel and leave the value as it is, but the call still throws for a number
      // or a text, so `NOT NOT 5` is refused like `NOT 5`.
      truthsOf(value, "NOT");
    }
    return value;
  }

  Operand comparison(std::size_t depth) {
    const Operand left = primary(depth);
    if (takeWord("IS")) {
      const bool negated = takeWord("NOT");
      if (!takeWord("NULL")) {
        throw Stop{false, "IS is not followed by [NOT] NULL"};
      }
      std::uint8_t truths = isNull(left);
      if (negated) {
        truths = combine(truths, kTrue, [](std::uint8_t a, std::uint8_t) { return notTruth(a); });
      }
      return Operand::boolean(truths);
    }
    static constexpr std::string_view kComparisons[] = {"=", "<>", "!=", "<=", ">=", "<", ">"};
    for (std::string_view symbol : kComparisons) {
      if (takeSymbol(symbol)) {
        return compare(left, primary(depth), symbol);
      }
    }
    return left;
  }

  // Gives a set of TRUE and FALSE only, since IS NULL is never itself NULL. The set {TRUE, NULL},
  // 5, may or may not be NULL and gives both; {TRUE, FALSE}, 3, gives FALSE although its value is
  // open.
  static std::uint8_t isNull(const Operand& operand) {
    switch (operand.type) {
      case Operand::Type::kNull:
        return kTrue;
      case Operand::Type::kUnknown:
        return kTrue | kFalse;
      case Operand::Type::kBoolean:
        if (operand.truths == kNullTruth) {
          return kTrue;
        }
        return (operand.truths & kNullTruth) != 0 ? kTrue | kFalse : kFalse;
      default:
        return kFalse;
    }
  }

  // The order of the checks matters. An unknown side comes first, because its type is not known
  // either and no mismatch can be claimed; then NULL, which may stand beside a value of any type;
  // only then are differing types an error.
  static Operand compare(const Operand& left, const Operand& right, std::string_view symbol) {
    using Type = Operand::Type;
    if (left.type == Type::kUnknown || right.type == Type::kUnknown) {
      return Operand::unknown();
    }
    if (left.type == Type::kNull || right.type == Type::kNull) {
      return Operand::boolean(kNullTruth);
    }
    if (left.type != right.type) {
      throw Stop{true, "cannot compare " + shownOperand(left) + " with " + shownOperand(right)};
    }
    int order = 0;
    if (left.type == Type::kBoolean) {
      const bool single = (left.truths == kTrue || left.truths == kFalse) &&
                          (right.truths == kTrue || right.truths == kFalse);
      if (!single) {
        return Operand::boolean(kAnyTruth);
      }
      // FALSE comes before TRUE.
      order = (left.truths == kTrue ? 1 : 0) - (right.truths == kTrue ? 1 : 0);
    } else if (left.type == Type::kInteger) {
      order = left.integer < right.integer ? -1 : left.integer > right.integer ? 1 : 0;
    } else {
      order = left.text.compare(right.text);
    }
    const bool holds = symbol == "="    ? order == 0
                       : symbol == "<"  ? order < 0
                       : symbol == "<=" ? order <= 0
                       : symbol == ">"  ? order > 0
                       : symbol == ">=" ? order >= 0
                                        : order != 0;
    return Operand::boolean(holds ? kTrue : kFalse);
  }

  Operand primary(std::size_t depth) {
    const SourceToken* token = peek();
    if (token == nullptr) {
      throw Stop{false, "it ends where a value is expected"};
    }
    if (takeSymbol("(")) {
      // `depth` counts the open parentheses, 0 outside. The 64th gives 63 + 1 = 64 and is let in;
      // the 65th gives 65 and stops the parse before it recurses again.
      if (depth + 1 > kMostNesting) {
        throw Stop{false, "its parentheses nest too deep"};
      }
      Operand inner = disjunction(depth + 1);
      if (!takeSymbol(")")) {
        throw Stop{false, "a ')' is missing"};
      }
      return inner;
    }
    ++at_;
    if (token->is("TRUE") || token->is("FALSE")) {
      return Operand::boolean(token->is("TRUE") ? kTrue : kFalse);
    }
    if (token->is("NULL")) {
      return Operand{};
    }
    // `at_` is already past the minus here, so peek() is the token after it. A sign before
    // anything but a number goes on to the switch, where the minus is no value.
    if (token->isSymbol("-") && peek() != nullptr && peek()->kind == Kind::kNumber) {
      Operand number = integerOf(*peek());
      ++at_;
      number.integer = -number.integer;
      return number;
    }
    switch (token->kind) {
      case Kind::kNumber:
        return integerOf(*token);
      case Kind::kString: {
        Operand text{Operand::Type::kText, 0, 0, stringLiteralContent(token->text)};
        return text;
      }
      case Kind::kDirective:
        return inquiry(*token);
      case Kind::kWord:
      case Kind::kQuotedName:
        return named(*token);
      default:
        throw Stop{false, "it is no static expression that the reader knows (at " +
                              token->describe() + ")"};
    }
  }

  // The number has to be used up to its last byte: 1.5 stops at the point and is refused, and so
  // is a number beyond 64 bits. Such a condition ends as unknown, not as an error.
  static Operand integerOf(const SourceToken& token) {
    Operand number{Operand::Type::kInteger, 0, 0, {}};
    const char* end = token.text.data() + token.text.size();
    const auto [stop, error] = std::from_chars(token.text.data(), end, number.integer);
    if (error != std::errc() || stop != end) {
      throw Stop{false, "the number " + std::string(token.text) + " is no PLS_INTEGER"};
    }
    return number;
  }

  Operand inquiry(const SourceToken& token) const {
    if (!token.text.starts_with("$$")) {
      throw Stop{false, "the directive " + std::string(token.text) + " stands in it"};
    }
    const std::u16string name = upperCase(utf8ToUtf16(token.text.substr(2)).value_or(u""));
    if (names_.flags != nullptr) {
      if (auto flag = names_.flags->inquiries.find(name); flag != names_.flags->inquiries.end()) {
        return operandOf(flag->second);
      }
    }
    return Operand{};  // an inquiry directive that is not set is NULL
  }

  static Operand operandOf(const CompileValue& value) {
    switch (value.kind) {
      case CompileValue::Kind::kBoolean:
        return Operand::boolean(value.boolean ? kTrue : kFalse);
      case CompileValue::Kind::kInteger:
        return Operand{Operand::Type::kInteger, 0, value.integer, {}};
      case CompileValue::Kind::kText:
        return Operand{Operand::Type::kText, 0, 0, value.text};
      default:
        return Operand{};
    }
  }

  // Of `schema.package.constant` only the last two parts are used in the lookup. For a qualified
  // name, a command-line flag wins over the value in any package; after it come the package in
  // scope, then `tree`, then `foreknown`.
  Operand named(const SourceToken& first) {
    std::vector<std::u16string> parts{upperName(first)};
    while (peek() != nullptr && peek()->isSymbol(".") && at_ + 1 < tokens_.size() &&
           (tokens_[at_ + 1].kind == Kind::kWord || tokens_[at_ + 1].kind == Kind::kQuotedName)) {
      parts.push_back(upperName(tokens_[at_ + 1]));
      at_ += 2;
    }
    if (peek() != nullptr && peek()->isSymbol("(")) {
      throw Stop{false, "it calls " + utf16ToUtf8(parts.back()) + ", which is no static value"};
    }
    if (parts.size() == 1 && names_.scope != nullptr) {
      return constantOf(*names_.scope, parts[0]);
    }
    if (parts.size() != 2 && parts.size() != 3) {
      return unknown(utf16ToUtf8(parts.back()) +
                         " is neither an inquiry directive ($$NAME) nor a constant of a package "
                         "(PACKAGE.CONSTANT)",
                     {}, {});
    }
    const std::u16string& package = parts[parts.size() - 2];
    const std::u16string& constant = parts.back();
    const std::u16string flag = package + u"." + constant;
    if (names_.flags != nullptr) {
      // --flag names are upper-cased, quoted or not.
      if (auto given = names_.flags->constants.find(upperCase(flag));
          given != names_.flags->constants.end()) {
        return operandOf(given->second);
      }
    }
    if (names_.scope != nullptr && names_.scope->name == package) {
      return constantOf(*names_.scope, constant);
    }
    const Package* holder = findPackage(names_.tree, package);
    if (holder == nullptr) {
      holder = findPackage(names_.foreknown, package);
    }
    // This is the one case that passes on a package name, so a filled awaitedPackage tells the
    // caller that the package itself was not found, not just its constant.
    if (holder == nullptr) {
      return unknown("no input holds package " + escapeControlCharacters(package), package, flag);
    }
    return constantOf(*holder, constant);
  }

  static const Package* findPackage(const SourceTree* tree, const std::u16string& name) {
    if (tree == nullptr) {
      return nullptr;
    }
    auto found = tree->packages.find(name);
    return found == tree->packages.end() ? nullptr : &found->second;
  }

  Operand constantOf(const Package& package, const std::u16string& constant) {
    if (auto value = package.constants.find(constant); value != package.constants.end()) {
      return operandOf(value->second);
    }
    const std::u16string flag = package.name + u"." + constant;
    if (package.variables.contains(constant)) {
      return unknown(escapeControlCharacters(flag) +
                         " is no BOOLEAN or PLS_INTEGER constant whose value is known here",
                     {}, flag);
    }
    return unknown("package " + escapeControlCharacters(package.name) + " declares no constant " +
                       escapeControlCharacters(constant),
                   {}, flag);
  }

  // Only the first unknown operand is kept, and a non-empty reason marks the slot as taken, so
  // `why` must not be empty. In `a.x = 1 OR b.y = 1` with neither package known, the message
  // speaks of A.
  Operand unknown(std::string why, const std::u16string& awaited, const std::u16string& flag) {
    if (unknownWhy_.empty()) {
      unknownWhy_ = std::move(why);
      awaitedPackage_ = awaited;
      flagName_ = escapeControlCharacters(flag);
    }
    return Operand::unknown();
  }

  std::span<const SourceToken> tokens_;
  const ConditionNames& names_;
  std::size_t at_ = 0;
  std::string unknownWhy_;
  std::u16string awaitedPackage_;
  std::string flagName_;
};

}  // namespace

ConditionOutcome evaluateCondition(std::span<const SourceToken> tokens,
                                   const ConditionNames& names) {
  Evaluator evaluator(tokens, names);
  ConditionOutcome outcome;
  try {
    const Operand value = evaluator.whole();
    switch (value.type) {
      case Operand::Type::kInteger:
      case Operand::Type::kText:
        outcome.kind = ConditionOutcome::Kind::kError;
        outcome.why = "it is " + shownOperand(value) + ", not a Boolean";
        return outcome;
      case Operand::Type::kNull:
        outcome.kind = ConditionOutcome::Kind::kNotTaken;
        return outcome;
      default:
        break;
    }
    // The outcome can be known when the value is not, because FALSE and NULL both mean not taken.
    // `unknown AND NULL` gives NULL, FALSE and NULL for its three pairs: the set 6, without TRUE,
    // which is not taken.
    if (value.truths == kTrue) {
      outcome.kind = ConditionOutcome::Kind::kTaken;
    } else if ((value.truths & kTrue) == 0) {
      outcome.kind = ConditionOutcome::Kind::kNotTaken;
    } else {
      outcome.kind = ConditionOutcome::Kind::kUnknown;
      outcome.why = evaluator.unknownWhy();
      outcome.awaitedPackage = evaluator.awaitedPackage();
      outcome.flagName = evaluator.flagName();
    }
  } catch (const Stop& stop) {
    // Only a Stop marked as an error means that the database refuses the condition; the others are
    // limits of this reader and end as unknown.
    outcome.kind = stop.isError ? ConditionOutcome::Kind::kError : ConditionOutcome::Kind::kUnknown;
    outcome.why = stop.why;
  }
  return outcome;
}

// Stricter than evaluateCondition: the value itself is wanted, so a set with more than one member,
// even {FALSE, NULL}, gives nullopt. A known NULL is a CompileValue of kind kNull, which is not
// the same as nullopt. Errors and unreadable expressions are not told apart.
std::optional<CompileValue> evaluateStatic(std::span<const SourceToken> tokens,
                                           const ConditionNames& names) {
  Evaluator evaluator(tokens, names);
  try {
    const Operand value = evaluator.whole();
    CompileValue result;
    switch (value.type) {
      case Operand::Type::kNull:
        return result;
      case Operand::Type::kInteger:
        result.kind = CompileValue::Kind::kInteger;
        result.integer = value.integer;
        return result;
      case Operand::Type::kBoolean:
        if (value.truths == kNullTruth) {
          return result;
        }
        if (value.truths != kTrue && value.truths != kFalse) {
          return std::nullopt;
        }
        result.kind = CompileValue::Kind::kBoolean;
        result.boolean = value.truths == kTrue;
        return result;
      default:
        return std::nullopt;
    }
  } catch (const Stop&) {
    return std::nullopt;
  }
}

}  // namespace codewiz::source
