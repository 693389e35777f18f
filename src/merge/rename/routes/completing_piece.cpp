#include "merge/rename/routes/completing_piece.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/rename_rule.h"

namespace merge {

void CompletingPiece::decide(const LabelSet& labels, SourceIndex& index, LongestLabels& longest,
                             std::string_view text, std::size_t from, std::size_t to, RunSink& runs) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const bool closed = isBoundary(text, to);
  auto boundary = [&](std::size_t x) { return x == to ? closed : !wordChars[bytes[x]]; };
  written_.clear();
  next_.clear();
  events_.clear();
  boundaries_.clear();
  auto schedule = [&](const Event& event) {
    events_.push_back(event);
    std::push_heap(events_.begin(), events_.end(), std::greater<>());
  };

  // The first scan: the labels that end at each boundary of the piece, as
  // events at their first pairs, found by LongestLabels.  Of
  // a long chain only its longest label waits at first, each of the others
  // when the one before it was shut out (below).
  longest.each(
      labels, index, text, from, to, [&](std::size_t p) { boundaries_.push_back(static_cast<std::uint32_t>(p)); },
      [&](std::size_t start, std::size_t p, std::uint32_t id, bool chained) {
        schedule({index.order.firstPair(id), static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(start), 0, id, chained});
      });

  piles_.assign(boundaries_.size(), Pile{});
  writeTimes_.assign(boundaries_.size());
  const std::size_t boundaryCount = boundaries_.size();
  RunText runText;
  std::uint32_t writtenCount = 0;
  while (!events_.empty()) {
    std::pop_heap(events_.begin(), events_.end(), std::greater<>());
    const Event event = events_.back();
    events_.pop_back();
    // An event whose stretch got a run since it was found is dropped: its
    // bytes changed.  The last boundary of the stretch that got one tells
    // how far the chain below it is shut out.
    const std::size_t changed =
        writeTimes_.lastAbove(firstBoundaryAfter(event.from), firstBoundaryAfter(event.at), event.seen);
    if (changed != MaxTree::none) {
      // Every label of the chain that begins before that boundary was
      // changed as well, its pair coming later still: the longest one that
      // begins after it waits in its place, so that a boundary holds one
      // event of its chain at a time.
      const std::uint32_t q = boundaries_[changed];
      if (event.chained && q < event.at) {
        const std::uint32_t next = index.chains.longestAtMost(event.label, event.at - q, labels);
        if (next != LabelSet::none)
          schedule({index.order.firstPair(next), event.at, static_cast<std::uint32_t>(event.at - labels.length(next)),
                    event.seen, next, true});
      }
      continue;
    }

    // Replace: a run at the top of the boundary's pile.  Point 2: the
    // stretch begins at an original 'L' and ends at a boundary.
    const std::uint32_t p = event.at;
    assert(bytes[event.from] == 'L' && event.from < p && boundary(p));
    const auto run = static_cast<std::uint32_t>(written_.size());
    written_.push_back({p, event.pair});
    next_.push_back(noRun);
    const std::size_t pileOfP = firstBoundaryAfter(p) - 1;
    assert(boundaries_[pileOfP] == p);
    Pile& pile = piles_[pileOfP];
    if (pile.top == noRun) {
      pile.bottom = run;
    } else {
      next_[pile.top] = run;
    }
    pile.top = run;
    writeTimes_.raise(pileOfP, ++writtenCount);
    const std::string_view thisRun = runText.of(index.order.numberOf(event.pair));
    const std::size_t runLength = thisRun.size();
    pile.bytes += static_cast<std::uint32_t>(runLength);

    // Only a label that holds this run can be completed by it (point 5),
    // and only where its run lies on this one.
    const std::span<const Holders::Holder> holders = index.holders.of(event.pair);
    if (holders.empty()) continue;
    auto scheduleHolder = [&](const Holders::Holder& holder, std::uint32_t end, std::size_t startOrigin) {
      // Its first pair from this one on: this one itself when the run made
      // a further occurrence of the label just renamed.
      const std::span<const std::uint32_t> pairs = index.holders.pairsOf(holder.label);
      const auto next = std::lower_bound(pairs.begin(), pairs.end(), event.pair);
      if (next != pairs.end())
        schedule({*next, end, static_cast<std::uint32_t>(startOrigin), writtenCount, holder.label, false});
    };
    std::size_t before = 0, after = 0;  // how far the other holders reach before the run's start, past its end
    bool others = false;
    const std::size_t occurrence = labels.length(event.label);
    for (const Holders::Holder& holder : holders) {
      if (holder.follows) {
        // The occurrence just renamed read as its label; with the run on top
        // it ends in the holder's bytes.  Where does the holder begin in the
        // original text: `occurrence - at` bytes into the occurrence, past
        // its piles' runs.
        std::size_t skip = occurrence - holder.at;
        std::size_t at = event.from;
        bool inPile = false;
        for (std::size_t k = firstBoundaryAfter(event.from); k < boundaryCount && boundaries_[k] <= p; ++k) {
          if (piles_[k].bottom == noRun) continue;
          const std::size_t q = boundaries_[k];
          if (q - at > skip) break;
          skip -= q - at;
          at = q;
          const std::size_t pileBytes = q == p ? piles_[k].bytes - runLength : piles_[k].bytes;
          if (skip < pileBytes || (skip == pileBytes && q == p)) {
            inPile = true;
            break;
          }
          skip -= pileBytes;
        }
        const std::size_t startOrigin = at + skip;
        assert(inPile || startOrigin >= p || bytes[startOrigin] == 'L');
        if (!inPile && startOrigin < p) scheduleHolder(holder, p, startOrigin);
        continue;
      }
      others = true;
      before = std::max<std::size_t>(before, holder.at);
      after = std::max<std::size_t>(after, labels.length(holder.label) - holder.at - runLength);
    }
    if (!others) continue;
    // The text within reach: original bytes, the piles among them.
    const std::size_t left = p - std::min<std::size_t>(before, p - from);
    const std::size_t right = std::min<std::size_t>(to, p + after);
    nearby_.clear();
    segments_.clear();
    auto copyOriginal = [&](std::size_t a, std::size_t b) {
      segments_.emplace_back(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(nearby_.size()));
      nearby_.append(text.data() + a, b - a);
    };
    std::size_t copied = left;
    for (std::size_t k = firstBoundaryAfter(left); k < boundaryCount && boundaries_[k] <= right; ++k) {
      if (piles_[k].bottom == noRun) continue;
      copyOriginal(copied, boundaries_[k]);
      copied = boundaries_[k];
      for (std::uint32_t r = piles_[k].bottom; r != noRun; r = next_[r])
        nearby_ += runText.of(index.order.numberOf(written_[r].pair));
    }
    copyOriginal(copied, right);
    // Where the boundaries from p on land: at the top of their piles.
    endsAt_.clear();
    endOrigin_.clear();
    for (std::size_t x = p, segment = 0; x <= right; ++x) {
      if (!boundary(x)) continue;
      while (segment + 1 < segments_.size() && segments_[segment + 1].first <= x) ++segment;
      endsAt_.push_back(static_cast<std::uint32_t>(segments_[segment].second + (x - segments_[segment].first)));
      endOrigin_.push_back(static_cast<std::uint32_t>(x));
    }
    // The new run is the top of p's pile: it ends where byte p lands.
    assert(!endsAt_.empty() && endOrigin_[0] == p);
    const std::size_t runStart = endsAt_[0] - runLength;
    for (const Holders::Holder& holder : holders) {
      if (holder.follows || holder.at > runStart) continue;
      const std::size_t start = runStart - holder.at;
      const std::size_t end = start + labels.length(holder.label);
      if (end > nearby_.size() || nearby_[start] != 'L') continue;  // runs hold no 'L': an 'L' is an original byte
      const auto e = std::lower_bound(endsAt_.begin(), endsAt_.end(), static_cast<std::uint32_t>(end));
      if (e == endsAt_.end() || *e != end) continue;
      const std::string_view label = labels.label(holder.label);
      if (std::memcmp(nearby_.data() + start, label.data(), label.size()) != 0) continue;
      auto segment = std::upper_bound(segments_.begin(), segments_.end(), static_cast<std::uint32_t>(start),
                                      [](std::uint32_t at, const auto& segment) { return at < segment.second; });
      --segment;
      const std::size_t startOrigin = segment->first + (start - segment->second);
      if (startOrigin >= p) continue;
      scheduleHolder(holder, endOrigin_[static_cast<std::size_t>(e - endsAt_.begin())], startOrigin);
    }
  }
  // Runs of one pile stay in the order written.
  std::stable_sort(written_.begin(), written_.end(), [](const PieceRun& a, const PieceRun& b) { return a.at < b.at; });
  for (const PieceRun& run : written_) runs.add(run.at, run.pair);
}

}  // namespace merge
