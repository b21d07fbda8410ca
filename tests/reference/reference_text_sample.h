// The reference sample reader and decoder: readTextSample as its steps read when each is done
// the obvious way, over the whole sample in buffers of its own: take the size, read the bytes
// into one buffer (the pieces joined by the markers, as the sample_plan.h places and cuts them),
// drop the byte-order mark, decide the encoding, decode. The product's readTextSample and
// SampleReader are held against it in the tests and the fuzz target; it is no part of the
// service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/expected.h"

namespace library {

// The bytes of a sample and where its pieces lie in them.
struct StorySample {
  std::string Bytes;
  // False: Bytes is the whole file. True: Bytes is the head piece, the middle marker, the middle
  // piece, the tail marker and the tail piece, cut to sampleLimit bytes.
  bool Sampled = false;
  // Of a sampled file, the bytes that its head and middle pieces gave (fewer than their lengths
  // after a short read). The tail piece is what follows the tail marker.
  std::size_t HeadSize = 0;
  std::size_t MiddleSize = 0;
};

// The decoded sample of the file at path, with its line breaks intact: the size, then
// referenceReadStorySampleBytes, then referenceDecodeSample. Failure: "stat ...", "open ..." or
// "read ...".
core::Expected<std::string> referenceReadTextSample(const std::string& path);

// The undecoded sample of the file at path, whose size was taken just before: the whole file
// (with readFileUpTo, at most wholeFileLimit bytes), or its three pieces read with one open.
core::Expected<StorySample> referenceReadStorySampleBytes(const std::string& path,
                                                          std::int64_t size);

// Reads up to length bytes at offset (below 0: at 0) into buffer; returns the count obtained.
using PositionedRead =
    std::function<std::size_t(std::int64_t offset, char* buffer, std::size_t length)>;

// The sample of a file of the given size (above wholeFileLimit) whose positioned reads readAt
// performs: exactly three calls, one per piece, in the order of the plan.
StorySample referenceReadSamplePieces(std::int64_t size, const PositionedRead& readAt);

// The UTF-8 text of the sample.
std::string referenceDecodeSample(const StorySample& sample);

}  // namespace library
