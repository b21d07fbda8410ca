// The reference of normalizeText: the two steps as they read, with the shared whitespace pattern
// and text::firstRunes. The product's normalizeText, TextNormalizer and SampleReader are held
// against it in the tests and the fuzz target; it is no part of the service.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// Every match of text::whitespaceRun replaced by one space, then the first `limit` code points.
std::string referenceNormalizeText(std::string_view text, std::size_t limit);

// The same at the limit of the analysis, normalizedTextLimit.
std::string referenceNormalizeText(std::string_view text);

}  // namespace library
