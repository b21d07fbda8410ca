// A folder of novels turned into rows: every ".txt" file under it (any letter case), ordered by
// the bytes of their paths, at most scanRowLimit, each analysed in turn. Nothing here fails as a
// whole: a file that cannot be read gets a row that says so. Tested by tests/e2e/test_scan.py.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keyword_matcher.h"
#include "library/novel_row.h"
#include "library/sample_reader_pool.h"

namespace library {

inline constexpr size_t scanRowLimit = 5000;
inline constexpr const char* readFailedGenre = "读取失败";

// Asked between files, and every few thousand entries of the walk: true when whoever asked for the
// scan has gone, so that its rows would never be read. An empty check never stops.
using StopCheck = std::function<bool()>;

// The rows for the expanded folder path (absolute and clean). Links in the tree are never
// followed; a link whose name ends in .txt is read through. The files are analysed one after
// another on the caller's thread, with `tableMatcher` (analysis::buildTableKeywordMatcher), while
// a few reader threads read and decode the samples of the next ones (sample_read_ahead.h: at most
// 8 samples in memory at once) into readers taken from `readerPool`; all of them have ended when
// this returns. Nothing is kept between calls but the readers given back to the pool; any number
// of scans may share one matcher and one pool at once. Nothing (nullopt) once `stopRequested` has
// answered true; it is asked on the caller's thread only.
std::optional<std::vector<novelRow>> scanFolder(const std::string& folder,
                                                const analysis::KeywordMatcher& tableMatcher,
                                                SampleReaderPool& readerPool,
                                                const StopCheck& stopRequested = {});

// The paths that scanFolder analyses, in its order: every ".txt" entry under the folder that is
// not a real folder, sorted by bytes, the first scanRowLimit of them. The scan benchmark reads
// the same files through it. Nothing (nullopt) once `stopRequested` has answered true.
std::optional<std::vector<std::string>> txtFilesToScan(const std::string& folder,
                                                       const StopCheck& stopRequested = {});

// The row of one file, whatever its content (the name is the file type it is meant for): size,
// title, genre and chain from its sample; when it cannot be read, readFailedGenre and the failure
// as its chain.
novelRow parseTxtFile(const std::string& path, const analysis::KeywordMatcher& tableMatcher);

// True when the final element of path ends in ".txt" in any letter case (a file named just
// ".txt" included).
bool hasTxtExtension(std::string_view path);

}  // namespace library
