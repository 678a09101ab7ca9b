#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/DefinedName.h"
#include "metadata/Metadata.h"

namespace codewiz {

// Two inputs define the same name: "PLACE: NAME is already defined at PLACE".
class DuplicateNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Several databases read as one, such as Pelgra sources together with
// describe files: each stored object is described by the input that defines
// it. describe() finds an object under the exact name, else under its
// upper-case form.
class CombinedDatabase : public Database {
 public:
  struct Input {
    std::shared_ptr<Database> database;
    std::vector<DefinedName> names;  // every stored object it defines
  };

  // Throws DuplicateNameError, naming both places, for a name that two
  // inputs define.
  explicit CombinedDatabase(std::vector<Input> inputs);

  // Safe to call from several threads at once when the inputs' describe is.
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override;
  // When every input's may.
  bool readsMayRunConcurrently() const override;
  bool identitiesOutliveObjects() const override;
  bool reportsStoredNames() const override;
  bool storedNameHoldsSchema(const std::u16string& storedName) const override;
  // The warning of the input that defines the name.
  std::optional<std::string> warningFor(const std::u16string& name) const override;
  std::optional<std::string> leftOutBecause(const std::u16string& name) const override;

 private:
  const Database* ownerOf(const std::u16string& name) const;

  std::vector<Input> inputs_;
  std::unordered_map<std::u16string, std::size_t> owners_;  // name -> index into inputs_
};

}  // namespace codewiz
