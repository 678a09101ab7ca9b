// The loader's one message to the user: a modal box with an OK button, which
// the call waits for.
#include <windows.h>

#include <string>

#include "loader/MessageBox.h"
#include "server/ServerModule.h"

namespace codewiz::server {

namespace {

void showModalMessage(std::u16string_view text) {
  const std::wstring message(text.begin(), text.end());
  MessageBoxW(nullptr, message.c_str(), kMessageBoxCaption, MB_OK | MB_TASKMODAL);
}

const bool messageBoxInstalled = [] {
  setMessageBoxHandler(showModalMessage);
  return true;
}();

}  // namespace

}  // namespace codewiz::server
