#include "source/SourceParser.h"

#include <algorithm>
#include <array>
#include <functional>

#include "common/Text.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

// The next token of a unit's text; a last ';' and a line "/" end it too.
SourceToken nextOfUnit(SourceLexer& lexer) {
  SourceToken token = lexer.next();
  if (token.kind == Kind::kSlashLine) {
    return SourceToken{};
  }
  if (token.isSymbol(";")) {
    SourceLexer ahead = lexer;
    const SourceToken after = ahead.next();
    if (after.kind == Kind::kEnd || after.kind == Kind::kSlashLine) {
      return SourceToken{};
    }
  }
  return token;
}

bool sameWord(std::string_view a, std::string_view b) {
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

// Whether two units say the same: the same tokens, whatever blanks, comments
// and letter case of words stand between them and a last ';', their
// substitution variables replaced with the values they have now.
bool sameTokens(std::string_view first, std::string_view second,
                const SubstitutionState* substitution) {
  SourceLexer a(first, substitution);
  SourceLexer b(second, substitution);
  while (true) {
    const SourceToken x = nextOfUnit(a);
    const SourceToken y = nextOfUnit(b);
    if (x.kind != y.kind) {
      return false;
    }
    if (x.kind == Kind::kEnd) {
      return true;
    }
    if (x.kind == Kind::kWord ? !sameWord(x.text, y.text) : x.text != y.text) {
      return false;
    }
  }
}

}  // namespace

std::optional<SourceParser::Definition> SourceParser::definitionOf(
    const std::u16string& name) const {
  if (auto package = tree_.packages.find(name); package != tree_.packages.end()) {
    return Definition{UnitKind::kPackage, package->second.place, package->second.text};
  }
  if (auto type = tree_.types.find(name); type != tree_.types.end()) {
    return Definition{UnitKind::kType, type->second.place, type->second.text};
  }
  if (auto table = tree_.tables.find(name); table != tree_.tables.end()) {
    return Definition{UnitKind::kTable, table->second.place, table->second.text};
  }
  if (auto view = tree_.views.find(name); view != tree_.views.end()) {
    return Definition{UnitKind::kView, view->second.place, view->second.text};
  }
  return std::nullopt;
}

void SourceParser::forgetDefinition(const std::u16string& name) {
  tree_.packages.erase(name);
  tree_.types.erase(name);
  tree_.tables.erase(name);
  tree_.views.erase(name);
}

bool SourceParser::unitRead(UnitKind kind, const char* end, const SourcePlace& place,
                            UnitText& text) {
  claimRemarks();
  text = unitText(end);
  return mayDefine(kind, place, text);
}

// A unit read whole: whether its name may be defined, as the database decides
// it. CREATE refuses a name that is taken; OR REPLACE replaces an object of
// its own kind, the later unit in the order of the inputs; a unit that could
// not be parsed gives way to a later one of its name.
bool SourceParser::mayDefine(UnitKind kind, const SourcePlace& place, const UnitText& text) {
  const std::optional<Definition> earlier = definitionOf(unit_.name);
  if (earlier) {
    if (!mayReplace(*earlier, kind, place, text)) {
      return false;
    }
    forgetDefinition(unit_.name);
  }
  if (!tree_.brokenUnits.empty()) {
    tree_.brokenUnits.erase(unit_.name);
  }
  return true;
}

bool SourceParser::mayReplace(const Definition& earlier, UnitKind kind, const SourcePlace& place,
                              const UnitText& text) {
  static constexpr std::array<std::string_view, 5> kKindWords = {"", "package", "type", "table",
                                                                 "view"};
  const std::string name = utf16ToUtf8(unit_.name);
  const std::string kindWord(kKindWords[static_cast<std::size_t>(kind)]);
  if (earlier.kind != kind) {
    refuse(tree_.placeText(place) + ": " + name + " is already defined at " +
           tree_.placeText(earlier.place) + " as a " +
           std::string(kKindWords[static_cast<std::size_t>(earlier.kind)]) + ", and a " + kindWord +
           " cannot replace it");
    return false;
  }
  if (!unit_.orReplace) {
    refuse(tree_.placeText(place) + ": " + name + " is already defined at " +
           tree_.placeText(earlier.place) +
           "; CREATE refuses a name that is taken (CREATE OR REPLACE replaces it)");
    return false;
  }
  const std::optional<std::string_view> earlierText = textOf(earlier.text);
  const std::optional<std::string_view> laterText = textOf(text);
  if (!earlierText || !laterText || !sameTokens(*earlierText, *laterText, tokens_.substitution())) {
    tree_.warnings.push_back({place,
                              "the " + kindWord + " " + name + " replaces the one at " +
                                  tree_.placeText(earlier.place) + ", whose text differs",
                              {}});
  }
  return true;
}

UnitText SourceParser::unitText(const char* lastEnd) const {
  const char* end = tokens_.scriptEndOf(lastEnd);
  // A unit made of substituted text, or read from a string of a block, is
  // not where its file holds it.
  const std::string_view file = tree_.fileTexts[file_];
  const auto inFile = [&](const char* at) {
    return std::less_equal<>()(file.data(), at) &&
           std::less_equal<>()(at, file.data() + file.size());
  };
  if (unitTextBegin_ == nullptr || !inFile(unitTextBegin_) || !inFile(end) ||
      end < unitTextBegin_) {
    return UnitText{file_, std::string_view::npos, std::string_view::npos};
  }
  return UnitText{file_, static_cast<std::size_t>(unitTextBegin_ - file.data()),
                  static_cast<std::size_t>(end - file.data())};
}

std::optional<std::string_view> SourceParser::textOf(const UnitText& unit) const {
  if (unit.begin == std::string_view::npos) {
    return std::nullopt;
  }
  return tree_.fileTexts[unit.file].substr(unit.begin, unit.end - unit.begin);
}

void SourceParser::refuse(std::string message) {
  tree_.unitErrors.push_back(std::move(message));
}

}  // namespace codewiz::source
