// Writes the manual page of codewiz to the file named by its one argument;
// run by the build.
#include <fstream>
#include <iostream>

#include "codewiz/ManPage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: codewiz_man_page FILE\n";
    return 2;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << codewiz::codewizManPage();
  file.close();
  if (!file) {
    std::cerr << "codewiz_man_page: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
