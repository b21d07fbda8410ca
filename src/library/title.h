// The title of a novel file, from its file name or, when the cleaned name is too short, from the
// first lines of its decoded sample.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// The part of a sample that titleFromPath reads: its first 2000 code points.
inline constexpr std::size_t titleSampleCodePoints = 2000;

// The title of the file at path (as the folder walk gives it; its base name is what follows the
// last "/" or "\") whose decoded sample, line breaks intact, is sample (empty when reading
// failed). Never fails; the title is empty only for a file named ".txt" whose sample offers no
// title line. Holds no state; safe to call from several threads at once.
//
// 1. The name: the base name without its extension (from its last ".").
// 2. The cleaned name: the name without a leading number and the separators after it, then
//    without every bracketed note ("[", "(" or "（" to the nearest "]", ")" or "）"), then without
//    leading separators, then trimmed of Unicode White_Space at both ends (U+3000 included).
// 3. A cleaned name of 4 or more code points is the title.
// 4. Otherwise the first line, among the first 2000 code points of the sample, that has 4 to 40
//    code points once its ASCII whitespace, a leading "书名", "小说名" or "标题" label with its
//    colon, and its leading separators are removed, and that does not start with a chapter
//    heading ("第" numerals "章/节/回/集"), is the title, as cleaned.
// 5. Otherwise the cleaned name, or if that is empty the name.
std::string titleFromPath(std::string_view path, std::string_view sample);

}  // namespace library
