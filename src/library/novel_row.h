// One scanned novel file, as the scan answer lists it.
#pragma once

#include <cstdint>
#include <string>

namespace library {

struct novelRow {
  std::string Title;
  std::string Genre;  // "读取失败" when the file's sample could not be read
  std::string Chain;  // the read failure's text in that case
  std::string Path;
  std::int64_t Size = 0;  // 0 when the size could not be read
};

}  // namespace library
