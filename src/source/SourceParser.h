#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/SourceTree.h"
#include "source/TokenStream.h"

namespace codewiz::source {

// Reads one script into the tree: package specifications, schema types,
// tables and views; everything else (bodies, standalone subprograms, triggers,
// grants, SQL statements, the script tool's commands) is passed over to the
// end of its unit. A package specification, type or table that it cannot
// parse, or whose name is taken, is refused as the database refuses it: the
// tree notes why, and reading goes on after the unit's end. A unit made with
// OR REPLACE replaces an earlier one of its kind.
//
// Its members are defined by topic: the walk over units, what is passed over
// and what a broken unit takes with it in SourceParser.cpp; which unit defines
// a name in UnitDefinitions.cpp; ParsePackage.cpp, ParseSchemaObject.cpp
// (types, tables, views), ParseQuery.cpp and ParseType.cpp read what their
// names say; names, keywords and symbols in ParsePieces.cpp; the stretches of
// tokens up to a symbol outside parentheses in BalancedTokens.cpp.
class SourceParser {
 public:
  SourceParser(SourceTree& tree, std::size_t file, std::string_view text,
               const ConditionNames& names, SubstitutionVariables* variables = nullptr);
  // A text that stands in the file at that line and column, such as the
  // statement of a string literal.
  SourceParser(SourceTree& tree, std::size_t file, std::string_view text,
               const ConditionNames& names, std::size_t firstLine, std::size_t firstColumn);

  void parse();

  // The keyword that begins a declaration of a package, when `name` is one
  // letter away from it: for the warning of a declaration that a typo spoils.
  static std::optional<std::string_view> nearKeyword(const std::u16string& name);

 private:
  enum class Frame : char { kOwner, kBegin, kCase, kIf, kLoop };
  enum class UnitKind { kOther, kPackage, kType, kTable, kView };

  // The CREATE being read, for what is left of it when it cannot be parsed.
  struct Unit {
    UnitKind kind = UnitKind::kOther;
    bool orReplace = false;
    bool inPackageBody = false;  // past the IS or AS of a package
    std::u16string name;
    SourcePlace place;
  };

  // Units.
  void parseUnit(const SourceToken& first);
  void parseCreate();
  void parsePackage();
  void parseSchemaType();
  void parseTable();
  void parseView();
  // [schema.]name of the unit being read, and where it stands; the unit's
  // text begins after it.
  std::u16string parseUnitName(SourcePlace& place);
  std::optional<std::u16string> parseTableConstraint();
  TypeExpr parseReferencedType();
  bool skipColumnClauses();
  // Up to the ';' or the line "/" that ends the statement: where it ends.
  const char* skipStatement();
  void skipToSlashLine();
  void skipBlock(bool headerPending, std::vector<Frame> frames, bool anonymous = false);
  void readDynamicStatement(const SourceToken& literal);
  void refuseBrokenUnit(const std::string& message);
  void skipRestOfBrokenUnit();
  // What defines a name already.
  struct Definition {
    UnitKind kind = UnitKind::kOther;
    SourcePlace place;
    UnitText text;
  };
  // The unit read up to `end`: its remarks claimed, its text kept; whether it
  // may define its name.
  bool unitRead(UnitKind kind, const char* end, const SourcePlace& place, UnitText& text);
  bool mayDefine(UnitKind kind, const SourcePlace& place, const UnitText& text);
  bool mayReplace(const Definition& earlier, UnitKind kind, const SourcePlace& place,
                  const UnitText& text);
  // The unit's text from unitTextBegin_ to `end`.
  UnitText unitText(const char* lastEnd) const;
  // Nothing when the unit's text is not its file's (unitText).
  std::optional<std::string_view> textOf(const UnitText& unit) const;
  std::optional<Definition> definitionOf(const std::u16string& name) const;
  void forgetDefinition(const std::u16string& name);
  void refuse(std::string message);

  // Declarations of a package specification.
  void parseSubprogram(Package& package, bool isFunction);
  void parseParameters(Subprogram& subprogram);
  bool takeSubprogramClause(bool isFunction);
  [[noreturn]] void failInSubprogram(const SourceToken& at, const Subprogram& subprogram,
                                     bool clauseRead);
  std::string parseAccessibleBy();
  void parsePackageType(Package& package);
  void parseSubtype(Package& package);
  void parseCursor(Package& package);
  void parseQuery(Query& query);
  bool parseSelectItem(Query& query);
  void parseVariable(Package& package, const SourceToken& name);
  void passOver(const Variable& declaration, const SourceToken& at);
  void readConstantValue(Package& package, const Variable& constant);
  void parseRecordFields(PackageType& type);
  void parseObjectAttributes(SchemaType& type);

  // Pieces.
  TypeExpr parseType();
  void parseTypeArguments(TypeExpr& type);
  std::u16string parseName(std::string_view what);
  std::u16string parseObjectName();
  void skipSubstitutedSchema();
  std::u16string nameOf(const SourceToken& token);
  std::int32_t wholeNumber(const SourceToken& token);
  bool isName(const SourceToken& token) const;
  void expectWord(std::string_view keyword, std::string_view context);
  void expectSymbol(std::string_view symbol, std::string_view context);
  // Where a stretch of tokens ends: at the first of `symbols` (each of one
  // character) that stands outside the parentheses opened in the stretch.
  struct StretchEnd {
    // What a ';' that does not end the stretch is.
    enum class Semicolon : char { kFault, kFaultOutsideParentheses, kPassedOver };
    std::string_view symbols;
    bool taken = false;  // the symbol that ends the stretch is taken with it
    Semicolon semicolon = Semicolon::kFault;
    std::string_view expected;  // what a fault names
  };
  // The tokens of a stretch, one at a time; the end of the unit within it is
  // a fault.
  class Stretch {
   public:
    Stretch(SourceParser& parser, const StretchEnd& end) : parser_(parser), end_(end) {}
    // The next token of the stretch, taken; nothing at its end.
    std::optional<SourceToken> next();
    // Whether the token last taken stands outside the stretch's parentheses.
    bool outside() const { return depth_ == 0; }

   private:
    bool ends(const SourceToken& token) const;
    bool faultAt(const SourceToken& token) const;

    SourceParser& parser_;
    StretchEnd end_;
    std::size_t depth_ = 0;
  };
  void skipPast(std::string_view symbol);
  std::vector<SourceToken> takeUpTo(std::string_view symbol);
  // Up to the next ',' or ')' of the list it stands in, which it leaves.
  Stretch listItem();
  void skipItem();
  void skipExpression();
  void skipParenthesized();
  // The clauses of a unit's head, a token or a parenthesized group at a
  // time, up to one of `words`, which it leaves; false at the ';' or the end
  // of the unit that comes first.
  bool skipClausesUpTo(std::initializer_list<std::string_view> words);
  bool takeNotNull();
  bool takeVarray();
  bool takeWord(std::string_view keyword);
  bool takeSymbol(std::string_view symbol);
  bool takeEndOfList(std::string_view where, const std::u16string& name);
  void skipDefaultValue();
  void declareInPackage(Package& package, const std::u16string& name, const SourcePlace& place);
  SourcePlace placeOf(const SourceToken& token) const;
  // What conditional compilation remarked in the unit being read: its first
  // error is thrown, its warnings are kept.
  void claimRemarks();
  [[noreturn]] void throwRemark(const SourceRemark& remark) const;
  [[noreturn]] void fail(const SourceToken& at, const std::string& expected);

  SourceTree& tree_;
  std::size_t file_;
  ConditionNames names_;
  TokenStream tokens_;
  std::string_view text_;
  Unit unit_;
  const char* unitTextBegin_ = nullptr;  // after the name of the unit being read
  // Whether the fault last found stood where the unit ends (its line "/", the
  // end of the text), so that nothing of the next unit is passed over.
  bool failedAtUnitEnd_ = false;
};

}  // namespace codewiz::source
