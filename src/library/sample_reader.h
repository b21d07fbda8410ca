// The samples of the files of a scan, one after another, read into buffers that the reader keeps
// from file to file. Of each sample it gives what the analysis reads, and no more: the start of
// the decoded text for the title and the normalised text, both exactly as readTextSample,
// titleFromPath and normalizeText (text_sample.h, title.h) give them. Tested by
// tests/library/sample_reader_test.cpp, against those functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace library {

class SampleReader {
 public:
  SampleReader();

  // Reads the sample of the file at path, in place of the one before. Failure: the one
  // readTextSample gives, unchanged; the texts are then empty. Not for two threads at once.
  platform::Status read(const std::string& path);

  // Of the last sample read, valid until the next read: the first titleSampleCodePoints code
  // points of readTextSample(path) (all that titleFromPath reads of it), and
  // normalizeText(readTextSample(path)).
  std::string_view titleText() const { return titleText_; }
  std::string_view normalizedText() const { return normalizedText_; }

 private:
  platform::Status readBytes(const std::string& path);
  void decodeUtf8();
  void decodeGb18030();

  // The sample's bytes as read: a whole file at the start of bytes_, or the three pieces of a
  // larger one at fixed places in it. pieces_[0] is the whole file or the head, without a UTF-8
  // byte-order mark; the tail is already cut where the sample limit cuts it.
  std::string bytes_;
  bool sampled_ = false;
  std::string_view pieces_[3];

  std::string decoded_;     // a GB18030 sample, decoded as far as the analysis reads
  std::string title_;       // the title text, when it spans pieces
  std::string normalized_;  // room for normalizedTextLimit code points
  std::string_view titleText_;
  std::string_view normalizedText_;
};

}  // namespace library
