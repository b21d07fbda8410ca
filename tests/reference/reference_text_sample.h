// The reference sample reader and decoder: the reading of a novel file as its steps read when
// each is done the obvious way, in buffers of its own: take the size, read the file whole or its
// three pieces (as sample_plan.h places and cuts them), drop the byte-order mark, decide the
// encoding piece by piece, decode. The scan's SampleReader (and so SampleBytes), the benchmark's
// keyword baseline and the fuzz target are held to it; it is no part of the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace library {

// The undecoded sample of a file: one piece (the whole file) or three (head, middle, tail), as
// SampleBytes::pieces gives them: the first without a UTF-8 byte-order mark, the tail cut where
// the sample limit cuts it.
struct StorySample {
  std::vector<std::string> Pieces;

  bool sampled() const { return Pieces.size() > 1; }
  // The pieces as views, in the form referenceDecodeSample and SampleReader::decode take.
  std::vector<std::string_view> views() const { return {Pieces.begin(), Pieces.end()}; }
};

// The decoded sample of the file at path, with its line breaks intact: the size, then
// referenceReadStorySampleBytes, then referenceDecodeSample. Failure: "stat <path>: <reason>",
// "open ..." or "read ...", the platform's.
core::Expected<std::string> referenceReadTextSample(const std::string& path);

// The undecoded sample of the file at path, whose size was taken just before: the whole file
// (with readFileUpTo, at most wholeFileLimit bytes), or its three pieces read with one open. A
// file that changed since gives what the reads placed by `size` obtain.
core::Expected<StorySample> referenceReadStorySampleBytes(const std::string& path,
                                                          std::int64_t size);

// Reads up to length bytes at offset (below 0: at 0) into buffer; returns the count obtained.
using PositionedRead =
    std::function<std::size_t(std::int64_t offset, char* buffer, std::size_t length)>;

// The sample of a file of the given size (above wholeFileLimit) whose positioned reads readAt
// performs: exactly three calls, one per piece, in the order of the plan.
StorySample referenceReadSamplePieces(std::int64_t size, const PositionedRead& readAt);

// The UTF-8 text of a sample given as its one or three pieces. A whole file is UTF-8 when it is
// strict UTF-8, else GB18030. A sampled file is UTF-8 when each piece is, once the characters cut
// at its ends are dropped: its text is then those trimmed pieces; otherwise each piece decoded
// with gb18030 on its own. Either way the pieces are joined by the two markers.
std::string referenceDecodeSample(std::span<const std::string_view> pieces);

}  // namespace library
