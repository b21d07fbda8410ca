// The folder path a user typed, made usable: quotes around it dropped, a leading "~" made the
// home folder, made absolute and lexically clean.
#pragma once

#include <string>

#include "core/expected.h"

namespace service {

// Failures: the home variable is empty for a text that begins with "~" ("$HOME is not defined",
// on Windows "%userprofile% is not defined"), or the platform cannot resolve the text (a NUL
// gives "invalid argument").
core::Expected<std::string> expandPath(const std::string& text);

}  // namespace service
