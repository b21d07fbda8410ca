// The text sample of a novel file: a bounded part of the file, decoded to UTF-8 whether the file
// is stored in UTF-8 or in GB18030, and its normalised form for the analysis.
//
// A file of at most 700000 bytes is read whole. A larger one is sampled: its head (320000 bytes at
// offset 0), middle (220000 bytes at size / 2 - 120000) and tail (160000 bytes at size - 160000),
// joined by the middle and tail markers and cut to 700000 bytes, so the last 40 bytes of such a
// file never reach the sample. Decoding: text_decode.h. Tested by
// tests/library/text_sample_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "text/sample_markers.h"

namespace library {

inline constexpr std::int64_t wholeFileLimit = 700000;
inline constexpr std::size_t sampleLimit = 700000;
inline constexpr std::int64_t headPieceLength = 320000;
inline constexpr std::int64_t middlePieceLength = 220000;
inline constexpr std::int64_t middlePieceStartBeforeHalf = 120000;
inline constexpr std::int64_t tailPieceLength = 160000;
inline constexpr std::string_view middleMarker = text::middleSampleMarker;
inline constexpr std::string_view tailMarker = text::tailSampleMarker;
inline constexpr std::size_t normalizedTextLimit = 80000;  // code points

// The bytes of a sample and where its pieces lie in them.
struct storySample {
  std::string Bytes;
  // False: Bytes is the whole file. True: Bytes is the head piece, the middle marker, the middle
  // piece, the tail marker and the tail piece, cut to sampleLimit bytes.
  bool Sampled = false;
  // Of a sampled file, the bytes that its head and middle pieces gave (fewer than their lengths
  // after a short read). The tail piece is what follows the tail marker.
  std::size_t HeadSize = 0;
  std::size_t MiddleSize = 0;
};

// The decoded sample of the file at path, with its line breaks intact. Failure: the platform's,
// unchanged, reading "stat <path>: <reason>", "open ..." or "read ...". Holds no state between
// calls; safe to call from several threads at once.
platform::Expected<std::string> readTextSample(const std::string& path);

// The undecoded sample of the file at path, whose size was taken just before. A file of at most
// wholeFileLimit bytes is read whole, and never more than that even if it has grown since; a
// larger one is opened once and its three pieces each read with one positioned read, a short
// read contributing what it got. Failure: "open ..." or "read ..." (errors inside the pieces of a
// sampled file are not reported).
platform::Expected<storySample> readStorySampleBytes(const std::string& path, std::int64_t size);

// Reads up to length bytes at offset (below 0: at 0) into buffer; returns the count obtained.
using positionedRead =
    std::function<std::size_t(std::int64_t offset, char* buffer, std::size_t length)>;

// The sample of a file of the given size (above wholeFileLimit) whose positioned reads readAt
// performs: exactly three calls, one per piece, each reading into its place in one buffer
// reserved once. The file-independent heart of readStorySampleBytes.
storySample readSamplePieces(std::int64_t size, const positionedRead& readAt);

// The text for the analysis: every maximal run of the five ASCII whitespace characters (tab, line
// feed, form feed, carriage return, space) replaced by one space, then cut to its first
// normalizedTextLimit code points (an invalid byte counting as one, U+FFFD). No trimming.
// Written by hand in text_normalizer.cpp.
std::string normalizeText(std::string_view text);

}  // namespace library
