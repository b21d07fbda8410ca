// The text sample of a novel file: the part of the file that sample_plan.h places, decoded to
// UTF-8 whether the file is stored in UTF-8 or in GB18030 (sample_encoding.h), line breaks intact.
// The scan reads the same samples through SampleReader (sample_reader.h), which decodes only what
// the analysis reads of them. The decoding is tested at every cut of a sampled file by
// tests/library/sample_encoding_test.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "library/sample_plan.h"

namespace library {

// The decoded sample of the file at path: one open (the size taken from the open file), one read
// or three positioned reads (sample_bytes.h). Failure: the platform's, unchanged, reading "stat
// <path>: <reason>", "open ..." or "read ..." (errors inside the pieces of a sampled file are not
// reported). Holds no state between calls; safe to call from several threads at once.
core::Expected<std::string> readTextSample(const std::string& path);

// The text of a sample given as its pieces, as SampleBytes::pieces gives them: one (a whole
// file) or three (head, middle, tail), the byte-order mark dropped and the tail cut. A UTF-8
// sample is its pieces (trimmed of cut characters when sampled) joined by the markers; any other
// is each piece decoded with gb18030 on its own, joined by the markers.
std::string decodeSampleText(std::span<const std::string_view> pieces);

}  // namespace library
