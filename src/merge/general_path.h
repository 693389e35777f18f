// The general path: a piece with many 'L's in a source where no new name
// completes a label, decided by point 4 in one sweep that costs O(log) a
// boundary, however many labels end there.
//
// The labels that end at a boundary p, longest first, are found in three
// groups, which never overlap in length (a label that holds a second 'L'
// begins before the piece's last 'L' before p; one that holds only its
// first begins at that 'L'):
//   - labels with a second 'L' and one of the `longLengths` longest such
//     lengths: looked up by length, at most longLengths look-ups;
//   - labels with a second 'L' and a shorter length: the longest one from
//     the automaton walked over the piece, the rest along its chain of
//     suffix links (all of them: every shorter label ending at p is a
//     suffix of it);
//   - the one label, if any, from the last 'L' before p: one look-up.
// Down the chain the pairs rise (shorter labels come later in table
// order).  So if the first run after a candidate's start has a pair at or
// below the candidate's, it shuts out every label of the chain that begins
// before that run: the sweep jumps to the longest one that begins after it
// (SourceTable::longestInChainAtMost), instead of walking the chain.  Each
// jump passes a run kept by FiredRuns; a boundary costs one look-up per
// group, plus O(log) for each run it jumps over.
//
// The automaton costs memory by label byte, so it is made only when the
// labels with a second 'L' have more than longLengths lengths, and only
// over those not among the longest longLengths lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/fired_runs.h"
#include "merge/label_automaton.h"
#include "merge/label_hash.h"
#include "merge/label_scan.h"
#include "merge/label_set.h"
#include "merge/source_table.h"

namespace merge {

class GeneralPath {
 public:
  static constexpr std::size_t longLengths = 8;

  // Forgets what was made for the source before.
  void reset() { ready_ = false; }

  // Decides the piece text[from .. to), which begins at an 'L', handing
  // its runs to `runs`.
  void decide(const LabelSet& labels, SourceTable& table, std::string_view text, std::size_t from, std::size_t to,
              RunSink& runs);

  // Hands the labels that end at a boundary of the original piece
  // text[from .. to) to found(start, p, label, chainFloor), boundary by
  // boundary from left to right, each boundary first to boundary(p): the
  // same three groups, each label once, at most longLengths + 1 look-ups a
  // boundary.  Of the middle group only the longest label comes, with
  // chainFloor > 0: the labels of its chain of more than chainFloor bytes
  // end at p too, and are the caller's to walk; every other label comes
  // with chainFloor 0.
  template <typename Boundary, typename Found>
  void eachLabelEnding(const LabelSet& labels, SourceTable& table, std::string_view text, std::size_t from,
                       std::size_t to, Boundary&& boundary, Found&& found);

 private:
  void prepare(const LabelSet& labels, SourceTable& table);
  bool ready_ = false;
  LabelAutomaton automaton_;
  bool useAutomaton_ = false;
  std::vector<std::uint32_t> long_;  // the longest lengths of labels with a second 'L', longest first
  FiredRuns fired_;
  std::vector<std::uint64_t> prefixHashes_;
};

template <typename Boundary, typename Found>
void GeneralPath::eachLabelEnding(const LabelSet& labels, SourceTable& table, std::string_view text,
                                  std::size_t from, std::size_t to, Boundary&& boundary, Found&& found) {
  if (!ready_) prepare(labels, table);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
  auto tryAt = [&](std::size_t start, std::size_t p) {
    const std::uint32_t id = labels.find(text.data() + start, p - start, hashes.of(start - from, p - from));
    if (id != LabelSet::none) found(start, p, id, std::size_t{0});
  };
  std::uint32_t state = LabelAutomaton::root;
  std::size_t lastL = from;
  auto atBoundary = [&](std::size_t p) {
    boundary(p);
    // A label that holds a second 'L' begins before lastL; the one label
    // that does not begins at lastL.
    for (std::uint32_t length : long_)
      if (length <= p - from && p - length < lastL && bytes[p - length] == 'L') tryAt(p - length, p);
    if (useAutomaton_) {
      const std::uint32_t label = automaton_.labelEndingAt(state);
      if (label != LabelSet::none && labels.length(label) > p - lastL)
        found(p - labels.length(label), p, label, p - lastL);
    }
    if (p - lastL <= labels.longest() && table.hasLength(p - lastL)) tryAt(lastL, p);
  };
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 'L') {
      lastL = i;
    } else if (!wordChars[byte]) {
      atBoundary(i);
    }
    if (useAutomaton_) state = automaton_.step(state, byte);
  }
  if (to == text.size() || !wordChars[bytes[to]]) atBoundary(to);
}

}  // namespace merge
