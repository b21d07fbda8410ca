// The samples of the files of a scan, one after another, decoded into buffers that the reader
// keeps from file to file. Of each sample it gives what the analysis reads, and no more: the
// start of the decoded sample for the title and the normalised text, both exactly as titleFromPath
// and normalizeText (title.h, text_normalizer.h) give them of the decoded sample: the part of the
// file that sample_plan.h places, decoded as sample_encoding.h decides. Its test holds it to the
// tests' plain reading of the same (referenceReadTextSample) and to referenceNormalizeText.
//
// The buffers a reader keeps from file to file, sized by the limits: the undecoded sample
// (sampleRoom, 700000 bytes), room for the normalised text (4 bytes for each of its
// normalizedTextLimit code points: 320000) and for its code points (2 bytes each: 160000), about
// 1.2 MB in all. A reader that has decoded a GB18030 sample also keeps its buffer of decoded text:
// the title's start, then room for 3 bytes a byte of the part being decoded, grown by doubling;
// the first part of a head (2 * normalizedTextLimit bytes) takes 480004 bytes, and whatever the
// bytes it stays below 1.3 MB. So a reader holds at most 2.5 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "library/sample_bytes.h"
#include "library/text_normalizer.h"
#include "text/code_unit_text.h"

namespace library {

class SampleReader {
 public:
  SampleReader();

  // Reads and decodes the sample of the file at path, in place of the one before. Failure: the
  // platform's, unchanged ("stat <path>: <reason>", "open ..." or "read ..."); the texts are then
  // empty. Not for two threads at once.
  const core::Status& read(const std::string& path);

  // Makes the last sample a failure with this status and empty texts, as when read() fails; for
  // a read that was cut short by an exception.
  void fail(core::Status failure);

  // The same for a sample already read (by another thread, perhaps): decodes it in place of the
  // one before and returns its status. The texts may point into `sample`, which must stay
  // unchanged while they are used.
  const core::Status& decode(const SampleBytes& sample);

  // The same for a sample given as its pieces, as SampleBytes::pieces gives them; the texts may
  // point into the pieces.
  void decode(std::span<const std::string_view> pieces);

  // Of the last sample read by read(path): the file's size, 0 when it could not be taken (as a
  // row reports it), and the status read() returned.
  std::int64_t size() const { return bytes_.size(); }
  const core::Status& status() const { return bytes_.status(); }
  // The bytes read of the file (SampleBytes::bytesRead): of a GB18030 novel whose head fills the
  // normalised text, only its head.
  std::size_t bytesRead() const { return bytes_.bytesRead(); }

  // Of the last sample read, valid until the next read: the first titleSampleCodePoints code
  // points of the decoded sample (all that titleFromPath reads of it), and normalizeText of it.
  std::string_view titleText() const { return titleText_; }
  std::string_view normalizedText() const { return normalizedText_; }
  // The normalised text with its code points, which the normaliser writes as it goes, so that
  // the keyword matcher reads them without converting on the analysis's thread.
  const text::CodeUnitText& normalizedUnits() const { return normalizedUnits_; }

 private:
  // The normaliser of this sample's text, writing into the kept buffers; and what it made, kept.
  TextNormalizer normalizerOfText();
  void keepNormalized(const TextNormalizer& normalizer);
  void decodeUtf8(std::span<const std::string_view> pieces);
  // Returns whether the normalised text is full, its normalizedTextLimit code points reached.
  bool decodeGb18030(std::span<const std::string_view> pieces);

  SampleBytes bytes_;  // for read(path); its buffer is allocated by its first read

  std::string decoded_;     // a GB18030 sample, decoded as far as the analysis reads
  std::string title_;       // the title text, when it spans pieces
  std::string normalized_;  // room for normalizedTextLimit code points
  std::string_view titleText_;
  std::string_view normalizedText_;
  text::CodeUnitText normalizedUnits_;
};

}  // namespace library
