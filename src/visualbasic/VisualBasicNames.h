#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace codewiz {

// The Visual Basic (and VBScript) identifiers of one scope of generated code,
// made from names as the database holds them. A name that both languages take
// as an identifier stays exactly as it is. Any other name is written with each
// character other than an ASCII letter, digit or "_" replaced by "_", an "X"
// in front when it then begins with no letter, a "_" behind when it is a
// reserved word, and cut to 255 characters. An identifier that the scope holds
// already, in any letter case, gets "_2", "_3", ... behind.
class VisualBasicNames {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // The scope starts with these identifiers taken; the words `alsoReserved`
  // are mended in it as reserved words are. The words must outlive the scope.
  explicit VisualBasicNames(std::initializer_list<std::u16string_view> taken = {},
                            std::span<const std::u16string_view> alsoReserved = {});
  VisualBasicNames(const VisualBasicNames&) = delete;
  VisualBasicNames& operator=(const VisualBasicNames&) = delete;

  // The identifier for `name` in this scope, taken from now on. The helper
  // names made of the identifier and each of `helperSuffixes` are free too,
  // fit into 255 characters and are taken with it.
  std::u16string take(std::u16string_view name,
                      std::span<const std::u16string_view> helperSuffixes = {});

  // The identifier made from `name` alone, at most `maxLength` characters.
  static std::u16string identifierOf(std::u16string_view name, std::size_t maxLength = kMaxLength);

  // Whether the word is reserved in Visual Basic or VBScript, in any letter case.
  static bool isReserved(std::u16string_view word);

 private:
  // Hash and equality of identifiers as both languages compare them: ASCII
  // letters in either case are the same. Transparent, so that a name is looked
  // up as it stands, without a copy in upper case.
  struct CaseBlindHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view identifier) const;
  };
  struct CaseBlindEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view left, std::u16string_view right) const;
  };

  bool isAlsoReserved(std::u16string_view identifier) const;
  // The number to try first for a base that is taken, cut to fit `room`.
  unsigned& nextNumberOf(std::u16string_view base, std::size_t room);
  bool isFree(std::u16string_view identifier, std::span<const std::u16string_view> helperSuffixes);
  bool isTaken(std::u16string_view identifier) const { return taken_.contains(identifier); }
  void mark(std::u16string_view identifier);
  // The identifier with the suffix behind, in a buffer that is reused.
  std::u16string_view helperName(std::u16string_view identifier, std::u16string_view suffix);

  // A scope lives as long as one wrapper is written and holds a few dozen
  // identifiers: they and their characters are allocated from a buffer of the
  // scope's own, and from the heap only beyond it.
  std::array<std::byte, 4096> buffer_;
  std::pmr::monotonic_buffer_resource memory_{buffer_.data(), buffer_.size()};
  // As first written, the characters in memory_.
  std::pmr::unordered_set<std::u16string_view, CaseBlindHash, CaseBlindEqual> taken_{&memory_};
  std::pmr::u16string helperName_{&memory_};
  // By base and room, as written in nextNumberOf: the characters in memory_.
  std::pmr::unordered_map<std::u16string_view, unsigned, CaseBlindHash, CaseBlindEqual>
      nextNumbers_{&memory_};
  std::span<const std::u16string_view> alsoReserved_;
};

}  // namespace codewiz
