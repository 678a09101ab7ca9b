/*
 * Builds the JSON text of a describe file straight into a string, from pseudo-random draws that
 * repeat exactly for the same count of subprograms. Random supplies the draws, and Writer turns
 * them into subprograms, arguments and nested fields, appending to the string it was given.
 * makeDescribeFilePart and middleSubprogramName replay the sequence from the same seed and from
 * index 0, so parts, refs and names agree without shared state. This holds only while the draws
 * keep their order: one draw added, dropped or moved changes what follows it.
 */
#include "SyntheticPackage.h"

#include <array>
#include <cstdint>

namespace codewiz::bench {

namespace {

// splitmix64: a small generator whose sequence is fixed by its seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Steps the state by a constant and scrambles a copy of it, so a value depends only on the seed
  // and on how many draws came before.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

// The numbers that entry() writes as DataType, DataSize, Precision and Scale. element() takes only
// the first two and writes zeros for the others.
struct Scalar {
  int code;
  int size;
  int precision;
  int scale;
};

// VARCHAR2, NUMBER, DATE, CHAR, RAW, FLOAT, SMALLINT, a code without a type name.
constexpr std::array<Scalar, 8> kScalars = {{{1, 80, 0, 0},
                                             {2, 22, 10, 2},
                                             {12, 7, 0, 0},
                                             {96, 10, 0, 0},
                                             {23, 16, 0, 0},
                                             {4, 8, 0, 0},
                                             {246, 22, 5, 0},
                                             {3, 22, 0, 0}}};

constexpr std::array<const char*, 3> kModes = {"in", "out", "in/out"};

// The named types that RefTDO refers to, described once each.
constexpr std::array<const char*, 3> kObjectTypes = {"BENCH_ADDRESS_T", "BENCH_ITEM_T",
                                                     "BENCH_PARTY_T"};
struct CollectionType {
  const char* name;
  int collectionCode;
};
constexpr std::array<CollectionType, 2> kCollectionTypes = {
    {{"BENCH_ITEM_LIST", 248}, {"BENCH_CODE_VARRAY", 247}}};

enum class Kind { kScalar, kRecord, kObject, kCollection, kArray, kClob, kBlob, kResultSet };

// Appends JSON without keeping track of the nesting: each method closes the brackets it opens, and
// the commas between entries are left to the caller's loop.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  enum class Form { kEntry, kRefEntry, kNamedObject, kNone };

  // The subprogram at `index`: its entry in the package's list with the
  // description inside (kEntry) or as a ref (kRefEntry), or its description
  // as a stored object of its own (kNamedObject), or nothing but the draws
  // (kNone). Every form makes the same draws, so the forms can be mixed.
  void subprogram(std::size_t index, Random& random, std::string& previousName, Form form) {
    // About one in eight shares the name of the one before: an overload.
    const bool overload = index > 0 && random.below(8) == 0;
    // An overload leaves previousName as the caller passed it. If index 4 is an overload of SUB_4,
    // it is SUB_4 too, and a new name at index 5 is SUB_6, so numbers are skipped but never given
    // to two different names.
    if (!overload)
      previousName = "SUB_" + std::to_string(index + 1);
    const bool function = random.below(2) == 0;
    const std::size_t argumentCount = random.below(13);

    const std::size_t start = out_.size();
    if (form == Form::kEntry || form == Form::kRefEntry) {
      out_ += R"({"name":")";
      out_ += previousName;
      out_ += R"(","value":)";
    }
    // The object name comes from the position, not from the subprogram's name, because overloads
    // share a name. The overload at index 4 is BENCH_PKG#5, in the list's ref and in the part that
    // describes it.
    if (form == Form::kRefEntry || form == Form::kNamedObject) {
      const std::string objectName =
          std::string(kSyntheticPackage) + "#" + std::to_string(index + 1);
      out_ += form == Form::kRefEntry ? R"({"ref":")" + objectName + R"("}})"
                                      : '"' + objectName + R"(":)";
    }
    const std::size_t descriptionStart = out_.size();
    out_ += function ? R"({"type":8,"attributes":{"Arguments":{"attributes":[)"
                     : R"({"type":12,"attributes":{"Arguments":{"attributes":[)";
    // A return value is an entry of the same list, so P_1 needs a comma before it in a function
    // but not in a procedure.
    bool first = true;
    if (function) {
      returnValue(random);
      first = false;
    }
    for (std::size_t position = 0; position < argumentCount; ++position) {
      if (!first)
        out_ += ',';
      first = false;
      argument("P_" + std::to_string(position + 1), random, 1);
    }
    out_ += "]}}}";
    if (form == Form::kEntry)
      out_ += '}';
    // The ref is complete before descriptionStart. The description was written only for its draws
    // and is cut off again.
    if (form == Form::kRefEntry)
      out_.resize(descriptionStart);
    if (form == Form::kNone)
      out_.resize(start);
  }

 private:
  // A function's value: the first entry, without a name.
  void returnValue(Random& random) {
    // Scalars are listed twice and so drawn for two functions in six. Records and index-by arrays
    // are never returned.
    static constexpr std::array<Kind, 6> kReturnKinds = {Kind::kScalar, Kind::kScalar,
                                                         Kind::kObject, Kind::kResultSet,
                                                         Kind::kClob,   Kind::kCollection};
    entry("", kReturnKinds[random.below(kReturnKinds.size())], "out", random, 1);
  }

  void argument(const std::string& name, Random& random, int level) {
    // Repeated kinds are weights: five of twelve draws give a scalar and two an array.
    static constexpr std::array<Kind, 12> kKinds = {Kind::kScalar,     Kind::kScalar, Kind::kScalar,
                                                    Kind::kScalar,     Kind::kScalar, Kind::kRecord,
                                                    Kind::kObject,     Kind::kArray,  Kind::kArray,
                                                    Kind::kCollection, Kind::kClob,   Kind::kBlob};
    Kind kind = kKinds[random.below(kKinds.size())];
    // The level is tested first, so nested fields make no draw here. Result sets therefore occur
    // only as top-level arguments or return values.
    if (level == 1 && random.below(24) == 0)
      kind = Kind::kResultSet;
    // Composite fields only down to the third level.
    if (level >= 3 && (kind == Kind::kRecord || kind == Kind::kObject ||
                       kind == Kind::kCollection || kind == Kind::kArray))
      kind = Kind::kScalar;
    entry(name, kind, kModes[random.below(kModes.size())], random, level);
  }

  void entry(const std::string& name, Kind kind, const char* mode, Random& random, int level) {
    // Drawn for composite kinds and large objects too, although the switch then replaces it.
    // Moving it into the scalar case would shift the later draws.
    Scalar scalar = kScalars[random.below(kScalars.size())];
    const char* typeName = nullptr;
    const char* refTdo = nullptr;
    switch (kind) {
      case Kind::kScalar:
        break;
      case Kind::kRecord:
        scalar = {250, 0, 0, 0};
        break;
      case Kind::kObject:
        scalar = {108, 0, 0, 0};
        typeName = refTdo = kObjectTypes[random.below(kObjectTypes.size())];
        break;
      case Kind::kCollection:
        scalar = {108, 0, 0, 0};
        typeName = refTdo = kCollectionTypes[random.below(kCollectionTypes.size())].name;
        break;
      case Kind::kArray:
        scalar = {251, 0, 0, 0};
        break;
      case Kind::kClob:
        scalar = {112, 0, 0, 0};
        break;
      case Kind::kBlob:
        scalar = {113, 0, 0, 0};
        break;
      case Kind::kResultSet:
        scalar = {102, 0, 0, 0};
        break;
    }

    out_ += R"({"name":")";
    out_ += name;
    out_ += R"(","value":{"attributes":{"name":")";
    out_ += name;
    out_ += R"(","DataType":)";
    out_ += std::to_string(scalar.code);
    // Only object types and collections have a name here, and it must be one that namedTypes()
    // writes, or the ref would point to nothing.
    if (typeName) {
      out_ += R"(,"TypeName":")";
      out_ += typeName;
      out_ += R"(","RefTDO":{"ref":")";
      out_ += refTdo;
      out_ += R"("})";
    }
    out_ += R"(,"IO mode":")";
    out_ += mode;
    out_ += R"(","DataSize":)";
    out_ += std::to_string(scalar.size);
    out_ += R"(,"Precision":)";
    out_ += std::to_string(scalar.precision);
    out_ += R"(,"Scale":)";
    out_ += std::to_string(scalar.scale);
    out_ += R"(,"Next-Level-Arguments":{)";
    // Nested entries go inside the braces just opened, after this entry's own values. Scalars,
    // large objects and result sets leave them empty.
    switch (kind) {
      case Kind::kRecord:
      case Kind::kObject:
        // Two or three fields or attributes, which may be composite themselves.
        innerList(random, level, 2 + random.below(2), "F_");
        break;
      case Kind::kCollection:
        element(random, level, /*composite=*/true);
        break;
      case Kind::kArray:
        element(random, level, /*composite=*/false);
        break;
      default:
        break;
    }
    out_ += "}}}}";
  }

  void innerList(Random& random, int level, std::size_t count, const char* prefix) {
    // Field names start again at F_1 in each list. The fields are one level deeper than their
    // owner, which is how argument() knows when to stop nesting.
    out_ += R"("attributes":[)";
    for (std::size_t position = 0; position < count; ++position) {
      if (position != 0)
        out_ += ',';
      argument(prefix + std::to_string(position + 1), random, level + 1);
    }
    out_ += ']';
  }

  // The element description of an array (a scalar, sized or not) or of a
  // collection (an object type or a scalar).
  void element(Random& random, int level, bool composite) {
    // Only a collection draws for an object element; an array goes straight to the scalar. A
    // collection at level 2 can have an object element at level 3, whose fields at level 4
    // argument() keeps from being composite.
    out_ += R"("attributes":[)";
    if (composite && random.below(2) == 0 && level < 3) {
      entry("ELEMENT", Kind::kObject, "in", random, level + 1);
    } else {
      Scalar scalar = kScalars[random.below(kScalars.size())];
      if (random.below(3) == 0)
        scalar.size = 0;  // an element without a size
      out_ += R"({"name":"ELEMENT","value":{"attributes":{"name":"ELEMENT","DataType":)";
      out_ += std::to_string(scalar.code);
      out_ += R"(,"IO mode":"in","DataSize":)";
      out_ += std::to_string(scalar.size);
      out_ += R"(,"Precision":0,"Scale":0,"Next-Level-Arguments":{}}}})";
    }
    out_ += ']';
  }

  // Refers to the caller's string, which must outlive the writer. The caller appends to it between
  // calls as well.
  std::string& out_;
};

}  // namespace

namespace {

// Each type starts with a comma, so this must follow an object already written, here the package.
void namedTypes(std::string& out) {
  for (const char* name : kObjectTypes) {
    out += ",\n\"";
    out += name;
    out += R"(":{"type":108,"attributes":{"TypeCode":108}})";
  }
  for (const CollectionType& collection : kCollectionTypes) {
    out += ",\n\"";
    out += collection.name;
    out += R"(":{"type":122,"attributes":{"TypeCode":122,"CollectionTypeCode":)";
    out += std::to_string(collection.collectionCode);
    out += "}}";
  }
}

// Shared by all replays. With a seed of its own, a part would describe other subprograms than
// those the package lists.
constexpr std::uint64_t kSeed = 0x7E551A0ULL;

}  // namespace

std::string makeDescribeFile(std::size_t subprograms) {
  return makeDescribeFilePart(subprograms, 1, 1);
}

// Expects part from 1 to parts. With one part the descriptions stand inside the package's list;
// with more, the list in part 1 holds refs, and the second loop writes this part's descriptions as
// objects.
std::string makeDescribeFilePart(std::size_t subprograms, std::size_t part, std::size_t parts) {
  std::string out;
  Writer writer(out);
  std::string previousName;
  // The subprograms whose descriptions this part holds.
  const std::size_t first = subprograms * (part - 1) / parts;
  // Multiplying before dividing makes the shares meet without gap or overlap: 10 subprograms in 3
  // parts give the index ranges 0 to 2, 3 to 5 and 6 to 9.
  const std::size_t last = subprograms * part / parts;
  // An estimate that saves reallocations: room for the descriptions, for the refs in part 1 and
  // for the fixed text. The string still grows if it is too low.
  out.reserve((last - first) * 2600 + (part == 1 ? subprograms * 64 : 0) + 1024);
  out += "{\"objects\":{";
  bool firstObject = true;
  if (part == 1) {
    out += '"';
    out += kSyntheticPackage;
    out += R"(":{"type":16,"attributes":{"Subprograms":{"attributes":[)";
    Random random(kSeed);
    for (std::size_t index = 0; index < subprograms; ++index) {
      if (index != 0)
        out += ",\n";
      writer.subprogram(index, random, previousName,
                        parts == 1 ? Writer::Form::kEntry : Writer::Form::kRefEntry);
    }
    out += "]}}}";
    namedTypes(out);
    firstObject = false;
  }
  if (parts > 1) {
    // A fresh generator repeats the draws behind the list of refs. previousName needs no reset,
    // since index 0 is never an overload.
    Random random(kSeed);
    // Starts at 0 rather than at first, because the draws of earlier subprograms must be used up
    // before this part's own come out right.
    for (std::size_t index = 0; index < last; ++index) {
      const bool here = index >= first;
      if (here) {
        if (!firstObject)
          out += ",\n";
        firstObject = false;
      }
      writer.subprogram(index, random, previousName,
                        here ? Writer::Form::kNamedObject : Writer::Form::kNone);
    }
  }
  out += "}}\n";
  return out;
}

std::string middleSubprogramName(std::size_t subprograms) {
  // The names follow the positions, overloads taking the name before theirs;
  // replaying the draws finds the name at the middle position.
  std::string out;
  Random random(kSeed);
  Writer writer(out);
  std::string name;
  // For 50 subprograms this is index 25, named SUB_26 unless it is an overload. With no
  // subprograms the loop does not run and the name stays empty.
  const std::size_t middle = subprograms / 2;
  for (std::size_t index = 0; index <= middle && index < subprograms; ++index) {
    writer.subprogram(index, random, name, Writer::Form::kNone);
  }
  return name;
}

}  // namespace codewiz::bench
