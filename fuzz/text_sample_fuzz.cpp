// Any bytes as a novel file: read from disk through the sample reader, decoded, normalised and
// titled, as a scan does for every .txt file it meets. The same bytes also go through the decoder
// as the three pieces of a sampled file (the cut points falling anywhere, inside characters too).
//
// Properties: decoding never fails on a readable file and always gives valid UTF-8; a valid UTF-8
// file is its own text (less a leading byte-order mark); a sampled text holds both sample markers;
// the normalised text is valid UTF-8 with no ASCII whitespace but single spaces, at most 80000 code
// points; a title is valid UTF-8 when its name is, not empty when its name is not, and not longer
// than the name or 40 code points. The fast paths (SampleReader, normalizeText) give exactly what
// the plain reading (referenceReadTextSample, referenceDecodeSample) and referenceNormalizeText
// give.
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "library/sample_plan.h"
#include "library/sample_reader.h"
#include "library/text_normalizer.h"
#include "library/title.h"
#include "reference/reference_normalize_text.h"
#include "reference/reference_text_sample.h"
#include "text/utf8.h"
#include "utf8_reference.h"

namespace {

std::filesystem::path scratchFolder;

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder, ignored);
}

void checkNormalized(std::string_view text) {
  const std::string normalized = library::normalizeText(text);
  FUZZ_CHECK(fuzzing::isStrictUtf8(normalized));
  FUZZ_CHECK(fuzzing::codePoints(normalized) <= library::normalizedTextLimit);
  FUZZ_CHECK(normalized.find_first_of("\t\n\f\r") == std::string::npos);
  FUZZ_CHECK(normalized.find("  ") == std::string::npos);
  FUZZ_CHECK(normalized == library::referenceNormalizeText(text));
}

// The bytes as the head, middle and tail pieces of a sampled file, cut at thirds, as the scan's
// reader shows them: the mark dropped from the head.
std::array<std::string_view, 3> sampledPieces(std::string_view bytes) {
  const size_t first = bytes.size() / 3;
  const size_t second = 2 * bytes.size() / 3;
  std::string_view head = bytes.substr(0, first);
  head.remove_prefix(library::byteOrderMarkLength(head));
  return {head, bytes.substr(first, second - first), bytes.substr(second)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratchFolder =
      std::filesystem::temp_directory_path() / ("text-sample-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratchFolder);
  std::atexit(removeScratchFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string file = (scratchFolder / "novel.txt").string();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  // The whole file.
  const auto text = library::referenceReadTextSample(file);
  FUZZ_CHECK(text.ok());
  FUZZ_CHECK(fuzzing::isStrictUtf8(*text));
  static library::SampleReader reader;
  FUZZ_CHECK(reader.read(file).ok());
  FUZZ_CHECK(reader.normalizedText() == library::referenceNormalizeText(*text));
  FUZZ_CHECK(reader.titleText() == text::firstRunes(*text, library::titleSampleCodePoints));
  std::string_view body = bytes;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (fuzzing::isStrictUtf8(body)) FUZZ_CHECK(*text == body);
  checkNormalized(*text);
  checkNormalized(bytes);

  // The same bytes as a sampled file.
  const std::array<std::string_view, 3> pieces = sampledPieces(bytes);
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string sampled = library::referenceDecodeSample(pieces);
  FUZZ_CHECK(fuzzing::isStrictUtf8(sampled));
  reader.decode(pieces);
  FUZZ_CHECK(reader.normalizedText() == library::referenceNormalizeText(sampled));
  FUZZ_CHECK(reader.normalizedUnits().units().size() ==
             fuzzing::codePoints(reader.normalizedText()));
  FUZZ_CHECK(reader.titleText() == text::firstRunes(sampled, library::titleSampleCodePoints));
  const size_t middle = sampled.find(library::middleMarker);
  FUZZ_CHECK(middle != std::string::npos);
  FUZZ_CHECK(sampled.find(library::tailMarker, middle + library::middleMarker.size()) !=
             std::string::npos);
  if (ascii) {
    FUZZ_CHECK(sampled == std::string(pieces[0]) + std::string(library::middleMarker) +
                              std::string(pieces[1]) + std::string(library::tailMarker) +
                              std::string(pieces[2]));
  }

  // The title, for a file named after the input's first line.
  std::string name = bytes.substr(0, std::min(bytes.find('\n'), size_t{60}));
  std::erase_if(name, [](char c) { return c == '/' || c == '\\'; });
  const std::string title = library::titleFromPath("/novels/" + name + ".txt", *text);
  if (!name.empty()) FUZZ_CHECK(!title.empty());
  if (fuzzing::isStrictUtf8(name)) {
    FUZZ_CHECK(fuzzing::isStrictUtf8(title));
    FUZZ_CHECK(fuzzing::codePoints(title) <= std::max<size_t>(40, fuzzing::codePoints(name)));
  }
  return 0;
}
