// The loader's one message to the user: a modal box on the calling thread,
// with an OK button, when the name given is not a package's.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace codewiz::server::test {
namespace {

TEST_F(ServerTest, ANameThatIsNotAPackagesShowsAModalBox) {
  struct Case {
    const wchar_t* operation;
    const wchar_t* pkgName;
    const wchar_t* message;  // nullptr: none
  };
  const Case cases[] = {
      {L"GenCodeForVBScript", L"LOG_TEXT", L"LOG_TEXT is not a package name"},
      {L"GenVBClassHeader", L"LOG_TEXT", L"LOG_TEXT is not a package name"},
      {L"GenProcCodeForVBModule", L"no_such_pkg", L"no_such_pkg is not a package name"},
      {L"GenVBClass", L"PKG", nullptr},
      {L"GenVBClass", L"BROKEN", nullptr},  // fails in emission, not in loading
      {L"GenCodeForVBModule", L"", nullptr},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.operation) + " " + utf8(c.pkgName));
    generate(operation(c.operation), c.pkgName);
    const std::vector<MessageBoxWatch::Shown> shown = messageBoxes_.shown();
    if (c.message == nullptr) {
      EXPECT_EQ(shown.size(), expected);
      continue;
    }
    ASSERT_EQ(shown.size(), ++expected);
    const MessageBoxWatch::Shown& box = shown.back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, L"Tessim Code Wizard");
    EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_NE(box.type & (MB_APPLMODAL | MB_TASKMODAL | MB_SYSTEMMODAL), 0u);
    EXPECT_EQ(box.threadId, GetCurrentThreadId());
  }
}

TEST_F(ServerTest, WithoutADatabaseEveryOperationShowsTheBox) {
  init(nullptr);
  for (const Operation& op : operations()) {
    SCOPED_TRACE(utf8(op.name));
    const Generated generated = generate(op, L"PKG");
    const bool header = std::wstring_view(op.name) == L"GenVBClassHeader";
    EXPECT_EQ(generated.status, header ? S_OK : kNoObject);
  }
  EXPECT_EQ(messageBoxes_.texts(),
            std::vector<std::wstring>(operations().size(), L"PKG is not a package name"));
}

// The real box, shown while a CBT hook looks on: the hook sees the dialog
// come into being on the calling thread and, where there is a display to
// show it on, presses its OK button. Under headless wine the box cannot be
// shown and MessageBoxW returns at once.
thread_local bool dialogCreated = false;
thread_local HHOOK hook = nullptr;

LRESULT CALLBACK watchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  constexpr ULONG_PTR kDialogClass = 0x8002;  // the atom of "#32770"
  if (code == HCBT_CREATEWND) {
    const auto* created = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
    if (reinterpret_cast<ULONG_PTR>(created->lpcs->lpszClass) == kDialogClass)
      dialogCreated = true;
  } else if (code == HCBT_ACTIVATE) {
    PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

TEST(ServerMessageBox, TheRealBoxIsADialogOfTheCallingThread) {
  Apartment apartment;
  FakeDatabase database(L"worked.json");
  ComPtr<_Converter> converter = createConverter();
  ASSERT_TRUE(converter);
  IDispatch* db = database.get();
  ASSERT_EQ(converter->Init(&db), S_OK);
  hook = SetWindowsHookExW(WH_CBT, watchDialogs, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const Generated generated = generate(*converter.Get(), operation(L"GenVBClass"), L"LOG_TEXT");
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(generated.status, kNoObject);
  EXPECT_TRUE(dialogCreated);
  IDispatch* none = nullptr;
  converter->Init(&none);
}

}  // namespace
}  // namespace codewiz::server::test
