#pragma once

#include <functional>
#include <string_view>

namespace codewiz {

// The one message the wizard ever shows a user goes through here: a modal box
// with an OK button on Windows, standard error for the command, a recorder in
// tests. The call returns when the user has seen the message.
using MessageBoxHandler = std::function<void(std::u16string_view text)>;

// Replaces the handler for the whole process and returns the previous one.
// Without a handler set, messages are written to standard error as UTF-8.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

void showMessageBox(std::u16string_view text);

}  // namespace codewiz
