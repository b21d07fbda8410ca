// The command line that Windows hands to a new process, built from its argument words. Used by
// the Windows process launcher; pure text, so that the Linux tests cover it too.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The words joined by single spaces, each quoted so that the usual Windows argument parsing
// (CommandLineToArgvW and the C runtime) gives the word back:
// - an empty word becomes "" (a pair of double quotes);
// - a word without space, tab or double quote stands as it is, backslashes included;
// - otherwise the word is put in double quotes when it holds a space or tab; a double quote
//   inside it is written \" and the backslashes directly before such a quote, or before the
//   closing quote, are doubled.
std::string windowsCommandLine(const std::vector<std::string>& words);

}  // namespace platform
