// The story chain of a novel: up to five short plot beats in the order they first appear in the
// text, joined by " -> ", or "正文线索不足" when there is none. Each beat is the compressed
// snippet of an event hit; a beat that repeats an earlier one, or shares its theme, is dropped.
// Pure; safe to call from any number of threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/event_hits.h"

namespace analysis {

// The chain of a novel from its title and normalised text sample. When the text has no event
// hit, the hits of the title, one space and the text are used instead. `genre` does not
// influence the result: it stays because the product's documents give the chain's interface as
// title, genre label and text, in this order, and the driver and the tests call it so.
// `tableMatcher` is the one buildTableKeywordMatcher gives.
std::string buildStoryChain(const KeywordMatcher& tableMatcher, std::string_view title,
                            std::string_view genre, std::string_view text);

// buildStoryChain for a caller that already has eventHits(tableMatcher, text).
std::string storyChainFromHits(const KeywordMatcher& tableMatcher, std::string_view title,
                               std::string_view text, std::vector<eventHit> textHits);

// The beat of one hit: the snippet without quotes and brackets, without one leading pronoun or
// connective of a fixed list, without the title, trimmed of punctuation and spaces, cut to 32
// code points. May be empty. The event name is accepted and not used.
std::string compressChainNode(std::string_view eventName, std::string_view snippet,
                              std::string_view title);

// The theme of a beat: the first of "弹幕", "奶奶", "求婚", "系统", "霸凌", "男主", "命案",
// "疗愈血", "初恋" that occurs in it, else the beat itself.
std::string chainSemanticKey(std::string_view node);

}  // namespace analysis
