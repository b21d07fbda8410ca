// A folder of novels turned into rows: every ".txt" file under it (any letter case), ordered by
// the bytes of their paths, at most 5000, each analysed in turn. Nothing here fails as a whole:
// a file that cannot be read gets a row that says so. Tested by tests/e2e/test_scan.py.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/novel_row.h"

namespace library {

inline constexpr size_t scanRowLimit = 5000;
inline constexpr const char* readFailedGenre = "读取失败";

// The rows for the expanded folder path (absolute and clean). Links in the tree are never
// followed; a link whose name ends in .txt is read through. Runs on the caller's thread; keeps no
// state between calls.
std::vector<novelRow> scanFolder(const std::string& folder);

// The paths that scanFolder analyses, in its order: every ".txt" entry under the folder that is
// not a real folder, sorted by bytes, the first scanRowLimit of them. The scan benchmark reads
// the same files through it.
std::vector<std::string> txtFilesToScan(const std::string& folder);

// The row of one file: size, sample, title, genre, chain.
novelRow parseTxtFile(const std::string& path);

// True when the final element of path ends in ".txt" in any letter case (a file named just
// ".txt" included).
bool hasTxtExtension(std::string_view path);

}  // namespace library
