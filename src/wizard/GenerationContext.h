#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "describe/LoadIssue.h"
#include "visualbasic/TextOutput.h"

namespace codewiz {

class Database;

// The shared state of a generation request. One copy per thread: every
// converter on a thread shares it, and no other thread ever sees it.
struct GenerationContext {
  std::u16string outputText;
  std::u16string packageName;
  std::shared_ptr<Database> currentDatabase;
  // Whether Init was ever called on this thread, to tell a caller who forgot
  // it from one who gave Nothing.
  bool initCalled = false;
  // Set by InitForOneLoad: the next package loaded lets go of the database.
  bool releaseDatabaseOnceLoaded = false;
  // Set by LeaveModelToExit: the next operation does not free its package.
  bool leaveModelToExit = false;
  // Set by Converter::SetTextInPieces: results carry the text in pieces.
  bool textInPieces = false;
  // Set by Converter::ChooseSubprogram: which subprogram of the name the
  // single-subprogram operations write, and whether the name is matched as
  // given.
  std::int32_t overload = 1;
  bool exactSubprogramName = false;
  // Set by Converter::WriteTextOutTo: the text in pieces goes there instead.
  const std::function<void(std::string_view)>* writeOut = nullptr;
  // Set by Converter::ReportIssuesTo: the results' issues go there instead.
  const IssueListener* reportIssues = nullptr;
  bool isVB = false;        // typed declarations (either Visual Basic target)
  bool isVBClass = false;   // class module: the database object is a member
  bool isVBModule = false;  // standard module: the database object is a typed parameter
  // What writing the text passed over or changed: subprograms left out and
  // names written otherwise, for the front end's warnings.
  std::vector<LoadIssue> generationIssues;
};

// The calling thread's context, made with its initial values on first use and
// discarded, releasing its database reference, when the thread ends.
GenerationContext& Context();

// The calling thread's context as an output: its settings, its output text and
// its generation issues.
GenerationOutput ContextOutput();

void ClearOutput();

// Where each thread keeps its context. By default a thread_local, and the
// context is discarded, releasing its database reference, when the thread
// ends. That thread-exit work keeps a DLL loaded for as long as any thread that
// used it lives; a server that must stay unloadable keeps the contexts in a
// slot of the platform's own instead, set before any thread uses one, and
// discards them itself: each thread's as it detaches, all as it unloads.
struct ThreadContextSlot {
  GenerationContext* (*get)();
  void (*set)(GenerationContext* context);
};
void KeepThreadContextsIn(ThreadContextSlot slot);
void DiscardThreadContext();
// After this no thread may use the context it had: for unloading.
void DiscardAllContexts();

// One line into the thread's output text.
template <TextPiece... Pieces>
void OutputLine(const Pieces&... pieces) {
  appendLine(Context().outputText, pieces...);
}

}  // namespace codewiz
