/*
 * Implements the late-bound parameter objects of the fake database: scalars, tables and the
 * collection that holds them. A script's call reaches a class's invoke() after its identifier has
 * been matched against members(), and is answered through the Call; errors leave as thrown
 * InvokeErrors. When SQL is executed, the database reads bindsText() and typeNamesText() first and
 * then calls takeAnswers(), which overwrites output values, so the recorded texts show what was
 * bound and not the answers.
 */
#include "ClientParameters.h"

#include <algorithm>
#include <utility>

#include "ScriptValues.h"
#include "common/Status.h"

namespace codewiz::fake {

namespace {

// One numbering serves both kinds of parameter, and each members() table picks what it offers:
// typeName exists only on a scalar, ElementSize only on a table.
constexpr DISPID kName = 1;
constexpr DISPID kServerType = 2;
constexpr DISPID kTypeName = 3;
constexpr DISPID kMode = 4;
constexpr DISPID kElementSize = 5;

// These repeat the numbers above without a clash, because an identifier has a meaning only within
// the object whose invoke() receives it.
constexpr DISPID kAdd = 1;
constexpr DISPID kAddTable = 2;
constexpr DISPID kRemove = 3;
constexpr DISPID kCount = 4;

// More would be a fault of the caller, not a table.
constexpr std::int32_t kLargestTable = 1'000'000;

// The status's number becomes the error's code and the text its description;
// DispatchObject::Invoke() reports such an error through the caller's EXCEPINFO.
InvokeError failure(Status status, std::wstring description) {
  return InvokeError::exception(static_cast<HRESULT>(status), std::move(description));
}

std::wstring quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

// The check has to come before the cast: the enum would take any 32-bit number, and the switch in
// ScalarParameter::takeAnswer() would then do nothing without a word. 3 gives kBoth, while 0 and 4
// throw.
ParameterMode modeOf(std::int32_t code) {
  if (code < 1 || code > 3) {
    throw failure(Status::kInvalidArgument,
                  L"the mode " + std::to_wstring(code) +
                      L" is none of KIVPARM_INPUT (1), KIVPARM_OUTPUT (2), KIVPARM_BOTH (3)");
  }
  return static_cast<ParameterMode>(code);
}

// Bounds the size before TableParameter allocates its elements, since a negative number cast to
// size_t would ask for a huge table. 0 is accepted and gives a table without elements.
std::size_t tableSizeOf(std::int32_t size) {
  if (size < 0 || size > kLargestTable) {
    throw failure(Status::kInvalidArgument,
                  L"a table parameter cannot have " + std::to_wstring(size) + L" elements");
  }
  return static_cast<std::size_t>(size);
}

}  // namespace

ScalarParameter::ScalarParameter(std::wstring name, Variant value, ParameterMode mode,
                                 std::int32_t serverType, std::wstring typeName)
    : Parameter(std::move(name), mode),
      value_(std::move(value)),
      serverType_(serverType),
      typeName_(std::move(typeName)) {}

std::wstring ScalarParameter::bindText() const {
  return name() + L"=" + scriptText(*value_);
}

// An output parameter named r ends up holding the text "r" or, for an object server type, an
// object whose default member gives "r"; what it held before is dropped. A kBoth answer is built
// from the present value, so a second execution starts from the first one's answer unless the
// script assigns a new value.
void ScalarParameter::takeAnswer() {
  switch (mode()) {
    case ParameterMode::kInput:
      break;
    case ParameterMode::kOutput:
      if (isObjectServerType(serverType_)) {
        value_ = Variant::object(makeObject<ObjectAnswer>(name()));
      } else {
        value_ = Variant::text(name());
      }
      break;
    case ParameterMode::kBoth:
      value_ = answerForBoth(*value_, name());
      break;
  }
}

std::span<const Member> ScalarParameter::members() const {
  static constexpr Member table[] = {{DISPID_VALUE, L"Value"},
                                     {kName, L"Name"},
                                     {kServerType, L"serverType"},
                                     {kTypeName, L"typeName"},
                                     {kMode, L"Mode"}};
  return table;
}

void ScalarParameter::invoke(DISPID member, Call& call) {
  // This holds for reads and writes alike, because the value of a put is not counted as an
  // argument.
  call.expectArguments(0, 0);
  if (call.isPut()) {
    if (member == DISPID_VALUE) {
      value_ = call.putValue();
    } else if (member == kServerType) {
      serverType_ = call.putInteger();
    } else {
      // Name, typeName and Mode are fixed once the parameter exists, so assigning them fails as if
      // they were not there.
      throw InvokeError::plain(DISP_E_MEMBERNOTFOUND);
    }
    return;
  }
  call.requireGet();
  switch (member) {
    case DISPID_VALUE:
      // returnValue() gives its Variant away to the caller, so the parameter hands out a copy and
      // keeps its own.
      call.returnValue(Variant::copyOf(*value_));
      break;
    case kName:
      call.returnText(name());
      break;
    case kServerType:
      call.returnInteger(serverType_);
      break;
    case kTypeName:
      call.returnText(typeName_);
      break;
    // Only kMode gets here, as Invoke() rejects identifiers outside members(). A member added to
    // that table needs its own case, or it would answer with the mode.
    default:
      call.returnInteger(static_cast<std::int32_t>(mode()));
      break;
  }
}

TableParameter::TableParameter(std::wstring name, ParameterMode mode, std::int32_t serverType,
                               std::size_t size, std::int32_t elementSize)
    : Parameter(std::move(name), mode),
      elements_(size),
      serverType_(serverType),
      elementSize_(elementSize) {}

// Elements whose script texts are x and y give "t=[x, y]" for a table named t; a table of size 0
// gives "t=[]".
std::wstring TableParameter::bindText() const {
  std::wstring text = name() + L"=[";
  for (std::size_t position = 0; position < elements_.size(); ++position) {
    if (position > 0) {
      text += L", ";
    }
    text += scriptText(*elements_[position]);
  }
  return text + L"]";
}

// An output table named t with two elements becomes the texts "t(0)" and "t(1)", whatever its
// server type. A kBoth element is answered with the table's name alone, without its position, and
// an input table stays as it is.
void TableParameter::takeAnswer() {
  for (std::size_t position = 0; position < elements_.size(); ++position) {
    if (mode() == ParameterMode::kOutput) {
      elements_[position] = Variant::text(name() + L"(" + std::to_wstring(position) + L")");
    } else if (mode() == ParameterMode::kBoth) {
      elements_[position] = answerForBoth(*elements_[position], name());
    }
  }
}

std::span<const Member> TableParameter::members() const {
  static constexpr Member table[] = {{DISPID_VALUE, L"Item"},
                                     {kName, L"Name"},
                                     {kServerType, L"serverType"},
                                     {kElementSize, L"ElementSize"},
                                     {kMode, L"Mode"}};
  return table;
}

void TableParameter::invoke(DISPID member, Call& call) {
  // Item is the only member that takes an argument and the only one that can be assigned. In t(2)
  // = v, the 2 is argument 0 and v comes from putValue().
  if (member == DISPID_VALUE) {
    call.expectArguments(1, 1);
    Variant& element = elementAt(call.integer(0));
    if (call.isPut()) {
      element = call.putValue();
    } else {
      call.requireGet();
      call.returnValue(Variant::copyOf(*element));
    }
    return;
  }
  call.requireGet();
  call.expectArguments(0, 0);
  switch (member) {
    case kName:
      call.returnText(name());
      break;
    case kServerType:
      call.returnInteger(serverType_);
      break;
    case kElementSize:
      call.returnInteger(elementSize_);
      break;
    default:
      call.returnInteger(static_cast<std::int32_t>(mode()));
      break;
  }
}

// With 3 elements the positions 0 to 2 pass, while 3 and -1 throw; in a table of size 0 every
// position throws. The reference stays good because elements_ is never resized after construction.
Variant& TableParameter::elementAt(std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= elements_.size()) {
    throw failure(Status::kPositionOutOfRange,
                  L"the table parameter " + quoted(name()) + L" has no element at position " +
                      std::to_wstring(position) + L" (it has " + std::to_wstring(elements_.size()) +
                      L", from 0)");
  }
  return elements_[static_cast<std::size_t>(position)];
}

std::span<const Member> ObjectAnswer::members() const {
  static constexpr Member table[] = {{DISPID_VALUE, L"_Default"}};
  return table;
}

// The identifier needs no look, since members() lists the default member alone.
void ObjectAnswer::invoke(DISPID, Call& call) {
  call.requireGet();
  call.expectArguments(0, 0);
  call.returnText(name_);
}

std::wstring ParameterCollection::bindsText() const {
  std::wstring text;
  for (const ComPtr<Parameter>& parameter : parameters_) {
    // An empty text reliably means that nothing was written yet, because a bindText() contains at
    // least its equals sign.
    if (!text.empty()) {
      text += L"; ";
    }
    text += parameter->bindText();
  }
  return text;
}

std::wstring ParameterCollection::typeNamesText() const {
  std::wstring text;
  for (const ComPtr<Parameter>& parameter : parameters_) {
    // Tables inherit the empty typeName() of Parameter and so never appear here. Skipping before
    // the separator is added avoids stray semicolons.
    if (parameter->typeName().empty())
      continue;
    if (!text.empty()) {
      text += L"; ";
    }
    text += parameter->name() + L"=" + parameter->typeName();
  }
  return text;
}

void ParameterCollection::takeAnswers() {
  for (const ComPtr<Parameter>& parameter : parameters_) {
    parameter->takeAnswer();
  }
}

std::span<const Member> ParameterCollection::members() const {
  static constexpr Member table[] = {{DISPID_VALUE, L"Item"},
                                     {kAdd, L"Add"},
                                     {kAddTable, L"AddTable"},
                                     {kRemove, L"Remove"},
                                     {kCount, L"Count"}};
  return table;
}

void ParameterCollection::invoke(DISPID member, Call& call) {
  call.requireGet();
  switch (member) {
    case kAdd:
      add(call);
      break;
    case kAddTable:
      addTable(call);
      break;
    case kRemove:
      remove(call);
      break;
    case kCount:
      call.expectArguments(0, 0);
      call.returnInteger(static_cast<std::int32_t>(parameters_.size()));
      break;
    // Only the default member is left, so Parameters("p") and Parameters.Item("p") both end here.
    default:
      item(call);
      break;
  }
}

// Add name, value, mode[, serverType[, typeName]]
void ParameterCollection::add(Call& call) {
  call.expectArguments(3, 5);
  // The value may be skipped, as in Add "r", , 2: the gap still counts towards the three required
  // arguments, and the parameter starts with a default Variant. A server type left out becomes 0.
  append(makeObject<ScalarParameter>(call.text(0), call.has(1) ? call.argument(1) : Variant(),
                                     modeOf(call.integer(2)), call.has(3) ? call.integer(3) : 0,
                                     call.has(4) ? call.text(4) : std::wstring()),
         call);
}

// AddTable name, mode, serverType, arraySize[, elementSize]
void ParameterCollection::addTable(Call& call) {
  call.expectArguments(4, 5);
  append(
      makeObject<TableParameter>(call.text(0), modeOf(call.integer(1)), call.integer(2),
                                 tableSizeOf(call.integer(3)), call.has(4) ? call.integer(4) : 0),
      call);
}

void ParameterCollection::remove(Call& call) {
  call.expectArguments(1, 1);
  // existing() throws for an unknown name, so erase() never receives end(). The collection drops
  // only its own reference; a script that still holds the parameter can go on using it.
  parameters_.erase(existing(call.text(0)));
}

void ParameterCollection::item(Call& call) {
  call.expectArguments(1, 1);
  call.returnObject(*existing(call.text(0)));
}

// The name is checked before the vector changes, so a refused Add or AddTable leaves the
// collection as it was. The new parameter is also the call's result.
void ParameterCollection::append(ComPtr<Parameter> parameter, Call& call) {
  if (find(parameter->name()) != parameters_.end()) {
    throw failure(Status::kDuplicateKey,
                  L"a parameter named " + quoted(parameter->name()) + L" is present already");
  }
  parameters_.push_back(parameter);
  call.returnObject(parameter);
}

// Names are compared exactly, so "p" and "P" are two parameters, although the names of members are
// found without regard to case.
std::vector<ComPtr<Parameter>>::iterator ParameterCollection::find(const std::wstring& name) {
  return std::find_if(
      parameters_.begin(), parameters_.end(),
      [&name](const ComPtr<Parameter>& parameter) { return parameter->name() == name; });
}

// The iterator holds only until parameters_ next changes, so callers use it at once.
std::vector<ComPtr<Parameter>>::iterator ParameterCollection::existing(const std::wstring& name) {
  auto found = find(name);
  if (found == parameters_.end()) {
    throw failure(Status::kInvalidArgument, L"no parameter is named " + quoted(name));
  }
  return found;
}

}  // namespace codewiz::fake
