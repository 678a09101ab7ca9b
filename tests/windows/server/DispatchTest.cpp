// The converter late-bound, as script hosts call it: members by name and by
// dispatch identifier, the argument forms they pass, and the calls that
// IDispatch::Invoke refuses.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "TestSupport.h"

namespace codewiz::server::test {
namespace {

using codewiz::test::classScaffolding;
using codewiz::test::crlfLines;

class DispatchTest : public ServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    // A second pointer to the same object, so what the fixture does through converter_ also holds
    // for calls through dispatch_.
    ASSERT_EQ(converter_.As(&dispatch_), S_OK);
  }

  // Arguments are given in the order a script writes them.
  InvokeResult call(DISPID id, std::vector<Variant> arguments, WORD flags = DISPATCH_METHOD) {
    return invoke(*dispatch_.Get(), id, std::move(arguments), flags);
  }
  // Takes the identifier from the table of operations and not from GetIDsOfNames, so the tests of
  // Invoke do not depend on the lookup by name.
  InvokeResult call(const wchar_t* operationName, std::vector<Variant> arguments) {
    return call(operation(operationName).id, std::move(arguments));
  }

  ComPtr<IDispatch> dispatch_;
};

TEST_F(DispatchTest, NamesAreFoundWithoutRegardToLetterCase) {
  // The identifiers are written out here, so the lookup is checked against fixed numbers and not
  // against another table. "Init" and "INIT" both have to give 0x60030000.
  const std::pair<const wchar_t*, DISPID> cases[] = {
      {L"Init", 0x60030000},
      {L"INIT", 0x60030000},
      {L"genproccodeforvbclass", 0x60030001},
      {L"GENCODEFORVBMODULE", 0x60030002},
      {L"GenProcCodeForVbModule", 0x60030003},
      {L"GenCodeForVBScript", 0x60030004},
      {L"genProcCodeForVBScript", 0x60030005},
      {L"GenVBClass", 0x60030006},
      {L"gEnVbClAsShEaDeR", 0x60030007},
      {L"DESCRIBEPACKAGE", 0x60030008},
  };
  for (const auto& [name, id] : cases)
    EXPECT_EQ(memberId(*dispatch_.Get(), name), id) << utf8(name);

  // A member with its parameters' names: the parameters by position.
  OLECHAR member[] = L"genproccodeforvbscript";
  // These are arrays because GetIDsOfNames takes pointers to writable characters, which a string
  // literal does not convert to.
  OLECHAR first[] = L"PKGNAME";
  OLECHAR second[] = L"procedureName";
  LPOLESTR names[] = {member, first, second};
  DISPID ids[3] = {};
  // The first name is the member and the others are its parameters, so the order of the array
  // matters.
  ASSERT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 0x60030005);
  // Parameter identifiers count from 0 in declared order: PKGNAME gives 0 and procedureName 1,
  // again in any letter case.
  EXPECT_EQ(ids[1], 0);
  EXPECT_EQ(ids[2], 1);
}

TEST_F(DispatchTest, UnknownNamesAreRefused) {
  OLECHAR unknownMember[] = L"GenVBClassFooter";
  LPOLESTR names[] = {unknownMember};
  // Starts as 0, a valid identifier, so that finding DISPID_UNKNOWN afterwards proves that the
  // call wrote it.
  DISPID id = 0;
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  OLECHAR member[] = L"GenVBClass";
  OLECHAR unknownParameter[] = L"className";
  LPOLESTR withParameter[] = {member, unknownParameter};
  DISPID ids[2] = {};
  // GenVBClass itself exists, but one unknown parameter is enough to fail the whole lookup. The
  // entry that could not be found is marked in the array.
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, withParameter, 2, LOCALE_USER_DEFAULT, ids),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  // The interface argument is reserved and has to be IID_NULL. The names passed here are also
  // unknown, yet the status is about the interface, so that check comes first.
  const IID other = IID_IUnknown;
  EXPECT_EQ(dispatch_->GetIDsOfNames(other, names, 1, LOCALE_USER_DEFAULT, &id),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, EveryOperationByIdentifierAndByName) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(utf8(op.name));
    std::wstring lowerName = op.name;
    // CharLowerW changes the characters in place, which is why lowerName is a copy and not the
    // table's own name.
    CharLowerW(lowerName.data());
    // Both identifiers should be equal; running each of them shows that the one found by name can
    // really be called.
    for (const DISPID id : {op.id, memberId(*dispatch_.Get(), lowerName)}) {
      std::vector<Variant> arguments;
      arguments.push_back(Variant::text(L"PKG"));
      // The count has to fit the operation exactly, since Invoke refuses an argument too many as
      // well as one too few.
      if (op.takesProcedureName)
        arguments.push_back(Variant::text(L"trim_text"));
      // As a script assigns a result: method and property get at once.
      InvokeResult outcome = call(id, std::move(arguments), DISPATCH_METHOD | DISPATCH_PROPERTYGET);
      ASSERT_EQ(outcome.status, S_OK);
      // Checked before stringOf reads the variant, because the text is only there when the type is
      // a string.
      ASSERT_EQ(outcome.result.type(), VT_BSTR);
      EXPECT_EQ(utf8(stringOf(outcome.result)), workedText(op));
    }
  }
}

TEST_F(DispatchTest, ProcedureNameComesBackUpperCasedThroughEitherReferenceForm) {
  for (const wchar_t* name :
       {L"GenProcCodeForVBClass", L"GenProcCodeForVBModule", L"GenProcCodeForVBScript"}) {
    SCOPED_TRACE(utf8(name));
    const Operation& op = operation(name);
    {
      // A typed string variable (Dim name As String, passed ByRef).
      Bstr package(L"PKG");
      // The variable must be a real BSTR owned by the test, because the call is expected to put a
      // different string into it.
      Bstr procedure(L"trim_text");
      InvokeResult outcome = call(op.id, {Variant::byRef(package), Variant::byRef(procedure)});
      ASSERT_EQ(outcome.status, S_OK);
      EXPECT_EQ(utf8(stringOf(outcome.result)), workedText(op));
      // The caller's own string variable now holds the new name, while the package name passed in
      // the same way is untouched.
      EXPECT_EQ(procedure.text(), L"TRIM_TEXT");
      EXPECT_EQ(package.text(), L"PKG");
    }
    {
      // A script's variable: a variant holding a string.
      Variant package = Variant::text(L"PKG");
      // Here the reference leads to a whole variant and not to a string, so the new name has to be
      // stored inside that variant.
      Variant procedure = Variant::text(L"trim_text");
      InvokeResult outcome = call(op.id, {Variant::byRef(package), Variant::byRef(procedure)});
      ASSERT_EQ(outcome.status, S_OK);
      EXPECT_EQ(utf8(stringOf(outcome.result)), workedText(op));
      EXPECT_EQ(stringOf(procedure), L"TRIM_TEXT");
      EXPECT_EQ(stringOf(package), L"PKG");
    }
    {
      // A variant that itself refers to a string variable.
      Bstr target(L"trim_text");
      // Two steps of reference: the argument refers to this variant, which refers to target. The
      // upper-cased name must arrive in target, at the end of the chain.
      Variant procedure = Variant::byRef(target);
      InvokeResult outcome = call(op.id, {Variant::text(L"PKG"), Variant::byRef(procedure)});
      ASSERT_EQ(outcome.status, S_OK);
      EXPECT_EQ(target.text(), L"TRIM_TEXT");
    }
  }
}

TEST_F(DispatchTest, ThePackageNameIsNeverChanged) {
  // Lower case through both reference forms: the caller's variables keep it,
  // and the text uses it.
  Bstr typed(L"pkg");
  Variant script = Variant::text(L"pkg");
  Variant procedure = Variant::text(L"log_text");
  // The elements of a braced list are const, so package is copied into each call. The procedure
  // variable is shared by both rounds: the first turns log_text into LOG_TEXT and the second
  // passes that on.
  for (const Variant& package : {Variant::byRef(typed), Variant::byRef(script)}) {
    InvokeResult outcome = call(L"GenProcCodeForVBScript", {package, Variant::byRef(procedure)});
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_NE(utf8(stringOf(outcome.result)).find("(\"Begin pkg.LOG_TEXT(:MSG); end;\")"),
              std::string::npos);
  }
  // Compared after both rounds, so neither form of reference may have written to its variable.
  EXPECT_EQ(typed.text(), L"pkg");
  EXPECT_EQ(stringOf(script), L"pkg");
  EXPECT_EQ(stringOf(procedure), L"LOG_TEXT");
}

TEST_F(DispatchTest, NumbersAreReadAsTheirText) {
  // By value: the number is the name; the class takes it as an identifier.
  InvokeResult header = call(L"GenVBClassHeader", {Variant::integer(2024)});
  ASSERT_EQ(header.status, S_OK);
  // A VB identifier cannot begin with a digit, so 2024 becomes X2024 in the class, while the
  // message below still shows the number as it was given.
  EXPECT_EQ(utf8(stringOf(header.result)), crlfLines(classScaffolding("X2024")));
  // The box does not stop the operation: the header was returned with S_OK.
  EXPECT_EQ(messageBoxes_.texts(), std::vector<std::wstring>{L"2024 is not a package name"});

  // A variable holding a number is read, and left a number.
  Variant number = Variant::integer(7);
  InvokeResult unmatched =
      call(L"GenProcCodeForVBModule", {Variant::text(L"PKG"), Variant::byRef(number)});
  ASSERT_EQ(unmatched.status, S_OK);
  // The number 7 is read as the name "7", which no subprogram of PKG has, so the call succeeds
  // with an empty text.
  EXPECT_EQ(stringOf(unmatched.result), L"");
  // Nothing is written back here: storing the name would have turned the caller's number into a
  // string.
  EXPECT_EQ(number.type(), VT_I4);
  EXPECT_EQ(V_I4(number.get()), 7);
}

TEST_F(DispatchTest, InitTakesTheDatabaseInEveryFormAScriptPasses) {
  IDispatch* variable = database_->get();
  Variant holder = Variant::object(database_->get());
  ComPtr<IUnknown> unknown;
  // This form carries only an IUnknown pointer, so the database's IDispatch is not handed over
  // directly as it is in the other forms.
  ASSERT_EQ(database_->get()->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
  std::vector<std::pair<const char*, Variant>> forms;
  forms.emplace_back("object", Variant::object(database_->get()));
  forms.emplace_back("object by reference", Variant::byRef(variable));
  forms.emplace_back("variant by reference", Variant::byRef(holder));
  forms.emplace_back("unknown", Variant::unknown(unknown.Get()));
  // A reference that is not const, because the argument is moved out of the list; each form is
  // used once.
  for (auto& [form, argument] : forms) {
    SCOPED_TRACE(form);
    // The database is cleared before every form. Otherwise the one left by the round before would
    // make the check pass even if this call did nothing.
    init(nullptr);
    std::vector<Variant> arguments;
    arguments.push_back(std::move(argument));
    InvokeResult outcome = call(dispid::kInit, std::move(arguments));
    ASSERT_EQ(outcome.status, S_OK);
    // Init has no return value, so the result variant stays empty.
    EXPECT_EQ(outcome.result.type(), VT_EMPTY);
    EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").text,
              workedText(operation(L"GenCodeForVBScript")));
  }
  // Passed by reference, the caller's variables are left as they were.
  EXPECT_EQ(variable, database_->get());
  // The variant still holds an object, and the same one, after being passed by reference.
  EXPECT_EQ(holder.type(), VT_DISPATCH);
  EXPECT_EQ(V_DISPATCH(holder.get()), database_->get());
}

TEST_F(DispatchTest, InitWithNothingEmptyOrNullClearsTheDatabase) {
  Variant empty;
  std::vector<std::pair<const char*, Variant>> forms;
  forms.emplace_back("Nothing", Variant::object(nullptr));
  forms.emplace_back("Empty", Variant());
  forms.emplace_back("Null", Variant::null());
  forms.emplace_back("Empty variable", Variant::byRef(empty));
  for (auto& [form, argument] : forms) {
    SCOPED_TRACE(form);
    // The opposite of the test above: a database is set first, so that the failure afterwards can
    // only come from this call having cleared it.
    init(database_->get());
    std::vector<Variant> arguments;
    arguments.push_back(std::move(argument));
    // Clearing counts as success. Null is accepted here, although it is a type mismatch where a
    // name is expected.
    ASSERT_EQ(call(dispid::kInit, std::move(arguments)).status, S_OK);
    EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").status, kNoObject);
  }
}

TEST_F(DispatchTest, FailureIsAnExceptionWithTheStatusAndDescription) {
  // Two different causes, so that scode is seen to carry the status of the failure and not one
  // fixed value.
  const std::pair<const wchar_t*, HRESULT> cases[] = {{L"LOG_TEXT", kNoObject},
                                                      {L"BROKEN", kSubscriptOutOfRange}};
  for (const auto& [package, status] : cases) {
    SCOPED_TRACE(utf8(package));
    InvokeResult outcome = call(L"GenCodeForVBModule", {Variant::text(package)});
    EXPECT_EQ(outcome.status, DISP_E_EXCEPTION);
    EXPECT_EQ(outcome.exception->scode, status);
    // EXCEPINFO reports an error through either wCode or scode, so wCode has to be 0 when scode is
    // filled in.
    EXPECT_EQ(outcome.exception->wCode, 0);
    EXPECT_EQ(utf8(outcome.exception->bstrSource), "Tessimcodewiz.Converter");
    EXPECT_NE(utf8(outcome.exception->bstrDescription).find("\"" + utf8(package) + "\""),
              std::string::npos)
        << utf8(outcome.exception->bstrDescription);
    // A failed call leaves no value behind that a script could take for generated text.
    EXPECT_EQ(outcome.result.type(), VT_EMPTY);
  }

  // Without room for the exception, the status alone.
  Variant package = Variant::text(L"LOG_TEXT");
  // The fields in order: the argument array, no identifiers of named arguments, one argument, none
  // of them named.
  DISPPARAMS parameters{package.get(), nullptr, 1, 0};
  Variant result;
  EXPECT_EQ(dispatch_->Invoke(operation(L"GenVBClass").id, IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_METHOD, &parameters, result.get(), nullptr, nullptr),
            DISP_E_EXCEPTION);
}

TEST_F(DispatchTest, CalledAsAStatementTheTextIsDropped) {
  Variant package = Variant::text(L"PKG");
  DISPPARAMS parameters{package.get(), nullptr, 1, 0};
  // A null result pointer means that the caller wants no value. The call must still succeed and
  // must not write through the pointer.
  EXPECT_EQ(dispatch_->Invoke(operation(L"GenVBClass").id, IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
            S_OK);
}

TEST_F(DispatchTest, MalformedCallsAreRefusedBeforeAnythingIsDescribed) {
  struct Case {
    const char* what;
    DISPID id;
    std::vector<Variant> arguments;
    HRESULT status;
    // The index that Invoke reports for the offending argument.
    UINT argumentError = UINT_MAX;  // UINT_MAX: not looked at
    WORD flags = DISPATCH_METHOD;
    std::vector<DISPID> named = {};
  };
  // Builds the list by moving the arguments one after the other in written order. It moves
  // whatever it is given, so pass temporaries, as all the cases below do.
  auto values = [](auto&&... arguments) {
    std::vector<Variant> list;
    (list.push_back(std::move(arguments)), ...);
    return list;
  };
  const DISPID vbClass = operation(L"GenProcCodeForVBClass").id;
  const DISPID script = operation(L"GenCodeForVBScript").id;
  // Declared before the cases because one of them refers to it; it has to live until the loop has
  // made that call.
  Variant nullVariable = Variant::null();
  std::vector<Case> cases;
  cases.push_back({"no argument", script, values(), DISP_E_BADPARAMCOUNT});
  cases.push_back({"one too many", script, values(Variant::text(L"PKG"), Variant::text(L"x")),
                   DISP_E_BADPARAMCOUNT});
  cases.push_back({"one too few", vbClass, values(Variant::text(L"PKG")), DISP_E_BADPARAMCOUNT});
  cases.push_back({"three for two", vbClass,
                   values(Variant::text(L"PKG"), Variant::text(L"x"), Variant::text(L"y")),
                   DISP_E_BADPARAMCOUNT});
  cases.push_back({"Init without the database", dispid::kInit, values(), DISP_E_BADPARAMCOUNT});
  cases.push_back({"Init with two", dispid::kInit,
                   values(Variant::object(database_->get()), Variant::object(database_->get())),
                   DISP_E_BADPARAMCOUNT});
  // The number of arguments is right here, so the refusal is due to the argument being named, even
  // though 0 is the position it would have anyway.
  cases.push_back({"named argument",
                   script,
                   values(Variant::text(L"PKG")),
                   DISP_E_NONAMEDARGS,
                   UINT_MAX,
                   DISPATCH_METHOD,
                   {0}});
  cases.push_back({"named Init",
                   dispid::kInit,
                   values(Variant::object(database_->get())),
                   DISP_E_NONAMEDARGS,
                   UINT_MAX,
                   DISPATCH_METHOD,
                   {0}});
  // 0x60030009 is the first identifier after DescribePackage, the last member.
  cases.push_back(
      {"no such member", 0x60030009, values(Variant::text(L"PKG")), DISP_E_MEMBERNOTFOUND});
  cases.push_back({"DescribePackage with two", 0x60030008,
                   values(Variant::text(L"PKG"), Variant::text(L"x")), DISP_E_BADPARAMCOUNT});
  // DISPID_VALUE is what a script uses when it calls the object itself, without a member name.
  cases.push_back(
      {"no default member", DISPID_VALUE, values(Variant::text(L"PKG")), DISP_E_MEMBERNOTFOUND});
  // A property put names its value DISPID_PROPERTYPUT by convention. The expected status is about
  // the member and not about named arguments, so the kind of call has to be judged first.
  cases.push_back({"a property put",
                   script,
                   values(Variant::text(L"PKG")),
                   DISP_E_MEMBERNOTFOUND,
                   UINT_MAX,
                   DISPATCH_PROPERTYPUT,
                   {DISPID_PROPERTYPUT}});
  // IDispatch stores arguments in reverse, and the index counts in that order. Of two arguments
  // the procedure name is therefore 0 and the package name 1; a single argument is 0.
  cases.push_back({"Null procedure name", vbClass, values(Variant::text(L"PKG"), Variant::null()),
                   DISP_E_TYPEMISMATCH, 0});
  cases.push_back({"Null package name", vbClass, values(Variant::null(), Variant::text(L"x")),
                   DISP_E_TYPEMISMATCH, 1});
  cases.push_back(
      {"Null package name alone", script, values(Variant::null()), DISP_E_TYPEMISMATCH, 0});
  // The reference is followed before the type is judged, so a variable holding Null gives the same
  // status and index as Null itself.
  cases.push_back({"variable holding Null", script, values(Variant::byRef(nullVariable)),
                   DISP_E_TYPEMISMATCH, 0});
  cases.push_back(
      {"Init with a string", dispid::kInit, values(Variant::text(L"db")), DISP_E_TYPEMISMATCH, 0});

  // Set to zero only now, so that calls made while the fixture was set up do not count towards the
  // check after the loop.
  database_->resetCounts();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments are moved out of the case, so each case can be run only once.
    InvokeResult outcome = invoke(*dispatch_.Get(), c.id, std::move(c.arguments), c.flags, c.named);
    EXPECT_EQ(outcome.status, c.status);
    if (c.argumentError != UINT_MAX) {
      EXPECT_EQ(outcome.argumentError, c.argumentError);
    }
  }
  // Every case was refused before the converter asked the database for anything.
  EXPECT_EQ(database_->invokeCount(), 0);
  EXPECT_TRUE(messageBoxes_.shown().empty());
  // Not one of them touched the database of the thread.
  EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").status, S_OK);

  Variant package = Variant::text(L"PKG");
  DISPPARAMS parameters{package.get(), nullptr, 1, 0};
  // The arguments would be accepted otherwise: only the reserved interface argument, which must be
  // IID_NULL, is wrong.
  EXPECT_EQ(dispatch_->Invoke(script, IID_IUnknown, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                              &parameters, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

}  // namespace
}  // namespace codewiz::server::test
