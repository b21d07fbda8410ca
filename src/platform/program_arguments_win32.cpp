#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/wide_text_win32.h"

namespace platform {

std::vector<std::string> programArguments(int, char**) {
  // The narrow argv holds the arguments in the ANSI code page, which cannot carry every Chinese
  // name; the wide command line is the real one.
  std::vector<std::string> words;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return words;
  for (int i = 1; i < count; ++i) words.push_back(narrow(arguments[i]));
  ::LocalFree(arguments);
  return words;
}

}  // namespace platform
