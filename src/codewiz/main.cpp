#include <iostream>
#include <string>
#include <vector>

#include "codewiz/Command.h"
#include "codewiz/OutputFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string_view>

#include "common/Text.h"

// Windows hands the arguments over in UTF-16; the command reads UTF-8. The
// streams are binary: the text's CR LF line ends go out as they are, not as
// CR CR LF.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    const std::wstring_view argument(argv[index]);
    arguments.push_back(codewiz::utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  codewiz::removeTemporaryFilesWhenEnded();
  return codewiz::runCodewiz(arguments, std::cout, std::cerr);
}
#else
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The threads that load a package allocate millions of small pieces, each
  // thread in an arena of its own; an arena grows by the padding given here
  // at a time, and every growth takes the process's lock on its memory map,
  // for which the other threads, faulting in fresh pages, then wait. Growing
  // by 16 MiB, not 128 KiB, costs no memory until it is used.
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  codewiz::removeTemporaryFilesWhenEnded();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return codewiz::runCodewiz(arguments, std::cout, std::cerr);
}
#endif
