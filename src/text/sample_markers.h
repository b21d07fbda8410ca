// The markers that a novel's text sample carries where it skips part of the file: the library
// writes them between the pieces it reads, and the analysis takes them out of the snippets it
// quotes. Both see them here, so neither knows the other's formats.
#pragma once

#include <string_view>

namespace text {

// A marker is "[__" + its name + "_SAMPLE__]", alone on its line.
inline constexpr std::string_view sampleMarkerOpening = "[__";
inline constexpr std::string_view sampleMarkerClosing = "_SAMPLE__]";
inline constexpr std::string_view middleSampleMarker = "\n[__MIDDLE_SAMPLE__]\n";
inline constexpr std::string_view tailSampleMarker = "\n[__TAIL_SAMPLE__]\n";

constexpr bool isSampleMarkerLine(std::string_view line) {
  return line.size() > 2 && line.front() == '\n' && line.back() == '\n' &&
         line.substr(1).starts_with(sampleMarkerOpening) &&
         line.substr(0, line.size() - 1).ends_with(sampleMarkerClosing);
}
static_assert(isSampleMarkerLine(middleSampleMarker) && isSampleMarkerLine(tailSampleMarker));

}  // namespace text
