#include "source/BrokenUnits.h"

#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/Text.h"

namespace codewiz::source {

namespace {

// A stored object that names another, and where.
struct Reference {
  std::u16string_view from;
  SourcePlace place;
};

class Dependents {
 public:
  explicit Dependents(const SourceTree& tree) : tree_(tree) {}

  void addPackage(const Package& package) {
    const auto local = [&](const std::u16string& name) {
      return name == package.name || package.types.contains(name) ||
             package.variables.contains(name) || package.cursors.contains(name);
    };
    const auto add = [&](const TypeExpr& type) {
      if (!type.name.empty() && !local(type.name.front())) {
        addReference(package.name, type);
      }
    };
    for (const Subprogram& subprogram : package.subprograms) {
      for (const Parameter& parameter : subprogram.parameters) {
        add(parameter.type);
      }
      add(subprogram.returnType);
    }
    for (const auto& [name, type] : package.types) {
      for (const Field& field : type.fields) {
        add(field.type);
      }
      add(type.base);
    }
    for (const auto& [name, variable] : package.variables) {
      add(variable.type);
    }
    for (const auto& [name, cursor] : package.cursors) {
      if (cursor.returnType) {
        add(*cursor.returnType);
      }
      addReference(package.name, cursor.table, cursor.place);
    }
  }

  void addType(const SchemaType& type) {
    if (type.supertype) {
      addReference(type.name, *type.supertype);
    }
    for (const Field& attribute : type.attributes) {
      addReference(type.name, attribute.type);
    }
    addReference(type.name, type.element);
  }

  void addTable(const Table& table) {
    for (const Field& column : table.columns) {
      addReference(table.name, column.type);
    }
  }

  void addView(const View& view) { addReference(view.name, view.query.from, view.place); }

  const std::vector<Reference>* of(std::u16string_view name) const {
    const auto found = references_.find(name);
    return found == references_.end() ? nullptr : &found->second;
  }

 private:
  bool isUnitName(const std::u16string& name) const {
    return tree_.definedAt(name).has_value() || tree_.brokenUnits.contains(name);
  }

  // `name` or `name.part...`, else `schema.name...`.
  void addReference(const std::u16string& from, const TypeExpr& type) {
    addReference(from, type.name, type.place);
  }

  // The map's keys are views of `name`, which must outlive it.
  void addReference(const std::u16string& from, const std::vector<std::u16string>& name,
                    const SourcePlace& place) {
    if (name.empty()) {
      return;
    }
    const std::u16string* named = &name.front();
    if (!isUnitName(*named)) {
      if (name.size() < 2 || !isUnitName(name[1])) {
        return;
      }
      named = &name[1];
    }
    references_[*named].push_back(Reference{from, place});
  }

  const SourceTree& tree_;
  // By the name referred to: who refers to it.
  std::unordered_map<std::u16string_view, std::vector<Reference>> references_;
};

// Why a dependent cannot be had: it names `named` at `place`, which is
// broken itself or needs the broken unit at `root`.
std::string whyLeftOut(const SourceTree& tree, std::u16string_view named, const SourcePlace& place,
                       bool direct, const SourcePlace& root) {
  const std::string name = utf16ToUtf8(std::u16string(named));
  if (direct) {
    return "it names " + name + " (" + tree.placeText(place) + "), whose unit at " +
           tree.placeText(root) + " could not be parsed";
  }
  return "it names " + name + " (" + tree.placeText(place) + "), which needs the unit at " +
         tree.placeText(root) + " that could not be parsed";
}

}  // namespace

void leaveOutPackagesOfBrokenUnits(SourceTree& tree) {
  if (tree.brokenUnits.empty()) {
    return;
  }
  Dependents dependents(tree);
  for (const auto& [name, package] : tree.packages) {
    dependents.addPackage(package);
  }
  for (const auto& [name, type] : tree.types) {
    dependents.addType(type);
  }
  for (const auto& [name, table] : tree.tables) {
    dependents.addTable(table);
  }
  for (const auto& [name, view] : tree.views) {
    dependents.addView(view);
  }

  // From each broken unit, every stored object that needs it, each once: the
  // first way found is the one a message gives.
  struct Reached {
    std::u16string_view name;
    SourcePlace root;
  };
  std::unordered_map<std::u16string_view, bool> seen;
  std::deque<Reached> queue;
  std::vector<std::pair<std::u16string, LeftOutPackage>> leftOut;
  for (const auto& [name, broken] : tree.brokenUnits) {
    seen.emplace(name, true);
    queue.push_back({name, broken.place});
    if (broken.isPackage) {
      leftOut.emplace_back(name, LeftOutPackage{broken.place, true,
                                                "its unit at " + tree.placeText(broken.place) +
                                                    " could not be parsed"});
    }
  }
  while (!queue.empty()) {
    const Reached reached = queue.front();
    queue.pop_front();
    const std::vector<Reference>* references = dependents.of(reached.name);
    if (references == nullptr) {
      continue;
    }
    const bool direct = tree.brokenUnits.contains(std::u16string(reached.name));
    for (const Reference& reference : *references) {
      if (!seen.emplace(reference.from, true).second) {
        continue;
      }
      queue.push_back({reference.from, reached.root});
      const auto package = tree.packages.find(std::u16string(reference.from));
      if (package != tree.packages.end()) {
        leftOut.emplace_back(
            package->first,
            LeftOutPackage{package->second.place, false,
                           whyLeftOut(tree, reached.name, reference.place, direct, reached.root)});
      }
    }
  }
  for (auto& [name, package] : leftOut) {
    tree.packages.erase(name);
    tree.leftOutPackages.insert_or_assign(name, std::move(package));
  }
}

}  // namespace codewiz::source
