#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "metadata/Variant.h"

namespace codewiz {

class MetadataAttribute;

// One description of the describe facility: a stored object (package,
// subprogram, argument, named type) or a list of entries. Every call may
// fail with a Failure; nothing is cached here, since each call stands for one
// call into the facility.
class MetadataObject {
 public:
  virtual ~MetadataObject() = default;

  // 16 for a package, 12 for a procedure; other codes for everything else.
  virtual std::int32_t type() = 0;
  // The number of attributes, that is, of entries for a list.
  virtual std::int32_t count() = 0;
  // The default member called with an attribute name.
  virtual std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) = 0;
  // The default member called with a 0-based position.
  virtual std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) = 0;
  // Reading a named attribute: the default member with the name, then "value"
  // on what it gives, two calls. A description held in memory may answer
  // both at once, without handing out the attribute.
  virtual Variant read(const std::u16string& name);
  // Reading an entry of a list: the default member with the position, then
  // the default member of what it gives; answered at once the same way.
  virtual Variant readEntry(std::int32_t position);
  // The object that read(name) or readEntry(position) gives, failing as
  // toMetadataObject on it fails, lent for as long as this object lives: a
  // description held in memory lends its own without sharing it, which costs
  // a count shared by every thread that reads it; others keep it in `holder`.
  virtual MetadataObject& readObject(const std::u16string& name,
                                     std::shared_ptr<MetadataObject>& holder);
  virtual MetadataObject& readEntryObject(std::int32_t position,
                                          std::shared_ptr<MetadataObject>& holder);

  // Two references to the same description give the same identity; used to
  // notice a description that refers back to itself.
  virtual const void* identity() const = 0;
};

// One entry of a metadata object: a name and a value.
class MetadataAttribute {
 public:
  virtual ~MetadataAttribute() = default;

  // The default member: how the entries of a list give their objects.
  virtual Variant defaultValue() = 0;
  // The member "value": how named attributes are read. Same value as the
  // default member, reached by another call.
  virtual Variant value() = 0;
  virtual std::u16string name() = 0;
};

// Whatever offers the describe operation: the Tessim database object on
// Windows, a set of describe files elsewhere.
class Database {
 public:
  virtual ~Database() = default;

  // The description of the named stored object. The name is passed by
  // reference as the facility takes it; a database that reportsStoredNames()
  // sets it to the name under which it found the object.
  virtual std::shared_ptr<MetadataObject> describe(std::u16string& name) = 0;

  // Whether describe() tells the name that the database keeps: given
  // "order_desk", the package ORDER_DESK; given "lower", the package created
  // as "lower". The Tessim facility does not say.
  virtual bool reportsStoredNames() const { return false; }

  // Whether a "." in the name that describe() reported separates a schema
  // from the object's own name, as in a describe file's SCOTT.PKG; in
  // sources, which keep no schema, it is part of a quoted name.
  virtual bool storedNameHoldsSchema(const std::u16string& storedName) const {
    return storedName.find(u'.') != std::u16string::npos;
  }

  // Whether the descriptions it hands out, their attributes and values, may
  // be read from several threads at once, so that a package's subprograms can
  // be loaded side by side. Only a database whose reads change nothing says
  // so; one that calls into a facility, counts its calls or fails on a given
  // call keeps its reads on one thread, in their order.
  virtual bool readsMayRunConcurrently() const { return false; }

  // Whether the identity of a description stays that description's alone
  // while the package's description is held, even once the object that gave
  // it is released: so it does where the database owns its descriptions.
  // Where an object is made for each read, a later one may take the identity
  // of one released before.
  virtual bool identitiesOutliveObjects() const { return false; }

  // What the database warns of a stored object as a whole, beyond what its
  // description holds: of a package whose subprograms no anonymous block
  // may call, why none of them is described. The name as describe() takes it.
  virtual std::optional<std::string> warningFor(const std::u16string&) const {
    return std::nullopt;
  }

  // Why the inputs name a package that they cannot describe, such as one
  // whose source could not be parsed: "its unit at FILE:LINE:COLUMN could not
  // be parsed". Nothing for any other name. The name is found as describe()
  // finds it.
  virtual std::optional<std::string> leftOutBecause(const std::u16string&) const {
    return std::nullopt;
  }
};

// Reading a named attribute: the default member with the name, then "value".
inline Variant readAttribute(MetadataObject& object, const std::u16string& name) {
  return object.read(name);
}

}  // namespace codewiz
