#include "loader/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "common/Text.h"

namespace codewiz {

namespace {

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

MessageBoxHandler& currentHandler() {
  static MessageBoxHandler handler;
  return handler;
}

void writeToStandardError(std::u16string_view text) {
  const std::string line = utf16ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  const std::lock_guard lock(handlerMutex());
  std::swap(currentHandler(), handler);
  return handler;
}

void showMessageBox(std::u16string_view text) {
  MessageBoxHandler handler;
  {
    const std::lock_guard lock(handlerMutex());
    handler = currentHandler();
  }
  // Called without the lock held: a box waits for its user, and another
  // thread's message must not wait for this one.
  if (handler) {
    handler(text);
  } else {
    writeToStandardError(text);
  }
}

}  // namespace codewiz
