// The context snippet of a keyword occurrence: the sentence around it, cleaned of sample markers,
// whitespace, a leading chapter heading and surrounding punctuation, at most 48 code points long.
// Pure; the compiled patterns are built at start-up and only read, so any number of threads may
// call it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace analysis {

// The sentence terminators, in this order. A snippet never holds one.
inline constexpr std::array<std::string_view, 6> sentenceEnds = {"。", "！", "？",
                                                                 "；", "\n", "\r"};

// The snippet for the occurrence of `keyword` at byte `position` of `text`; the keyword's bytes
// stand there. Never empty: a snippet that cleaning empties is the keyword itself.
std::string cleanContextSnippet(std::string_view text, size_t position, std::string_view keyword);

}  // namespace analysis
