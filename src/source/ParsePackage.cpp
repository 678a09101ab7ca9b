/*
 * Reads a PL/SQL package specification from the shared token stream into a Package. parsePackage
 * consumes the header, then looks at the first token of each declaration and hands over to the
 * parser for that kind, which must read through the closing ';' so that the loop resumes at the
 * next declaration. Types, variables and cursors pass a common duplicate check before they are
 * stored, while subprograms are simply appended. A malformed declaration raises an error, except
 * one that began like a variable, which can be skipped with a warning. The package enters tree_
 * only after its END, so an error on the way leaves no half-read package there.
 */
#include "source/SourceParser.h"

#include <array>
#include <utility>

#include "common/Text.h"
#include "source/ParserTokens.h"
#include "source/SourceError.h"

namespace codewiz::source {

void SourceParser::parsePackage() {
  Package package;
  package.name = parseUnitName(package.place);
  // AUTHID, ACCESSIBLE BY (...), DEFAULT COLLATION, SHARING: up to IS or AS.
  while (skipClausesUpTo({"IS", "AS", "ACCESSIBLE"}) && tokens_.peek().is("ACCESSIBLE")) {
    // The place is taken while ACCESSIBLE is still the next token, because parseAccessibleBy reads
    // past the whole clause.
    const SourcePlace place = placeOf(tokens_.peek());
    package.uncallable =
        Uncallable{"its specification is " + parseAccessibleBy() +
                       ": only those units may call its subprograms, and the wrapper's "
                       "anonymous block is none of them",
                   place};
  }
  if (!tokens_.peek().is("IS") && !tokens_.peek().is("AS")) {
    fail(tokens_.peek(), "IS or AS after the name of package " + utf16ToUtf8(package.name));
  }
  tokens_.next();
  unit_.inPackageBody = true;

  const char* end = nullptr;  // of the unit
  while (true) {
    // CREATE is tested by peeking, so it is still unread when the error is raised. isName would
    // refuse it too, but only after next() had consumed it.
    if (tokens_.peek().is("CREATE")) {
      fail(tokens_.peek(), "a declaration or END of package " + utf16ToUtf8(package.name));
    }
    const SourceToken token = tokens_.next();
    if (token.is("END")) {
      // The name after END is optional and is not compared with the package's own.
      if (isName(tokens_.peek())) {
        tokens_.next();
      }
      // One past the first character of the token after END, which is the end of a ';'. It has to
      // be computed before expectSymbol consumes that token.
      end = tokens_.peek().text.data() + 1;
      expectSymbol(";", "after END of package " + utf16ToUtf8(package.name));
      break;
    }
    // The keywords are tested before isName, which accepts any word except CREATE and would
    // otherwise take PROCEDURE or TYPE for the name of a variable.
    if (token.is("PROCEDURE") || token.is("FUNCTION")) {
      parseSubprogram(package, token.is("FUNCTION"));
    } else if (token.is("TYPE")) {
      parsePackageType(package);
    } else if (token.is("SUBTYPE")) {
      parseSubtype(package);
    } else if (token.is("CURSOR")) {
      parseCursor(package);
    } else if (token.is("PRAGMA")) {
      skipPast(";");
    } else if (isName(token)) {
      parseVariable(package, token);
    } else {
      fail(token, "a declaration or END of package " + utf16ToUtf8(package.name));
    }
  }
  if (unitRead(UnitKind::kPackage, end, package.place, package.text)) {
    // Passing package.name together with the moved package works because std::move only casts: the
    // key is copied when the pair builds its first member, before the second takes over the
    // package.
    tree_.packages.emplace(package.name, std::move(package));
  }
}

// Reads from the name through the ';'. The result is appended without declareInPackage, so
// overloads of one name are all kept, in source order. A subprogram that an anonymous block cannot
// call is kept as well, with the reason in uncallable.
void SourceParser::parseSubprogram(Package& package, bool isFunction) {
  Subprogram subprogram;
  subprogram.isFunction = isFunction;
  subprogram.name = parseName(isFunction ? "the name of a function" : "the name of a procedure");
  const std::string name = utf16ToUtf8(subprogram.name);
  if (tokens_.peek().isSymbol("(")) {
    parseParameters(subprogram);
  }
  if (isFunction) {
    expectWord("RETURN", "after the parameters of function " + utf16ToUtf8(subprogram.name));
    subprogram.returnType = parseType();
  }
  // DETERMINISTIC, PIPELINED, PARALLEL_ENABLE (...), RESULT_CACHE ..., ACCESSIBLE BY (...):
  // any other token is a fault, not passed over.
  bool clauseRead = false;
  while (!takeSymbol(";")) {
    const SourceToken& clause = tokens_.peek();
    // Saved before the clause is consumed, since clause only refers to the token that peek
    // returned.
    const SourcePlace place = placeOf(clause);
    if (clause.is("ACCESSIBLE")) {
      subprogram.uncallable = Uncallable{name + " is " + parseAccessibleBy() +
                                             ": only those units may call it, and the wrapper's "
                                             "anonymous block is none of them",
                                         place};
    } else if (isFunction && clause.is("POLYMORPHIC")) {
      tokens_.next();
      subprogram.uncallable = Uncallable{name +
                                             " is a polymorphic table function: only the FROM "
                                             "clause of a query may call it, and the wrapper "
                                             "calls it from an anonymous block",
                                         place};
    } else if (isFunction && clause.is("PIPELINED")) {
      tokens_.next();
      // PIPELINED does not replace a reason already found, whereas ACCESSIBLE BY and POLYMORPHIC
      // do. With "PIPELINED ROW POLYMORPHIC USING p", PIPELINED sets its reason, ROW is taken as a
      // plain clause, and POLYMORPHIC then overwrites the reason with the more specific one.
      if (!subprogram.uncallable) {
        subprogram.uncallable = Uncallable{name +
                                               " is PIPELINED: only a query may call it, as "
                                               "TABLE(...) in its FROM clause, and the wrapper "
                                               "calls it from an anonymous block",
                                           place};
      }
    } else if (!takeSubprogramClause(isFunction)) {
      // takeSubprogramClause returns false only when it has consumed nothing, so clause is still
      // the offending token.
      failInSubprogram(clause, subprogram, clauseRead);
    }
    clauseRead = true;
  }
  package.subprograms.push_back(std::move(subprogram));
}

// One of the clauses that a subprogram's declaration may carry, other than
// ACCESSIBLE BY, PIPELINED and POLYMORPHIC, taken whole; false for any other token.
bool SourceParser::takeSubprogramClause(bool isFunction) {
  if (takeWord("AUTHID")) {
    parseName("CURRENT_USER or DEFINER after AUTHID");
  } else if (takeWord("DEFAULT")) {
    expectWord("COLLATION", "after DEFAULT");
    parseName("a collation after DEFAULT COLLATION");
  } else if (!isFunction) {
    // From here on the clauses belong to functions; a procedure gets only the two above.
    return false;
  } else if (takeWord("DETERMINISTIC") || takeWord("SHARD_ENABLE") || takeWord("ROW") ||
             takeWord("TABLE")) {
  } else if (takeWord("PARALLEL_ENABLE") || takeWord("SQL_MACRO")) {
    // The parenthesized part is optional after these two words, but required after RELIES_ON
    // below.
    if (tokens_.peek().isSymbol("(")) {
      skipParenthesized();
    }
  } else if (takeWord("RESULT_CACHE")) {
    if (takeWord("RELIES_ON")) {
      if (!tokens_.peek().isSymbol("(")) {
        fail(tokens_.peek(), "'(' after RELIES_ON");
      }
      skipParenthesized();
    }
  } else if (takeWord("AGGREGATE") || takeWord("USING")) {
    // Takes the USING that follows AGGREGATE. When the clause began with USING itself, that word
    // is already gone and this does nothing, so "AGGREGATE USING t" and "USING t" both continue at
    // t.
    takeWord("USING");
    parseObjectName();
  } else {
    return false;
  }
  return true;
}

// A token where a subprogram's declaration holds none: "PROCEDURE q p_a IN
// NUMBER);" lacks a parenthesis, and RETURN makes a function.
void SourceParser::failInSubprogram(const SourceToken& at, const Subprogram& subprogram,
                                    bool clauseRead) {
  const std::string name = utf16ToUtf8(subprogram.name);
  if (!subprogram.isFunction && at.is("RETURN")) {
    fail(at, "';' at the end of the declaration of procedure " + name +
                 " (RETURN makes a function: write FUNCTION)");
  }
  // These tokens show that the declaration broke off and something else begins, so the missing ';'
  // is reported rather than missing parameters: "PROCEDURE q PROCEDURE r;" fails at the second
  // PROCEDURE.
  const bool nextDeclaration = at.is("PROCEDURE") || at.is("FUNCTION") || at.is("END") ||
                               at.is("IS") || at.is("AS") || endsUnit(at);
  // Parentheses are suggested only straight after a procedure's name. Once a parameter or a clause
  // has been read, only ';' can be what is lacking.
  if (!nextDeclaration && !clauseRead && subprogram.parameters.empty() && !subprogram.isFunction) {
    fail(at, "'(' and its parameters, or ';', after procedure " + name);
  }
  fail(at, "';' at the end of the declaration of " + name);
}

// The caller has already seen the '(' by peeking. An empty list "()" is accepted and leaves
// parameters empty.
void SourceParser::parseParameters(Subprogram& subprogram) {
  tokens_.next();  // (
  if (takeSymbol(")")) {
    return;
  }
  while (true) {
    Parameter parameter;
    parameter.name = parseName("a parameter name");
    if (takeWord("IN")) {
      // "IN OUT" gives kInOut and "IN" alone gives kIn. With neither IN nor OUT written, the mode
      // keeps the value a new Parameter starts with.
      parameter.mode = takeWord("OUT") ? ParameterMode::kInOut : ParameterMode::kIn;
    } else if (takeWord("OUT")) {
      parameter.mode = ParameterMode::kOut;
    }
    takeWord("NOCOPY");
    parameter.type = parseType();
    skipDefaultValue();
    subprogram.parameters.push_back(std::move(parameter));
    // The name is read back from the vector because parameter has just been moved from.
    if (takeEndOfList("after parameter", subprogram.parameters.back().name)) {
      return;
    }
  }
}

// Handles the four forms of TYPE ... IS. base holds the element type of a collection or the row
// type of a REF CURSOR; a record fills fields instead.
void SourceParser::parsePackageType(Package& package) {
  PackageType type;
  type.place = placeOf(tokens_.peek());
  type.name = parseName("the name of a type");
  expectWord("IS", "after TYPE " + utf16ToUtf8(type.name));
  // A copy, kept so that the error below can point at the word after IS.
  const SourceToken kind = tokens_.peek();
  if (takeWord("RECORD")) {
    type.kind = PackageType::Kind::kRecord;
    parseRecordFields(type);
  } else if (takeWord("TABLE")) {
    expectWord("OF", "after TABLE");
    type.base = parseType();
    takeNotNull();
    type.kind = PackageType::Kind::kNestedTable;
    // TABLE OF counts as a nested table until INDEX BY follows. The index type is parsed only to
    // get past it.
    if (takeWord("INDEX")) {
      expectWord("BY", "after INDEX");
      parseType();
      type.kind = PackageType::Kind::kIndexByTable;
    }
  } else if (takeVarray()) {
    type.kind = PackageType::Kind::kVarray;
    expectSymbol("(", "after VARRAY");
    skipPast(")");
    expectWord("OF", "after the size of the VARRAY");
    type.base = parseType();
    takeNotNull();
  } else if (takeWord("REF")) {
    expectWord("CURSOR", "after REF");
    type.kind = PackageType::Kind::kRefCursor;
    // RETURN is optional; without it base stays as it was initialized.
    if (takeWord("RETURN")) {
      type.base = parseType();
    }
  } else {
    fail(kind, "RECORD, TABLE, VARRAY or REF CURSOR after TYPE " + utf16ToUtf8(type.name) + " IS");
  }
  expectSymbol(";", "at the end of the declaration of type " + utf16ToUtf8(type.name));
  // Must run before the emplace, which for a standard map would silently keep the earlier entry
  // instead of reporting the duplicate.
  declareInPackage(package, type.name, type.place);
  package.types.emplace(type.name, std::move(type));
}

void SourceParser::parseRecordFields(PackageType& type) {
  expectSymbol("(", "after RECORD");
  while (true) {
    Field field;
    field.name = parseName("a field name");
    field.type = parseType();
    takeNotNull();
    skipDefaultValue();
    type.fields.push_back(std::move(field));
    if (takeEndOfList("after field", type.fields.back().name)) {
      return;
    }
  }
}

void SourceParser::parseSubtype(Package& package) {
  PackageType type;
  type.kind = PackageType::Kind::kSubtype;
  type.place = placeOf(tokens_.peek());
  type.name = parseName("the name of a subtype");
  expectWord("IS", "after SUBTYPE " + utf16ToUtf8(type.name));
  type.base = parseType();
  skipPast(";");  // NOT NULL, RANGE a .. b
  declareInPackage(package, type.name, type.place);
  package.types.emplace(type.name, std::move(type));
}

void SourceParser::parseCursor(Package& package) {
  Cursor cursor;
  cursor.place = placeOf(tokens_.peek());
  cursor.name = parseName("the name of a cursor");
  if (tokens_.peek().isSymbol("(")) {
    skipParenthesized();
  }
  if (takeWord("RETURN")) {
    cursor.returnType = parseType();
  }
  // A cursor may be declared with RETURN alone, in which case there is no query to read.
  if (takeWord("IS")) {
    Query query;
    parseQuery(query);
    // Table and columns are recorded only from a plain query; otherwise both stay unset and the
    // cursor is still declared.
    if (query.isPlain()) {
      cursor.table = std::move(query.from);
      cursor.columns = std::move(query.columns);
    }
  }
  // parseQuery leaves the first token it cannot follow, and never consumes the ';', so this passes
  // over the rest of the query and its end.
  skipPast(";");
  declareInPackage(package, cursor.name, cursor.place);
  package.cursors.emplace(cursor.name, std::move(cursor));
}

// A variable, constant or exception: only a variable's type is kept, when it
// reads as one; whatever else the declaration holds is passed over.
void SourceParser::parseVariable(Package& package, const SourceToken& name) {
  // The name token was already consumed by parsePackage, hence the parameter.
  Variable variable;
  variable.place = placeOf(name);
  variable.name = nameOf(name);
  const bool constant = takeWord("CONSTANT");
  // An exception is not stored, so its name takes no part in the duplicate check.
  if (!constant && takeWord("EXCEPTION")) {
    if (!takeSymbol(";")) {
      passOver(variable, tokens_.peek());
    }
    return;
  }
  if (!isName(tokens_.peek())) {
    passOver(variable, tokens_.peek());
    return;
  }
  // When parseType throws, variable.type has not been assigned. passOver then finds an empty type
  // name and words its warning as following the name, not the type.
  try {
    variable.type = parseType();
  } catch (const SourceError&) {
    passOver(variable, tokens_.peek());
    return;
  }
  // readConstantValue reads through the ';' itself. The constant is then declared like a variable,
  // so both share one set of names.
  if (constant) {
    readConstantValue(package, variable);
  } else {
    takeNotNull();
    skipDefaultValue();
    if (!takeSymbol(";")) {
      passOver(variable, tokens_.peek());
      return;
    }
  }
  declareInPackage(package, variable.name, variable.place);
  package.variables.emplace(variable.name, std::move(variable));
}

// A declaration that reads as none, such as "FUNCTON f RETURN NUMBER;": it is
// passed over to its ';', with a warning that names it, where it stands and
// the keyword that was probably meant.
void SourceParser::passOver(const Variable& declaration, const SourceToken& at) {
  std::string text =
      utf16ToUtf8(declaration.name) + " reads as no declaration (" + at.describe() +
      " cannot follow " +
      (declaration.type.name.empty() ? std::string("its name")
                                     : "its type " + utf16ToUtf8(declaration.type.text())) +
      "); it is passed over";
  // For "FUNCTON f RETURN NUMBER;" the declaration's name is FUNCTON and its type F, RETURN is the
  // token that cannot follow, and the hint is FUNCTION.
  if (const std::optional<std::string_view> keyword = nearKeyword(declaration.name)) {
    text += " (did you mean " + std::string(*keyword) + "?)";
  }
  tree_.warnings.push_back({declaration.place, std::move(text), {}});
  // Comes last because at refers to the token still waiting in the stream, and the text above
  // describes it.
  skipPast(";");
}

// The value of a BOOLEAN or PLS_INTEGER constant, when it is static: a
// condition of conditional compilation may name it.
void SourceParser::readConstantValue(Package& package, const Variable& constant) {
  const TypeExpr& type = constant.type;
  const bool isBoolean = type.name.size() == 1 && type.name[0] == u"BOOLEAN";
  const bool isInteger = type.name.size() == 1 &&
                         (type.name[0] == u"PLS_INTEGER" || type.name[0] == u"BINARY_INTEGER");
  // Only an unqualified type name without an attribute qualifies. Every early return first skips
  // past the ';', as the caller relies on it.
  if (type.attribute != TypeExpr::Attribute::kNone || (!isBoolean && !isInteger)) {
    skipPast(";");
    return;
  }
  takeNotNull();
  if (!takeSymbol(":=") && !takeWord("DEFAULT")) {
    skipPast(";");
    return;
  }
  const std::vector<SourceToken> expression = takeUpTo(";");
  // The package is passed beside tree_ because it is not in tree_.packages until parsePackage has
  // reached its end.
  const std::optional<CompileValue> value =
      evaluateStatic(expression, ConditionNames{names_.flags, &tree_, &package, names_.foreknown});
  if (!value) {
    return;
  }
  // NULL fits either type; otherwise the kind must match, so an integer given to a BOOLEAN is not
  // recorded as a constant.
  const bool fits = value->kind == CompileValue::Kind::kNull ||
                    (isBoolean && value->kind == CompileValue::Kind::kBoolean) ||
                    (isInteger && value->kind == CompileValue::Kind::kInteger);
  if (fits) {
    package.constants.emplace(constant.name, *value);
  }
}

// `ACCESSIBLE BY (accessor, ...)`, taken whole: its tokens as written, one
// blank between two words and after a comma. The tokens are joined, not the
// text between the parentheses copied: a substitution variable's value lies
// in a text of its own.
std::string SourceParser::parseAccessibleBy() {
  tokens_.next();  // ACCESSIBLE
  expectWord("BY", "after ACCESSIBLE");
  const SourceToken open = tokens_.peek();
  if (!open.isSymbol("(")) {
    fail(open, "'(' after ACCESSIBLE BY");
  }
  tokens_.next();
  std::string written = "ACCESSIBLE BY (";
  bool blankBefore = false;
  Stretch units(*this, {")", true, StretchEnd::Semicolon::kPassedOver,
                        "')' after the units of ACCESSIBLE BY"});
  while (const std::optional<SourceToken> token = units.next()) {
    // For "( hr . p1 , PACKAGE p2 )" the '.' and ',' attach to the word before them, and '.' also
    // suppresses the blank after it, which gives "ACCESSIBLE BY (hr.p1, PACKAGE p2)".
    const bool joins = token->isSymbol(")") || token->isSymbol(",") || token->isSymbol(".");
    if (blankBefore && !joins) {
      written += ' ';
    }
    written += token->text;
    blankBefore = !token->isSymbol("(") && !token->isSymbol(".");
  }
  return written + ")";
}

// Only checks and throws; the caller does the storing. Types, variables and cursors share one set
// of names, so a variable t after a type t is refused.
void SourceParser::declareInPackage(Package& package, const std::u16string& name,
                                    const SourcePlace& place) {
  const SourcePlace* earlier = nullptr;
  if (auto type = package.types.find(name); type != package.types.end()) {
    earlier = &type->second.place;
  } else if (auto variable = package.variables.find(name); variable != package.variables.end()) {
    earlier = &variable->second.place;
  } else if (auto cursor = package.cursors.find(name); cursor != package.cursors.end()) {
    earlier = &cursor->second.place;
  }
  if (earlier != nullptr) {
    // This error is thrown directly and not through fail, so the flag is cleared here: the fault
    // lies at a declaration, not at the end of the unit.
    failedAtUnitEnd_ = false;
    throw SourceError(tree_.placeText(place) + ": " + utf16ToUtf8(name) +
                      " is already declared in package " + utf16ToUtf8(package.name) + " at " +
                      tree_.placeText(*earlier));
  }
}

// The keyword that begins a declaration of a package, when `name` is one
// letter away from it (a letter left out, added, changed or two swapped).
std::optional<std::string_view> SourceParser::nearKeyword(const std::u16string& name) {
  static constexpr std::array<std::string_view, 7> kKeywords = {
      "PROCEDURE", "FUNCTION", "TYPE", "SUBTYPE", "CURSOR", "PRAGMA", "CONSTANT"};
  for (std::string_view keyword : kKeywords) {
    const std::u16string word(keyword.begin(), keyword.end());
    // Strips the common beginning, then the common ending, and judges what remains in the middle.
    // For FUNCTON against FUNCTION the beginning is FUNCT and the ending ON, leaving nothing of
    // the name and one letter of the keyword.
    std::size_t front = 0;
    while (front < name.size() && front < word.size() && name[front] == word[front]) {
      ++front;
    }
    std::size_t back = 0;
    while (back < name.size() - front && back < word.size() - front &&
           name[name.size() - 1 - back] == word[word.size() - 1 - back]) {
      ++back;
    }
    const std::size_t nameRest = name.size() - front - back;
    const std::size_t wordRest = word.size() - front - back;
    // TPYE against TYPE leaves PY and YP, which match crosswise. The two length tests come first
    // and keep front + 1 within both strings.
    const bool swapped = nameRest == 2 && wordRest == 2 && name[front] == word[front + 1] &&
                         name[front + 1] == word[front];
    // Remainders adding up to 1 mean a letter added or left out, and 1 on each side means a letter
    // changed. The first keyword that matches is returned.
    if (name != word && (nameRest + wordRest == 1 || (nameRest == 1 && wordRest == 1) || swapped)) {
      return keyword;
    }
  }
  return std::nullopt;
}

}  // namespace codewiz::source
