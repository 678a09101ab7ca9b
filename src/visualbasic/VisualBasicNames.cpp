/*
 * Turns names into identifiers that one scope of generated Visual Basic or VBScript code can hold
 * without a clash. A name is first mended on its own by identifierOf, then take() checks the
 * result against the words and identifiers of the scope, numbers it when it clashes, and records
 * it together with its helper names. Comparisons go through one case-blind hash and equality, so
 * spelling is kept while letter case never tells two identifiers apart. The order of calls
 * matters: an identifier taken earlier keeps its plain form, and a later one gives way.
 */
#include "visualbasic/VisualBasicNames.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/Text.h"

namespace codewiz {

namespace {

// The reserved identifiers of Visual Basic and of VBScript, in upper case and
// sorted: statement and marker keywords, operators, literals, type names and
// the names reserved for functions and for the implementation; and the names
// that every wrapper uses (Err, ChrW, the mode constants KIVPARM_*), which a
// variable or procedure of the same name would hide.
constexpr std::u16string_view kReservedWords[] = {
    u"ABS",
    u"ADDRESSOF",
    u"AND",
    u"ANY",
    u"ARRAY",
    u"AS",
    u"ATTRIBUTE",
    u"BOOLEAN",
    u"BYREF",
    u"BYTE",
    u"BYVAL",
    u"CALL",
    u"CASE",
    u"CBOOL",
    u"CBYTE",
    u"CCUR",
    u"CDATE",
    u"CDBL",
    u"CDEC",
    u"CDECL",
    u"CHRW",
    u"CINT",
    u"CIRCLE",
    u"CLASS",
    u"CLNG",
    u"CLNGLNG",
    u"CLNGPTR",
    u"CLOSE",
    u"CONST",
    u"CSNG",
    u"CSTR",
    u"CURRENCY",
    u"CVAR",
    u"CVERR",
    u"DATE",
    u"DEBUG",
    u"DECIMAL",
    u"DECLARE",
    u"DEFAULT",
    u"DEFBOOL",
    u"DEFBYTE",
    u"DEFCUR",
    u"DEFDATE",
    u"DEFDBL",
    u"DEFDEC",
    u"DEFINT",
    u"DEFLNG",
    u"DEFLNGLNG",
    u"DEFLNGPTR",
    u"DEFOBJ",
    u"DEFSNG",
    u"DEFSTR",
    u"DEFVAR",
    u"DIM",
    u"DO",
    u"DOEVENTS",
    u"DOUBLE",
    u"EACH",
    u"ELSE",
    u"ELSEIF",
    u"EMPTY",
    u"END",
    u"ENDIF",
    u"ENUM",
    u"EQV",
    u"ERASE",
    u"ERR",
    u"ERROR",
    u"EVENT",
    u"EXECUTE",
    u"EXECUTEGLOBAL",
    u"EXIT",
    u"FALSE",
    u"FIX",
    u"FOR",
    u"FRIEND",
    u"FUNCTION",
    u"GET",
    u"GLOBAL",
    u"GOSUB",
    u"GOTO",
    u"IF",
    u"IMP",
    u"IMPLEMENTS",
    u"IN",
    u"INPUT",
    u"INPUTB",
    u"INT",
    u"INTEGER",
    u"IS",
    u"KIVPARM_BOTH",
    u"KIVPARM_INPUT",
    u"KIVPARM_OUTPUT",
    u"LBOUND",
    u"LEN",
    u"LENB",
    u"LET",
    u"LIKE",
    u"LINEINPUT",
    u"LOCK",
    u"LONG",
    u"LONGLONG",
    u"LONGPTR",
    u"LOOP",
    u"LSET",
    u"ME",
    u"MOD",
    u"NEW",
    u"NEXT",
    u"NOT",
    u"NOTHING",
    u"NULL",
    u"OBJECT",
    u"ON",
    u"OPEN",
    u"OPTION",
    u"OPTIONAL",
    u"OR",
    u"PARAMARRAY",
    u"PRESERVE",
    u"PRINT",
    u"PRIVATE",
    u"PROPERTY",
    u"PSET",
    u"PUBLIC",
    u"PUT",
    u"RAISEEVENT",
    u"REDIM",
    u"REM",
    u"RESUME",
    u"RETURN",
    u"RSET",
    u"SCALE",
    u"SEEK",
    u"SELECT",
    u"SET",
    u"SGN",
    u"SHARED",
    u"SINGLE",
    u"SPC",
    u"STATIC",
    u"STEP",
    u"STOP",
    u"STRING",
    u"SUB",
    u"TAB",
    u"THEN",
    u"TO",
    u"TRUE",
    u"TYPE",
    u"TYPEOF",
    u"UBOUND",
    u"UNLOCK",
    u"UNTIL",
    u"VARIANT",
    u"VB_BASE",
    u"VB_CONTROL",
    u"VB_CREATABLE",
    u"VB_CUSTOMIZABLE",
    u"VB_DESCRIPTION",
    u"VB_EXPOSED",
    u"VB_EXT_KEY",
    u"VB_GLOBALNAMESPACE",
    u"VB_HELPID",
    u"VB_INVOKE_FUNC",
    u"VB_INVOKE_PROPERTY",
    u"VB_INVOKE_PROPERTYPUT",
    u"VB_INVOKE_PROPERTYPUTREF",
    u"VB_MEMBERFLAGS",
    u"VB_NAME",
    u"VB_PREDECLAREDID",
    u"VB_PROCDATA",
    u"VB_TEMPLATEDERIVED",
    u"VB_USERMEMID",
    u"VB_VARDESCRIPTION",
    u"VB_VARHELPID",
    u"VB_VARMEMBERFLAGS",
    u"VB_VARPROCDATA",
    u"VB_VARUSERMEMID",
    u"WEND",
    u"WHILE",
    u"WITH",
    u"WITHEVENTS",
    u"WRITE",
    u"XOR",
};

// Takes a char32_t so that a whole code point is tested: cut to 16 bits first, U+10041 would pass
// as "A".
bool isAsciiLetter(char32_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isIdentifierCharacter(char32_t c) {
  return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

char16_t asciiUpperCase(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The test for emptiness must come first, since front() of an empty view is undefined.
bool isValidIdentifier(std::u16string_view name) {
  return !name.empty() && isAsciiLetter(name.front()) &&
         std::all_of(name.begin(), name.end(),
                     [](char16_t c) { return isIdentifierCharacter(c); }) &&
         !VisualBasicNames::isReserved(name);
}

// 0 when there are no suffixes, which leaves the identifier the full length.
std::size_t longest(std::span<const std::u16string_view> suffixes) {
  std::size_t length = 0;
  for (const std::u16string_view suffix : suffixes)
    length = std::max(length, suffix.size());
  return length;
}

}  // namespace

// Must fold letters exactly as CaseBlindEqual does: "Save" and "SAVE" are equal and so need the
// same hash, or a lookup would miss one of them. Overflow just wraps, as size_t is unsigned.
std::size_t VisualBasicNames::CaseBlindHash::operator()(std::u16string_view identifier) const {
  std::size_t hash = 0;
  for (const char16_t c : identifier)
    hash = hash * 31 + asciiUpperCase(c);
  return hash;
}

bool VisualBasicNames::CaseBlindEqual::operator()(std::u16string_view left,
                                                  std::u16string_view right) const {
  // With both ends given, std::equal finds texts of different lengths unequal instead of reading
  // past the shorter one.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](char16_t a, char16_t b) { return asciiUpperCase(a) == asciiUpperCase(b); });
}

VisualBasicNames::VisualBasicNames(std::initializer_list<std::u16string_view> taken,
                                   std::span<const std::u16string_view> alsoReserved)
    : alsoReserved_(alsoReserved) {
  // These are marked as they stand, without being mended or numbered.
  for (const std::u16string_view identifier : taken)
    mark(identifier);
}

bool VisualBasicNames::isAlsoReserved(std::u16string_view identifier) const {
  return std::any_of(
      alsoReserved_.begin(), alsoReserved_.end(),
      [identifier](std::u16string_view word) { return CaseBlindEqual{}(word, identifier); });
}

// The set is built once, on the first call, and shared by all scopes and threads. Its views point
// at literals, which live as long as the program. Lookup does not depend on the order of the list.
bool VisualBasicNames::isReserved(std::u16string_view word) {
  static const std::unordered_set<std::u16string_view, CaseBlindHash, CaseBlindEqual> reserved(
      std::begin(kReservedWords), std::end(kReservedWords));
  return reserved.contains(word);
}

std::u16string VisualBasicNames::identifierOf(std::u16string_view name, std::size_t maxLength) {
  if (name.size() <= maxLength && isValidIdentifier(name))
    return std::u16string(name);
  std::u16string identifier;
  identifier.reserve(std::min(name.size(), maxLength) + 1);
  // By code point, so that a letter beyond the 16 bits becomes one "_".
  forEachCodePoint(name, [&identifier, maxLength](char32_t c) {
    // Stops growing at one character beyond the limit, so a very long name costs no more memory
    // than that.
    if (identifier.size() <= maxLength)
      identifier += isIdentifierCharacter(c) ? static_cast<char16_t>(c) : u'_';
  });
  // A name with nothing in it becomes "X", and "1st row", by now "1st_row", becomes "X1st_row".
  if (identifier.empty() || !isAsciiLetter(identifier.front()))
    identifier.insert(identifier.begin(), u'X');
  if (identifier.size() > maxLength)
    identifier.resize(maxLength);
  // Tested after the cut, because shortening a name can itself leave a reserved word. "Date"
  // becomes "Date_".
  if (isReserved(identifier))
    identifier += u'_';
  return identifier;
}

std::u16string VisualBasicNames::take(std::u16string_view name,
                                      std::span<const std::u16string_view> helperSuffixes) {
  // Room is kept for the longest suffix, so each helper name fits as well; the suffixes must be
  // shorter than kMaxLength, or the unsigned difference wraps.
  const std::size_t room = kMaxLength - longest(helperSuffixes);
  std::u16string identifier = identifierOf(name, room);
  // identifierOf is static and knows nothing of the scope's own words, so they are mended here. At
  // full length the last character makes way for the "_".
  if (isAlsoReserved(identifier)) {
    if (identifier.size() == room)
      identifier.pop_back();
    identifier += u'_';
  }
  if (!isFree(identifier, helperSuffixes)) {
    // Numbers already passed for the base stay taken: a package of
    // thousands of overloads of one name is named in linear time.
    unsigned& next = nextNumberOf(identifier, room);
    const std::u16string base = identifier;
    // Taking "Save", "SAVE" and "save" in turn gives "Save", "SAVE_2" and "save_3": the second
    // leaves `next` at 3, where the third begins. The number is always put behind `base`, not the
    // previous attempt, and a long base is cut for it: 255 characters with "_2" keep their first
    // 253.
    for (unsigned number = next; !isFree(identifier, helperSuffixes); ++number) {
      std::u16string tail = u"_";
      tail += utf8ToUtf16(std::to_string(number)).value_or(u"");
      identifier = base.substr(0, std::min(base.size(), room - tail.size())) + tail;
      next = number + 1;
    }
  }
  mark(identifier);
  for (const std::u16string_view suffix : helperSuffixes)
    mark(helperName(identifier, suffix));
  return identifier;
}

bool VisualBasicNames::isFree(std::u16string_view identifier,
                              std::span<const std::u16string_view> helperSuffixes) {
  if (isTaken(identifier))
    return false;
  // One taken helper name is enough to refuse the identifier, so that an identifier and its
  // helpers always carry the same number.
  return std::none_of(helperSuffixes.begin(), helperSuffixes.end(),
                      [this, identifier](std::u16string_view suffix) {
                        return isTaken(helperName(identifier, suffix));
                      });
}

unsigned& VisualBasicNames::nextNumberOf(std::u16string_view base, std::size_t room) {
  // The room decides where a long base is cut for its number: part of the key.
  helperName_.assign(base);
  // No identifier contains a null character, so it parts the base from the room clearly.
  helperName_ += u'\0';
  helperName_ += static_cast<char16_t>(room);
  if (const auto found = nextNumbers_.find(std::u16string_view(helperName_));
      found != nextNumbers_.end())
    return found->second;
  // The key needs characters of its own, since helperName_ is overwritten by the next helper name.
  auto* const characters = static_cast<char16_t*>(
      memory_.allocate(helperName_.size() * sizeof(char16_t), alignof(char16_t)));
  std::copy(helperName_.begin(), helperName_.end(), characters);
  // Starts at 2, the unnumbered identifier being the first. The reference returned stays valid
  // while the map grows, as its elements do not move.
  return nextNumbers_.emplace(std::u16string_view(characters, helperName_.size()), 2u)
      .first->second;
}

// Copies the characters, so the caller's text, helperName_ included, may change afterwards. They
// are released only with the scope.
void VisualBasicNames::mark(std::u16string_view identifier) {
  auto* const characters = static_cast<char16_t*>(
      memory_.allocate(identifier.size() * sizeof(char16_t), alignof(char16_t)));
  std::copy(identifier.begin(), identifier.end(), characters);
  taken_.emplace(characters, identifier.size());
}

// The view returned holds only until the next call of this or of nextNumberOf, which write into
// the same buffer.
std::u16string_view VisualBasicNames::helperName(std::u16string_view identifier,
                                                 std::u16string_view suffix) {
  helperName_.assign(identifier);
  helperName_.append(suffix);
  return helperName_;
}

}  // namespace codewiz
