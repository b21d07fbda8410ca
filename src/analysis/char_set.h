// Sets of characters, each character given by its UTF-8 form, and what the analysis does with
// them: trim them from both ends of a text, or delete them everywhere. A character of a set is
// found where its bytes occur, which in UTF-8 is where the character occurs.
// Tested through tests/analysis/snippet_test.cpp and story_chain_test.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace analysis {

using CharSet = std::span<const std::string_view>;

// The text without the characters of `set` at either end, as many as there are.
std::string_view trimChars(std::string_view text, CharSet set);

// The text with every character of `set` deleted, in one pass from left to right.
std::string deleteChars(std::string_view text, CharSet set);

}  // namespace analysis
