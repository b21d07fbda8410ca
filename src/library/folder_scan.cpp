#include "library/folder_scan.h"

#include <algorithm>

#include "analysis/novel_analysis.h"
#include "library/text_sample.h"
#include "library/title.h"
#include "platform/file_read.h"
#include "platform/folder_walk.h"

namespace library {

bool hasTxtExtension(std::string_view path) {
  size_t dot = path.find_last_of("./\\");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  std::string_view extension = path.substr(dot);
  if (extension.size() != 4) return false;
  return std::equal(extension.begin(), extension.end(), ".txt", [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
  });
}

novelRow parseTxtFile(const std::string& path) {
  novelRow row;
  row.Path = path;
  platform::Expected<std::int64_t> size = platform::fileSize(path);
  row.Size = size.ok() ? *size : 0;

  platform::Expected<std::string> sample = readTextSample(path);
  row.Title = titleFromPath(path, sample.ok() ? std::string_view(*sample) : std::string_view());
  if (!sample.ok()) {
    row.Genre = readFailedGenre;
    row.Chain = sample.error();
    return row;
  }
  analysis::novelAnalysis analysis = analysis::analyzeNovel(row.Title, normalizeText(*sample));
  row.Genre = std::move(analysis.Genre);
  row.Chain = std::move(analysis.Chain);
  return row;
}

std::vector<novelRow> scanFolder(const std::string& folder) {
  std::vector<std::string> paths;
  platform::walkFolderTree(folder, [&](const std::string& path, platform::EntryKind kind) {
    if (kind != platform::EntryKind::folder && hasTxtExtension(path)) paths.push_back(path);
  });
  // Byte order (std::string compares as unsigned char), so the choice of the 5000 does not
  // depend on the order in which the walk met the entries.
  std::sort(paths.begin(), paths.end());
  if (paths.size() > scanRowLimit) paths.resize(scanRowLimit);

  std::vector<novelRow> rows;
  rows.reserve(paths.size());
  for (const std::string& path : paths) rows.push_back(parseTxtFile(path));
  return rows;
}

}  // namespace library
