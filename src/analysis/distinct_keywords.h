// The distinct keywords of a keyword list, for the counters that look for each distinct keyword
// once and give its numbers to every place the keyword stands in the list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace analysis {

struct DistinctKeywords {
  std::vector<std::string_view> Patterns;  // each keyword once, in order of first appearance
  std::vector<uint16_t> PatternOf;         // keyword id (index in the list) -> pattern
};

// Throws std::invalid_argument on an empty keyword, std::length_error on more distinct keywords
// than 16-bit numbers hold.
DistinctKeywords findDistinctKeywords(std::span<const std::string_view> keywords);

}  // namespace analysis
