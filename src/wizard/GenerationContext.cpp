#include "wizard/GenerationContext.h"

namespace codewiz {

GenerationContext& Context() {
  thread_local GenerationContext context;
  return context;
}

void ClearOutput() {
  // Gives the memory back too: one large package must not keep the thread's
  // text at its size for good.
  std::u16string().swap(Context().outputText);
}

}  // namespace codewiz
