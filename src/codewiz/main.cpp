#include <iostream>
#include <string>
#include <vector>

#include "codewiz/Command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return codewiz::runCodewiz(arguments, std::cout, std::cerr);
}
