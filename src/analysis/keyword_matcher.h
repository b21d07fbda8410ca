// Counts many keywords in a text in one pass. For every keyword the pass gives the number of its
// non-overlapping occurrences within each of a few prefixes of the text and within the whole text,
// and the byte offset of its first occurrence. Counting is per keyword, exactly as a repeated find
// that advances past each match: an occurrence counts when it starts at or after the end of the
// last one counted (so "奶奶" occurs once in 奶奶奶), and different keywords are counted
// independently (one 生物计算机 is also one 计算机). Keywords match their exact bytes.
//
// The prefixes are given in code points as text::decodeCodePoint divides a text (each byte that is
// not part of a valid sequence is one code point) and an occurrence is within a prefix when it ends
// within the prefix's bytes. For keywords that are valid UTF-8, as all table keywords are, that is
// the count in text::firstRunes(text, n).
//
// A caller that needs the whole text for only some keywords (the tail keywords) and the rest only
// within the prefixes can have the text past the last prefix read for the tail keywords alone:
// fewer places where a keyword ends, so a shorter scan. Its test holds it to counting each
// keyword by itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "text/code_unit_text.h"

namespace analysis {

class KeywordScan;

class KeywordMatcher {
 public:
  // `keywords`: none empty. A keyword may stand several times; each place is its own id (its
  // index) and all its ids report the same numbers. `prefixCodePoints`: ascending. The ids from
  // `firstTailKeyword` on are the tail keywords (by default all).
  KeywordMatcher(std::span<const std::string_view> keywords,
                 std::span<const size_t> prefixCodePoints, size_t firstTailKeyword = 0);

  enum class ScanEnd {
    endOfText,   // every number is known
    lastPrefix,  // the scan stops where the longest prefix ends: only the prefix counts are known
    // Past the longest prefix only the tail keywords are looked for: every number of a tail
    // keyword is known (so also of the other ids of its keyword), of any other keyword only its
    // prefix counts.
    tailKeywordsOnly,
  };

  // Scans `text` into `out`, reusing out's storage; `out` refers to this matcher afterwards.
  void scan(std::string_view text, KeywordScan& out, ScanEnd end = ScanEnd::endOfText) const;
  // The same for a text whose code points its maker has already converted (a text that the
  // scan would otherwise convert itself, where it is valid UTF-8 and long).
  void scan(const text::CodeUnitText& text, KeywordScan& out,
            ScanEnd end = ScanEnd::endOfText) const;

  size_t keywordCount() const { return patternOf_.size(); }
  size_t prefixCount() const { return prefixCodePoints_.size(); }

  // A text is read by this many passes at once, each over its own stretch (keyword_matcher.cpp).
  static constexpr size_t passes = 8;
  // Two different thresholds of text length. A text read in fewer symbols than this (bytes or
  // code units, whichever the automaton reads) is read by one pass: cut into eight, its stretches
  // would be too short for the overlap to pay.
  static constexpr size_t shortestSymbolsForPasses = 4096;
  // A valid UTF-8 text of fewer bytes than this is read by its bytes even when the keywords allow
  // code points: converting it would cost more than the steps it saves (a title is read by bytes).
  static constexpr size_t shortestBytesToConvert = 4096;

 private:
  friend class KeywordScan;

  // The distinct keywords as an Aho-Corasick automaton over classes of symbols (bytes or code
  // points), completed into a DFA (class 0: the symbols of no keyword, which lead every state back
  // to the root, state 0). States are numbered so that exactly those whose rows are at or above
  // FirstOutputRow end one or more patterns.
  struct Automaton {
    size_t ClassCount = 0;
    // [row + class] -> row of the next state, where the row of state s is s * ClassCount: a
    // step is then one addition and one look-up.
    std::vector<uint32_t> Next;
    uint32_t FirstOutputRow = 0;
    std::vector<uint32_t> OutputBegin;  // [output state number] -> first index in Outputs
    std::vector<uint16_t> Outputs;      // the patterns that end at each output state
    std::vector<size_t> PatternLength;  // symbols of each pattern
    size_t Longest = 0;                 // symbols of the longest pattern it finds
    uint64_t RowDivider = 0;            // divides a row by ClassCount as a multiplication
  };
  // `patterns`: sequences of classes from 1 to classCount - 1, of which the automaton finds those
  // that `wanted` marks; the others keep their numbers and are never found. Nothing when its
  // states would not fit the tables (16-bit state numbers in the trie, 24-bit rows).
  static std::optional<Automaton> buildAutomaton(const std::vector<std::vector<uint16_t>>& patterns,
                                                 const std::vector<bool>& wanted,
                                                 size_t classCount);
  // The steps of construction after the distinct keywords (`patterns`) and which of them are
  // tail keywords are known: the byte classes and the automata over bytes; then, when every
  // pattern has code points that fit the tables, the code point classes and their automata
  // (otherwise unitClass_ stays empty and the bytes alone are read).
  void buildByteAutomata(std::span<const std::string_view> patterns,
                         const std::vector<bool>& inTail);
  void buildCodeUnitAutomata(std::span<const std::string_view> patterns,
                             const std::vector<bool>& inTail);

  void scanBytes(std::string_view text, KeywordScan& out, ScanEnd end) const;
  void scanCodeUnits(const text::CodeUnitText& text, KeywordScan& out, ScanEnd end) const;
  void prepare(KeywordScan& out) const;
  // Where the last prefix ends in the symbols of the scan into `out`, once prefixEnds_ is known.
  static size_t lastPrefixEnd(const KeywordScan& out);

  // The counts of `size` symbols into `out`, whose prefixEnds_ are known: read by `automaton`,
  // or past the last prefix by `tail` for ScanEnd::tailKeywordsOnly.
  template <typename Symbol, typename Class>
  void findAndCount(const Symbol* symbols, size_t size, const Class* classOf,
                    const Automaton& automaton, const Automaton& tail, KeywordScan& out,
                    ScanEnd end) const;
  template <typename Symbol, typename Class>
  static void findEnds(const Symbol* symbols, size_t size, const Class* classOf,
                       const Automaton& automaton, KeywordScan& out);
  // Counts the ends that findEnds wrote, after those counted before, for symbols that begin at
  // `base` of the scanned text; offsets and prefixes in the automaton's symbols.
  void countEnds(const Automaton& automaton, size_t base, KeywordScan& out) const;

  // Constant after construction.
  std::vector<size_t> prefixCodePoints_;
  std::vector<uint16_t> patternOf_;  // keyword id -> pattern
  size_t patternCount_ = 0;          // distinct keywords
  bool allKeywordsInTail_ = true;
  std::array<uint8_t, 256> byteClass_{};
  Automaton bytes_, tailBytes_;  // tailBytes_: of the tail keywords alone, unless all are
  // Code point -> class, and the automata over code points; empty when a keyword is not valid
  // UTF-8 or holds a code point above U+FFFF.
  std::vector<uint16_t> unitClass_;
  Automaton codeUnits_, tailCodeUnits_;
};

// The numbers of one scan. Valid while its matcher lives and until the next scan into it.
class KeywordScan {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Occurrences of keyword `id` that end within prefix number `prefix` of the matcher.
  size_t countInPrefix(size_t id, size_t prefix) const {
    return cells_[prefix * patterns_ + matcher_->patternOf_[id]];
  }
  // Occurrences in the scanned text (the whole text unless the scan stopped at the last prefix).
  size_t count(size_t id) const { return cells_[prefixes_ * patterns_ + matcher_->patternOf_[id]]; }
  // Byte offset of the first occurrence in the scanned text, npos when there is none.
  size_t firstOffset(size_t id) const {
    return cells_[(prefixes_ + 1) * patterns_ + matcher_->patternOf_[id]];
  }

 private:
  friend class KeywordMatcher;

  // Turns the first offsets, counted in code points, into bytes of `text`.
  void firstOffsetsInBytes(const text::CodeUnitText& text);

  const KeywordMatcher* matcher_ = nullptr;
  size_t patterns_ = 0;
  size_t prefixes_ = 0;
  // Per pattern, in blocks of patterns_: the count within each prefix, the count in the scanned
  // text, the first offset, and the end of the last occurrence counted.
  std::vector<size_t> cells_;
  // Working storage of a scan, kept for the next: per pass, the places where the automaton
  // reached a state that ends patterns, in text order, as (end of the match << 24) | its row; the
  // first endCount_[k] entries of ends_[k] are this scan's.
  std::array<std::vector<uint64_t>, KeywordMatcher::passes> ends_;
  std::array<size_t, KeywordMatcher::passes> endCount_{};
  std::array<size_t, KeywordMatcher::passes> reportFrom_{};  // ends at earlier symbols are skipped
  std::vector<size_t> prefixEnds_;  // where each prefix ends, in the symbols the scan reads
  size_t prefixesCounted_ = 0;      // prefixes whose counts are final
  text::CodeUnitText converted_;    // a text the scan converted itself
  std::vector<std::pair<size_t, size_t>> firstFound_;  // (first offset, pattern), to sort
};

// The prefixes of a novel's text that genre inference reads, in code points, and their numbers
// among the prefixes of the table matcher.
inline constexpr size_t scenarioTextCut = 8000;
inline constexpr size_t genreTextCut = 20000;
inline constexpr size_t scenarioPrefix = 0;
inline constexpr size_t genrePrefix = 1;

// The table matcher: all keywords of the three tables (ids as in tableKeywords, keyword_tables.h)
// with the prefixes scenarioTextCut and genreTextCut, and the event keywords as its tail keywords
// (genre inference reads a text no further than the genre prefix). Building its automata is work
// worth doing once: a program builds it before its first analysis and lends it to all of them;
// only read from then on, it is safe to use from any number of threads.
KeywordMatcher buildTableKeywordMatcher();

}  // namespace analysis
