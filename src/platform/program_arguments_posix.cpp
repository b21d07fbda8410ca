/*
 * Copies the words byte for byte, with no conversion to UTF-8.
 */
#include "platform/program_arguments.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> words;
  // Empty when argc is 0 or 1.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

}  // namespace platform
