#include "library/folder_scan.h"

#include <algorithm>

#include "analysis/novel_analysis.h"
#include "library/sample_read_ahead.h"
#include "library/sample_reader.h"
#include "library/title.h"
#include "platform/folder_walk.h"
#include "text/ascii.h"

namespace library {

bool hasTxtExtension(std::string_view path) {
  size_t dot = path.find_last_of("./\\");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  return text::equalsIgnoringAsciiCase(path.substr(dot), ".txt");
}

namespace {

// The row of the file at path, whose sample has been read and decoded. The reader gives of the
// sample exactly what titleFromPath and the analysis read of the decoded sample
// (sample_reader.h). The analyzer keeps its keyword scans from one file to the next.
novelRow rowOf(const std::string& path, const SampleReader& sample,
               analysis::NovelAnalyzer& analyzer) {
  novelRow row;
  row.Path = path;
  row.Size = sample.size();
  const core::Status& status = sample.status();
  row.Title = titleFromPath(path, sample.titleText());
  if (!status.ok()) {
    row.Genre = readFailedGenre;
    row.Chain = status.error();
    return row;
  }
  analysis::NovelAnalysis analysis = analyzer.analyze(row.Title, sample.normalizedUnits());
  row.Genre = std::move(analysis.Genre);
  row.Chain = std::move(analysis.Chain);
  return row;
}

}  // namespace

novelRow parseTxtFile(const std::string& path, const analysis::KeywordMatcher& tableMatcher) {
  SampleReader sample;
  (void)sample.read(path);  // the status stays in the reader
  analysis::NovelAnalyzer analyzer(tableMatcher);
  return rowOf(path, sample, analyzer);
}

std::optional<std::vector<std::string>> txtFilesToScan(const std::string& folder,
                                                       const StopCheck& stopRequested) {
  std::vector<std::string> paths;
  const bool walked = platform::walkFolderTree(
      folder,
      [&](const std::string& path, platform::EntryKind kind) {
        if (kind != platform::EntryKind::folder && hasTxtExtension(path)) paths.push_back(path);
      },
      stopRequested);
  if (!walked) return std::nullopt;
  // Byte order (std::string compares as unsigned char), so the choice of the scanRowLimit does not
  // depend on the order in which the walk met the entries.
  std::sort(paths.begin(), paths.end());
  if (paths.size() > scanRowLimit) paths.resize(scanRowLimit);
  return paths;
}

std::optional<std::vector<novelRow>> scanFolder(const std::string& folder,
                                                const analysis::KeywordMatcher& tableMatcher,
                                                SampleReaderPool& readerPool,
                                                const StopCheck& stopRequested) {
  const std::optional<std::vector<std::string>> paths = txtFilesToScan(folder, stopRequested);
  if (!paths) return std::nullopt;
  std::vector<novelRow> rows;
  rows.reserve(paths->size());
  analysis::NovelAnalyzer analyzer(tableMatcher);
  // Stopping early ends the read-ahead too: its destructor stops the readers and waits for them.
  SampleReadAhead samples(*paths, readerPool);
  for (std::size_t i = 0; i < paths->size(); ++i) {
    if (stopRequested && stopRequested()) return std::nullopt;
    rows.push_back(rowOf((*paths)[i], samples.next(i), analyzer));
  }
  return rows;
}

}  // namespace library
