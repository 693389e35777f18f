#include "merge/rename/routes/completing_piece.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/rename_rule.h"

namespace merge {

void CompletingPiece::decide(const LabelSet& labels, SourceIndex& index, LongestLabels& longest,
                             std::string_view text, std::size_t from, std::size_t to, MarkSink& marks) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const bool closed = isBoundary(text, to);
  auto boundary = [&](std::size_t x) { return x == to ? closed : !wordChars[bytes[x]]; };
  written_.clear();
  next_.clear();
  events_.clear();
  boundaries_.clear();
  auto schedule = [&](const Event& event) { events_.push(event); };

  // The first scan: the labels that end at each boundary of the piece, as
  // events at their first pairs, found by LongestLabels.  Of
  // a long chain only its longest label waits at first, each of the others
  // when the one before it was shut out (below).
  longest.each(
      labels, index, text, from, to, [&](std::size_t p) { boundaries_.push_back(static_cast<std::uint32_t>(p)); },
      [&](std::size_t start, std::size_t p, std::uint32_t id, bool chained) {
        schedule({index.order.firstPair(id), static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(start), 0, id, chained});
      });

  countBoundaries(to);
  piles_.assign(boundaries_.size(), Pile{});
  writeTimes_.assign(boundaries_.size());
  const std::size_t boundaryCount = boundaries_.size();
  MarkText markText;
  std::uint32_t writtenCount = 0;
  while (!events_.empty()) {
    const Event event = events_.pop();
    // An event whose stretch got a mark since it was found is dropped: its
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

    // Replace: a mark at the top of the boundary's pile.  Point 2: the
    // stretch begins at an original 'L' and ends at a boundary.
    const std::uint32_t p = event.at;
    assert(bytes[event.from] == 'L' && event.from < p && boundary(p));
    const auto mark = static_cast<std::uint32_t>(written_.size());
    written_.push_back({p, event.pair});
    next_.push_back(noMark);
    const std::size_t pileOfP = firstBoundaryAfter(p) - 1;
    assert(boundaries_[pileOfP] == p);
    Pile& pile = piles_[pileOfP];
    if (pile.top == noMark) {
      pile.bottom = mark;
    } else {
      next_[pile.top] = mark;
    }
    pile.top = mark;
    writeTimes_.raise(pileOfP, ++writtenCount);
    const std::string_view thisMark = markText.of(index.order.numberOf(event.pair));
    const std::size_t markLength = thisMark.size();
    pile.bytes += static_cast<std::uint32_t>(markLength);

    // Only a label that holds this mark can be completed by it (point 5),
    // and only where its mark lies on this one.  Each holder kept for this
    // pair holds before the mark the end of the occurrence just renamed
    // (Holders): it begins `at` bytes before the mark, on an original 'L'
    // of the occurrence, and only what follows the mark is to be compared.
    const std::span<const Holders::Holder> holders = index.holders.of(event.pair);
    if (holders.empty()) continue;
    std::size_t reach = 0;  // how far the holders reach past the mark
    for (const Holders::Holder& holder : holders)
      reach = std::max<std::size_t>(reach, labels.length(holder.label) - holder.at - markLength);
    if (reach > 0) {
      // The text after the mark as it reads now: original bytes from p on,
      // the piles of the later boundaries among them, and where each
      // boundary lands in it, at the top of its pile.
      const std::size_t right = std::min<std::size_t>(to, p + reach);
      nearby_.clear();
      endsAt_.clear();
      endOrigin_.clear();
      std::size_t copied = p;
      for (std::size_t k = pileOfP + 1; k < boundaryCount && boundaries_[k] <= right; ++k) {
        if (piles_[k].bottom == noMark) continue;
        nearby_.append(text.data() + copied, boundaries_[k] - copied);
        copied = boundaries_[k];
        for (std::uint32_t r = piles_[k].bottom; r != noMark; r = next_[r])
          nearby_ += markText.of(index.order.numberOf(written_[r].pair));
        endsAt_.push_back(static_cast<std::uint32_t>(nearby_.size()));
        endOrigin_.push_back(static_cast<std::uint32_t>(copied));
      }
      nearby_.append(text.data() + copied, right - copied);
    }
    // The walk back from the mark, over the occurrence: the original bytes
    // [low, x) come next, then the pile of boundary k - 1 below them;
    // `passed` current bytes lie between x and the mark.
    std::size_t k = pileOfP, x = p, passed = pile.bytes - markLength;
    const std::size_t lowest = firstBoundaryAfter(event.from);
    for (const Holders::Holder& holder : holders) {
      const std::size_t need = holder.at;  // current bytes before the mark
      assert(need > passed);               // its 'L' is no mark's byte
      for (;;) {
        const std::size_t low = k > lowest ? boundaries_[k - 1] : event.from;
        if (need - passed <= x - low) break;
        passed += x - low;
        x = low;
        --k;
        passed += piles_[k].bytes;
        assert(k >= lowest && need > passed);
      }
      const std::size_t startOrigin = x - (need - passed);
      assert(startOrigin >= event.from && startOrigin < p && bytes[startOrigin] == 'L');
      std::size_t end = p;
      if (!holder.follows) {
        // What follows the mark must be the rest of the holder, ending at the
        // top of a pile or at a boundary of original bytes.
        const std::string_view rest = labels.label(holder.label).substr(holder.at + markLength);
        if (rest.size() > nearby_.size() || std::memcmp(nearby_.data(), rest.data(), rest.size()) != 0) continue;
        // Where it ends: past the piles copied before it, in original bytes.
        const auto pileEnd = std::upper_bound(endsAt_.begin(), endsAt_.end(), static_cast<std::uint32_t>(rest.size()));
        std::size_t origin = p, landed = 0;
        if (pileEnd != endsAt_.begin()) {
          origin = endOrigin_[static_cast<std::size_t>(pileEnd - endsAt_.begin()) - 1];
          landed = pileEnd[-1];
        }
        end = origin + (rest.size() - landed);
        // Inside a pile or below its top, or not before a boundary: no
        // stretch ends there.
        if (pileEnd != endsAt_.end() && end >= endOrigin_[static_cast<std::size_t>(pileEnd - endsAt_.begin())]) continue;
        if (end > to || !boundary(end)) continue;
      }
      // Its first pair from this one on: this one itself when the mark made
      // a further occurrence of the label just renamed.
      const std::span<const std::uint32_t> pairs = index.holders.pairsOf(holder.label);
      const auto next = std::lower_bound(pairs.begin(), pairs.end(), event.pair);
      assert(next != pairs.end());
      schedule({*next, static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(startOrigin), writtenCount,
                holder.label, false});
    }
  }
  // Marks of one pile stay in the order written.
  std::stable_sort(written_.begin(), written_.end(), [](const PieceMark& a, const PieceMark& b) { return a.at < b.at; });
  for (const PieceMark& mark : written_) marks.add(mark.at, mark.pair);
}

void CompletingPiece::countBoundaries(std::size_t to) {
  const std::size_t words = to / 64 + 1;
  boundaryBits_.assign(words, 0);
  boundariesBefore_.resize(words);
  for (const std::uint32_t p : boundaries_) boundaryBits_[p / 64] |= std::uint64_t{1} << (p % 64);
  std::uint32_t before = 0;
  for (std::size_t w = 0; w < words; ++w) {
    boundariesBefore_[w] = before;
    before += static_cast<std::uint32_t>(ones(boundaryBits_[w]));
  }
#ifndef NDEBUG
  for (std::size_t x : {std::size_t{0}, to / 2, to})
    assert(firstBoundaryAfter(x) ==
           static_cast<std::size_t>(std::upper_bound(boundaries_.begin(), boundaries_.end(), x) - boundaries_.begin()));
#endif
}

}  // namespace merge
