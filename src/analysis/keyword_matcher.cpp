// The automaton is Aho and Corasick's ("Efficient string matching", CACM 1975): a trie of the
// distinct keywords, each state's failure link pointing to the longest proper suffix of its path
// that is also a trie path, and each state's output the keywords that end there, its own and those
// of its failure chain. Completing every missing transition through the failure links makes it a
// DFA, so the scan reads each byte once with one table look-up (a state is stored as the offset of
// its row, so a step is an addition and a load).
//
// Speed: one pass of such a DFA is a chain of dependent loads, one per symbol read, and waits on
// each. So a text of shortestSymbolsForPasses (4096) symbols or more, counted in the alphabet the
// automaton reads (below), is cut into eight stretches read by eight passes in step, whose loads
// overlap. Each pass starts at its stretch in the root state and reads on, into the next stretch,
// as many symbols as the longest keyword has less one. A match that ends at or after that
// point of a stretch began within it, where its pass has the right state (the automaton's state
// after any text holds every keyword that ends there, once the text read covers the keyword); a
// match that ends before it may have begun in the stretch before, and that stretch's pass, which
// reads on to there, reports it. A pass writes an end wherever it is in a state that ends
// keywords, and ends are kept only where its pass reports them.
//
// Two alphabets: the automaton reads either the text's bytes or, when the text is valid UTF-8 and
// every keyword is valid UTF-8 below U+10000, its code points as 16-bit units
// (text::kernels::toCodeUnits): a third of the steps for a Chinese text, whose characters take
// three bytes, for the price of converting it, many bytes a step. So a text given as bytes is
// converted only from shortestBytesToConvert bytes on (also 4096, but bytes, not symbols), while a
// text that comes converted (text::CodeUnitText, the scan's normalised text) is read by its code
// points at any length. Both read classes of symbols: class 0 for a symbol of no keyword, one
// class per byte or per code point of the keywords. On valid UTF-8 the two count the same
// occurrences, since a keyword that is valid UTF-8 can only match whole code points; the code
// points' offsets and lengths are turned into bytes at the end (a prefix is counted in code points
// anyway, and each keyword's first offset becomes bytes by summing the UTF-8 lengths of the code
// units before it, text::CodeUnitText::bytesOf).
//
// The tail: a scan that needs past the last prefix only the tail keywords reads the text in two
// parts, each cut into stretches as above. The prefixes by the automaton of all keywords; the rest,
// from as many symbols before the prefixes' end as the longest tail keyword has less one, by an
// automaton of the tail keywords alone, which reports only the ends past the prefixes. Fewer
// keywords end fewer of its states, so it stops to write an end less often.
//
// Counting, after the passes, over the ends in text order (pass after pass): without overlap it
// needs, per keyword, only the end of its last counted occurrence, since occurrences of one
// keyword come in order of their ends; a prefix's counts are the counts before the first end past
// the prefix, whose end in bytes text::byteOffsetOfCodePoint finds beforehand.
//
// Guarantee: the numbers of counting each keyword by itself with repeated find. Its test holds it
// to separate counting on random texts, short and long, and with keywords at every offset around
// the borders of the stretches.
#include "analysis/keyword_matcher.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>

#include "analysis/distinct_keywords.h"
#include "analysis/keyword_tables.h"
#include "text/byte_kernels.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace analysis {

namespace {

// The automaton while it is built: a transition per symbol class for each state (-1: none yet),
// and the patterns each state ends.
struct BuildingAutomaton {
  std::vector<std::vector<int32_t>> Go;
  std::vector<std::vector<uint16_t>> Ends;
};

// The trie of the wanted patterns, each a sequence of classes below `classCount`: each state ends
// the patterns whose path it is. Nothing when the states would not fit the 16-bit numbers of the
// tables.
std::optional<BuildingAutomaton> buildTrie(const std::vector<std::vector<uint16_t>>& patterns,
                                           const std::vector<bool>& wanted, size_t classCount) {
  BuildingAutomaton trie;
  trie.Go.assign(1, std::vector<int32_t>(classCount, -1));
  trie.Ends.resize(1);
  for (size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    if (!wanted[pattern]) continue;
    int32_t state = 0;
    for (uint16_t symbol : patterns[pattern]) {
      if (trie.Go[state][symbol] < 0) {
        trie.Go[state][symbol] = static_cast<int32_t>(trie.Go.size());
        trie.Go.emplace_back(classCount, -1);
        trie.Ends.emplace_back();
      }
      state = trie.Go[state][symbol];
    }
    // A pattern is named by 16 bits: the keyword tables hold a few thousand.
    trie.Ends[state].push_back(static_cast<uint16_t>(pattern));
  }
  if (trie.Go.size() > UINT16_MAX) return std::nullopt;
  return trie;
}

// Turns the trie into the DFA: follows the failure links in breadth-first order, which completes
// each state's transitions after those of its failure state (a shallower one), and adds the
// failure state's outputs to each state's own. Class 0, which no pattern holds, leads every state
// to the root. Returns the states in that order.
std::vector<int32_t> completeThroughFailureLinks(BuildingAutomaton& automaton) {
  auto& go = automaton.Go;
  auto& ends = automaton.Ends;
  const size_t classCount = go[0].size();
  std::vector<int32_t> fail(go.size(), 0);
  std::vector<int32_t> order;
  std::deque<int32_t> queue{0};
  while (!queue.empty()) {
    const int32_t state = queue.front();
    queue.pop_front();
    order.push_back(state);
    for (size_t symbol = 0; symbol < classCount; ++symbol) {
      const int32_t child = go[state][symbol];
      const int32_t fallback = state == 0 ? 0 : go[fail[state]][symbol];
      if (child < 0) {
        go[state][symbol] = fallback;
        continue;
      }
      fail[child] = fallback;
      ends[child].insert(ends[child].end(), ends[fallback].begin(), ends[fallback].end());
      queue.push_back(child);
    }
  }
  return order;
}

// The final numbers of the states: first those that end no keyword (the root stays 0), then
// those that do, each group in breadth-first order.
struct StateNumbers {
  std::vector<uint16_t> NumberOf;  // building state -> final number
  std::vector<int32_t> StateOf;    // final number -> building state
  uint16_t FirstOutput = 0;
};

StateNumbers numberOutputStatesLast(const BuildingAutomaton& automaton,
                                    const std::vector<int32_t>& order) {
  StateNumbers numbers;
  numbers.NumberOf.resize(automaton.Go.size());
  for (bool outputs : {false, true}) {
    if (outputs) numbers.FirstOutput = static_cast<uint16_t>(numbers.StateOf.size());
    for (int32_t state : order) {
      if (automaton.Ends[state].empty() == outputs) continue;
      numbers.NumberOf[state] = static_cast<uint16_t>(numbers.StateOf.size());
      numbers.StateOf.push_back(state);
    }
  }
  return numbers;
}

// The transitions by final state number and class, each as the row of its target:
// [row + class] -> row, where the row of state s is s * classCount.
std::vector<uint32_t> transitionTable(const BuildingAutomaton& automaton,
                                      const StateNumbers& numbers) {
  const size_t classCount = automaton.Go[0].size();
  std::vector<uint32_t> next(automaton.Go.size() * classCount, 0);
  for (size_t state = 0; state < numbers.StateOf.size(); ++state) {
    const auto& go = automaton.Go[numbers.StateOf[state]];
    for (size_t symbol = 0; symbol < classCount; ++symbol) {
      next[state * classCount + symbol] =
          static_cast<uint32_t>(numbers.NumberOf[go[symbol]] * classCount);
    }
  }
  return next;
}

// The patterns each output state ends, one list after another into `outputs`; returns where each
// state's list begins, [state - firstOutput], with one more entry for the end of the last.
std::vector<uint32_t> outputLists(const BuildingAutomaton& automaton, const StateNumbers& numbers,
                                  std::vector<uint16_t>& outputs) {
  std::vector<uint32_t> begin;
  for (size_t state = numbers.FirstOutput; state < numbers.StateOf.size(); ++state) {
    begin.push_back(static_cast<uint32_t>(outputs.size()));
    const auto& patternsEnding = automaton.Ends[numbers.StateOf[state]];
    outputs.insert(outputs.end(), patternsEnding.begin(), patternsEnding.end());
  }
  begin.push_back(static_cast<uint32_t>(outputs.size()));
  return begin;
}

// The class of a symbol whose class slot is `slot`: the one it has, or the next one, counted in
// `classes`; nothing when `limit` classes are taken already.
template <typename Class>
std::optional<Class> classOf(Class& slot, size_t& classes, size_t limit) {
  if (slot == 0) {
    if (classes >= limit) return std::nullopt;
    slot = static_cast<Class>(classes++);
  }
  return slot;
}

// The code points of a keyword, or nothing when it is not valid UTF-8 or holds one above U+FFFF.
std::optional<std::u16string> codeUnitsOf(std::string_view keyword) {
  if (!text::isValidUtf8(keyword)) return std::nullopt;
  std::u16string units(keyword.size() + text::kernels::codeUnitSlack, u'\0');
  units.resize(text::kernels::toCodeUnits(keyword, units.data()));
  if (units.find(text::kernels::unitAboveFFFF) != std::u16string::npos) return std::nullopt;
  return units;
}

}  // namespace

std::optional<KeywordMatcher::Automaton> KeywordMatcher::buildAutomaton(
    const std::vector<std::vector<uint16_t>>& patterns, const std::vector<bool>& wanted,
    size_t classCount) {
  Automaton automaton;
  automaton.ClassCount = classCount;
  for (size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    automaton.PatternLength.push_back(patterns[pattern].size());
    if (wanted[pattern]) automaton.Longest = std::max(automaton.Longest, patterns[pattern].size());
  }
  std::optional<BuildingAutomaton> trie = buildTrie(patterns, wanted, classCount);
  if (!trie) return std::nullopt;
  BuildingAutomaton& building = *trie;
  // Rows are kept in 24 bits beside the match end (KeywordScan::ends_).
  if (building.Go.size() * classCount >= (size_t{1} << 24)) return std::nullopt;
  const std::vector<int32_t> order = completeThroughFailureLinks(building);
  // ceil(2^32 / classCount): for n a multiple of classCount below 2^24, n * RowDivider >> 32 is
  // n / classCount exactly (the error, n * (RowDivider * classCount - 2^32) / classCount / 2^32,
  // is below n / 2^32).
  automaton.RowDivider = ((uint64_t{1} << 32) + classCount - 1) / classCount;
  const StateNumbers numbers = numberOutputStatesLast(building, order);
  automaton.FirstOutputRow = static_cast<uint32_t>(numbers.FirstOutput * classCount);
  automaton.Next = transitionTable(building, numbers);
  automaton.OutputBegin = outputLists(building, numbers, automaton.Outputs);
  return automaton;
}

namespace {

// The distinct keywords spelled in classes of symbols (bytes or code points): class 0 for a symbol
// of no keyword, then one class for each symbol that occurs in one, in order of first appearance.
struct ClassedPatterns {
  std::vector<std::vector<uint16_t>> Symbols;  // [pattern] -> its classes
  size_t ClassCount = 1;
};

// Which patterns are those of the tail keywords, the ids from firstTailKeyword on.
std::vector<bool> tailPatterns(const std::vector<uint16_t>& patternOf, size_t patternCount,
                               size_t firstTailKeyword) {
  std::vector<bool> inTail(patternCount, false);
  for (size_t id = std::min(firstTailKeyword, patternOf.size()); id < patternOf.size(); ++id) {
    inTail[patternOf[id]] = true;
  }
  return inTail;
}

// The patterns in classes of their bytes, each byte's class written to byteClass. Throws
// std::length_error when they hold all 256 byte values, which leaves no byte to class 0.
ClassedPatterns inByteClasses(std::span<const std::string_view> patterns,
                              std::array<uint8_t, 256>& byteClass) {
  ClassedPatterns classed;
  for (std::string_view pattern : patterns) {
    auto& symbols = classed.Symbols.emplace_back();
    for (char c : pattern) {
      const auto symbol =
          classOf(byteClass[static_cast<unsigned char>(c)], classed.ClassCount, UINT8_MAX + 1);
      if (!symbol) throw std::length_error("keyword matcher: too many bytes");
      symbols.push_back(*symbol);
    }
  }
  return classed;
}

// The patterns in classes of their code points, each code point's class written to unitClass
// (room for every 16-bit unit); nothing when a pattern is not valid UTF-8 or holds a code point
// above U+FFFF (codeUnitsOf), or the classes would not fit 16 bits.
std::optional<ClassedPatterns> inCodePointClasses(std::span<const std::string_view> patterns,
                                                  std::vector<uint16_t>& unitClass) {
  ClassedPatterns classed;
  for (std::string_view pattern : patterns) {
    const std::optional<std::u16string> units = codeUnitsOf(pattern);
    if (!units) return std::nullopt;
    auto& symbols = classed.Symbols.emplace_back();
    for (char16_t unit : *units) {
      const auto symbol = classOf(unitClass[unit], classed.ClassCount, UINT16_MAX + 1);
      if (!symbol) return std::nullopt;
      symbols.push_back(*symbol);
    }
  }
  return classed;
}

}  // namespace

KeywordMatcher::KeywordMatcher(std::span<const std::string_view> keywords,
                               std::span<const size_t> prefixCodePoints, size_t firstTailKeyword)
    : prefixCodePoints_(prefixCodePoints.begin(), prefixCodePoints.end()) {
  if (!std::is_sorted(prefixCodePoints_.begin(), prefixCodePoints_.end())) {
    throw std::invalid_argument("keyword matcher: prefixes must be ascending");
  }
  DistinctKeywords distinct = findDistinctKeywords(keywords);
  patternOf_ = std::move(distinct.PatternOf);
  patternCount_ = distinct.Patterns.size();
  const std::vector<bool> inTail = tailPatterns(patternOf_, patternCount_, firstTailKeyword);
  allKeywordsInTail_ = std::find(inTail.begin(), inTail.end(), false) == inTail.end();
  buildByteAutomata(distinct.Patterns, inTail);
  buildCodeUnitAutomata(distinct.Patterns, inTail);
}

void KeywordMatcher::buildByteAutomata(std::span<const std::string_view> patterns,
                                       const std::vector<bool>& inTail) {
  const ClassedPatterns classed = inByteClasses(patterns, byteClass_);
  std::optional<Automaton> all =
      buildAutomaton(classed.Symbols, std::vector<bool>(patternCount_, true), classed.ClassCount);
  if (!all) throw std::length_error("keyword matcher: too many keyword bytes");
  bytes_ = std::move(*all);
  // The tail keywords are some of all, so their automaton fits whenever that of all does.
  if (!allKeywordsInTail_)
    tailBytes_ = *buildAutomaton(classed.Symbols, inTail, classed.ClassCount);
}

void KeywordMatcher::buildCodeUnitAutomata(std::span<const std::string_view> patterns,
                                           const std::vector<bool>& inTail) {
  std::vector<uint16_t> unitClass(size_t{1} << 16, 0);
  const std::optional<ClassedPatterns> classed = inCodePointClasses(patterns, unitClass);
  if (!classed) return;
  std::optional<Automaton> all =
      buildAutomaton(classed->Symbols, std::vector<bool>(patternCount_, true), classed->ClassCount);
  if (!all) return;  // too many states for the tables: the bytes alone
  codeUnits_ = std::move(*all);
  if (!allKeywordsInTail_) {
    tailCodeUnits_ = *buildAutomaton(classed->Symbols, inTail, classed->ClassCount);
  }
  unitClass_ = std::move(unitClass);
}

void KeywordMatcher::prepare(KeywordScan& out) const {
  out.matcher_ = this;
  out.patterns_ = patternCount_;
  out.prefixes_ = prefixCodePoints_.size();
  out.prefixEnds_.resize(out.prefixes_);
  out.prefixesCounted_ = 0;
  out.cells_.assign((out.prefixes_ + 3) * out.patterns_, 0);
  size_t* const first = out.cells_.data() + (out.prefixes_ + 1) * out.patterns_;
  std::fill(first, first + out.patterns_, KeywordScan::npos);
}

void KeywordMatcher::scan(std::string_view text, KeywordScan& out, ScanEnd end) const {
  if (!unitClass_.empty() && text.size() >= shortestBytesToConvert && text::isValidUtf8(text)) {
    out.converted_.assign(text);
    scanCodeUnits(out.converted_, out, end);
  } else {
    scanBytes(text, out, end);
  }
}

void KeywordMatcher::scan(const text::CodeUnitText& text, KeywordScan& out, ScanEnd end) const {
  if (unitClass_.empty()) {
    scanBytes(text.bytes(), out, end);
  } else {
    scanCodeUnits(text, out, end);
  }
}

void KeywordMatcher::scanBytes(std::string_view text, KeywordScan& out, ScanEnd end) const {
  prepare(out);
  // Where each prefix ends, in bytes; text::byteOffsetOfCodePoint divides the text into code
  // points as decodeCodePoint does.
  std::vector<size_t>& prefixEnds = out.prefixEnds_;
  for (size_t prefix = 0, offset = 0, codePoints = 0; prefix < prefixEnds.size(); ++prefix) {
    offset +=
        text::byteOffsetOfCodePoint(text.substr(offset), prefixCodePoints_[prefix] - codePoints);
    codePoints = prefixCodePoints_[prefix];
    prefixEnds[prefix] = offset;
  }
  findAndCount(reinterpret_cast<const unsigned char*>(text.data()), text.size(), byteClass_.data(),
               bytes_, tailBytes_, out, end);
}

void KeywordMatcher::scanCodeUnits(const text::CodeUnitText& text, KeywordScan& out,
                                   ScanEnd end) const {
  prepare(out);
  std::u16string_view units = text.units();
  // A prefix ends where its code points do, or with the text.
  std::vector<size_t>& prefixEnds = out.prefixEnds_;
  for (size_t prefix = 0; prefix < prefixEnds.size(); ++prefix) {
    prefixEnds[prefix] = std::min(prefixCodePoints_[prefix], units.size());
  }
  findAndCount(units.data(), units.size(), unitClass_.data(), codeUnits_, tailCodeUnits_, out, end);
  out.firstOffsetsInBytes(text);
}

size_t KeywordMatcher::lastPrefixEnd(const KeywordScan& out) {
  return out.prefixEnds_.empty() ? 0 : out.prefixEnds_.back();
}

template <typename Symbol, typename Class>
void KeywordMatcher::findAndCount(const Symbol* symbols, size_t size, const Class* classOf,
                                  const Automaton& automaton, const Automaton& tail,
                                  KeywordScan& out, ScanEnd end) const {
  const size_t prefixesEnd = lastPrefixEnd(out);
  if (end == ScanEnd::lastPrefix) size = std::min(size, prefixesEnd);
  if (end == ScanEnd::tailKeywordsOnly && !allKeywordsInTail_ && size > prefixesEnd) {
    findEnds(symbols, prefixesEnd, classOf, automaton, out);
    countEnds(automaton, 0, out);
    // A tail keyword that ends past the prefixes begins at or after `base`.
    const size_t lead = tail.Longest > 0 ? tail.Longest - 1 : 0;
    const size_t base = prefixesEnd - std::min(prefixesEnd, lead);
    findEnds(symbols + base, size - base, classOf, tail, out);
    out.reportFrom_[0] = prefixesEnd - base;  // the ends within the prefixes are counted
    countEnds(tail, base, out);
  } else {
    findEnds(symbols, size, classOf, automaton, out);
    countEnds(automaton, 0, out);
  }
}

void KeywordScan::firstOffsetsInBytes(const text::CodeUnitText& text) {
  size_t* const first = cells_.data() + (prefixes_ + 1) * patterns_;
  // In order of their offsets, each counted on from the one before.
  firstFound_.clear();
  for (size_t pattern = 0; pattern < patterns_; ++pattern) {
    if (first[pattern] != npos) firstFound_.push_back({first[pattern], pattern});
  }
  std::sort(firstFound_.begin(), firstFound_.end());
  size_t codePoints = 0, offset = 0;
  for (const auto& [before, pattern] : firstFound_) {
    offset += text.bytesOf(codePoints, before);
    codePoints = before;
    first[pattern] = offset;
  }
}

namespace {

// One automaton pass over a stretch of text (see findEnds).
struct AutomatonPass {
  size_t Position;  // the next symbol to read
  size_t Stop;      // where the pass ends
  uint32_t Row;     // the row of the current state
  uint64_t* Write;  // where the next end goes
};

// A pass alone over `steps` symbols. At a state that ends patterns it writes the end: (the
// symbol after the match << 24) | the state's row.
template <typename Symbol, typename Class>
void stepAlone(const Symbol* symbols, AutomatonPass& pass, size_t steps, const uint32_t* next,
               const Class* classOf, uint32_t firstOutputRow) {
  size_t row = pass.Row;
  uint64_t* write = pass.Write;
  for (size_t i = pass.Position; i < pass.Position + steps; ++i) {
    row = next[row + classOf[symbols[i]]];
    if (row >= firstOutputRow) [[unlikely]]
      *write++ = static_cast<uint64_t>(i + 1) << 24 | row;
  }
  pass.Row = static_cast<uint32_t>(row);
  pass.Position += steps;
  pass.Write = write;
}

// The eight passes together over `steps` symbols each, so that their look-ups overlap; each
// writes its ends as stepAlone does. Pass k reads at passes[0].Position + k * stretch. Registers
// are scarce: the eight states take eight, and the symbols are addressed from two moving
// pointers, p at pass 0 and q at pass 3, with the stretch scaled by 1, 2 and 4 and three
// stretches; the rest is only touched at the (rare) ends.
template <typename Symbol, typename Class>
void stepEight(const Symbol* symbols, AutomatonPass* passes, size_t stretch, size_t steps,
               const uint32_t* next, const Class* classOf, uint32_t firstOutputRow) {
  // 64-bit rows: the look-up's index needs no widening.
  size_t r0 = passes[0].Row, r1 = passes[1].Row, r2 = passes[2].Row, r3 = passes[3].Row;
  size_t r4 = passes[4].Row, r5 = passes[5].Row, r6 = passes[6].Row, r7 = passes[7].Row;
  const size_t start = passes[0].Position;
  const Symbol* p = symbols + start;
  const Symbol* q = p + 3 * stretch;
  const Symbol* const end = p + steps;
  const size_t s = stretch, t = 3 * stretch;
  auto step = [&](size_t& row, Symbol symbol, size_t k) {
    row = next[row + classOf[symbol]];
    if (row >= firstOutputRow) [[unlikely]] {
      const size_t i = static_cast<size_t>(p - symbols) + k * stretch;
      *passes[k].Write++ = static_cast<uint64_t>(i + 1) << 24 | row;
    }
  };
  for (; p < end; ++p, ++q) {
    step(r0, p[0], 0);
    step(r1, p[s], 1);
    step(r2, p[2 * s], 2);
    step(r3, q[0], 3);
    step(r4, p[4 * s], 4);
    step(r5, q[2 * s], 5);
    step(r6, q[t], 6);
    step(r7, q[4 * s], 7);
  }
  const size_t rows[] = {r0, r1, r2, r3, r4, r5, r6, r7};
  for (size_t k = 0; k < 8; ++k) {
    passes[k].Row = static_cast<uint32_t>(rows[k]);
    passes[k].Position += steps;
  }
}

}  // namespace

template <typename Symbol, typename Class>
void KeywordMatcher::findEnds(const Symbol* symbols, size_t size, const Class* classOf,
                              const Automaton& automaton, KeywordScan& out) {
  // Stretch k of the text is [k * stretch, (k + 1) * stretch), the last one to the end. Its pass
  // starts there, in the root state, and reads on automaton.Longest - 1 symbols into the next
  // stretch: a match that ends within the first Longest - 1 symbols of a stretch may have begun
  // in the one before, so the pass before reports it; every later one began within the stretch,
  // where the pass has the right state. A short text is one stretch. Each pass has room for an
  // end at every symbol it reads.
  const size_t count = size < shortestSymbolsForPasses ? 1 : passes;
  const size_t stretch = (size + count - 1) / count;
  const size_t lead = automaton.Longest > 0 ? automaton.Longest - 1 : 0;
  AutomatonPass pass[passes];
  for (size_t k = 0; k < count; ++k) {
    pass[k].Position = std::min(size, k * stretch);
    out.reportFrom_[k] = k == 0 ? 0 : std::min(size, pass[k].Position + lead);
    pass[k].Stop = k + 1 == count ? size : std::min(size, (k + 1) * stretch + lead);
    pass[k].Row = 0;
    std::vector<uint64_t>& ends = out.ends_[k];
    const size_t room = pass[k].Stop - pass[k].Position;
    if (ends.size() < room) ends.resize(std::max(room, 2 * ends.size()));
    pass[k].Write = ends.data();
  }

  const uint32_t* const next = automaton.Next.data();
  if (count == passes) {
    static_assert(passes == 8, "stepEight steps eight passes");
    size_t together = SIZE_MAX;
    for (size_t k = 0; k < passes; ++k)
      together = std::min(together, pass[k].Stop - pass[k].Position);
    stepEight(symbols, pass, stretch, together, next, classOf, automaton.FirstOutputRow);
  }
  for (size_t k = 0; k < count; ++k) {  // each pass to its end
    stepAlone(symbols, pass[k], pass[k].Stop - pass[k].Position, next, classOf,
              automaton.FirstOutputRow);
  }
  for (size_t k = 0; k < passes; ++k) {
    out.endCount_[k] = k < count ? static_cast<size_t>(pass[k].Write - out.ends_[k].data()) : 0;
  }
}

void KeywordMatcher::countEnds(const Automaton& automaton, size_t base, KeywordScan& out) const {
  const size_t patterns = patternCount_;
  const std::span<const size_t> prefixEnds = out.prefixEnds_;
  const size_t prefixes = prefixEnds.size();
  const uint64_t firstOutputRow = automaton.FirstOutputRow;
  size_t* const counts = out.cells_.data() + prefixes * patterns;
  size_t* const first = counts + patterns;
  size_t* const lastEnd = first + patterns;

  // The ends come in text order, pass after pass. A prefix's counts are the counts before the
  // first match that ends after it; a prefix no match ends after has the final counts.
  size_t prefix = out.prefixesCounted_;
  auto closePrefixesBefore = [&](size_t matchEnd) {
    for (; prefix < prefixes && prefixEnds[prefix] < matchEnd; ++prefix) {
      std::copy(counts, counts + patterns, out.cells_.data() + prefix * patterns);
    }
  };
  for (size_t k = 0; k < passes; ++k) {
    for (const uint64_t end : std::span(out.ends_[k].data(), out.endCount_[k])) {
      if ((end >> 24) <= out.reportFrom_[k]) continue;  // the pass before has it
      const size_t matchEnd = base + static_cast<size_t>(end >> 24);
      // (row - firstOutputRow) / ClassCount, by a multiplication: exact for rows below 2^24.
      const uint32_t output =
          static_cast<uint32_t>((((end & 0xFFFFFF) - firstOutputRow) * automaton.RowDivider) >> 32);
      closePrefixesBefore(matchEnd);
      for (uint32_t k = automaton.OutputBegin[output]; k < automaton.OutputBegin[output + 1]; ++k) {
        const uint16_t pattern = automaton.Outputs[k];
        const size_t start = matchEnd - automaton.PatternLength[pattern];
        if (start < lastEnd[pattern]) continue;  // overlaps the last one counted
        if (counts[pattern]++ == 0) first[pattern] = start;
        lastEnd[pattern] = matchEnd;
      }
    }
  }
  closePrefixesBefore(SIZE_MAX);
  out.prefixesCounted_ = prefix;
}

namespace {

constexpr std::array<size_t, 2> tablePrefixes = {scenarioTextCut, genreTextCut};
static_assert(tablePrefixes[scenarioPrefix] == scenarioTextCut);
static_assert(tablePrefixes[genrePrefix] == genreTextCut);

}  // namespace

KeywordMatcher buildTableKeywordMatcher() {
  return KeywordMatcher(tableKeywords, tablePrefixes, eventKeywordBase);
}

}  // namespace analysis
