// The longest labels that end at each boundary of a piece with many 'L's,
// found in O(1) look-ups a boundary however many labels end there, for
// the many-'L' and the completing routes.
//
// The labels that end at a boundary p, longest first, are found in three
// groups, which never overlap in length (a label that holds a second 'L'
// begins before the piece's last 'L' before p; one that holds only its
// first begins at that 'L'):
//   - labels with a second 'L' and one of the `longLengths` longest such
//     lengths: looked up by length, at most longLengths look-ups;
//   - labels with a second 'L' and a shorter length: the longest one from
//     the automaton walked over the piece, the rest along its chain of
//     suffixes (all of them: every shorter label ending at p is a suffix
//     of it);
//   - the one label, if any, from the last 'L' before p: one look-up.
//
// The automaton costs memory by label byte, so it is made only when the
// labels with a second 'L' have more than longLengths lengths, and only
// over those not among the longest longLengths lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/label_automaton.h"

namespace merge {

class LongestLabels {
 public:
  static constexpr std::size_t longLengths = 8;

  // Forgets what was made for the source before.
  void reset() { ready_ = false; }
  // Makes, once a source, what the walks need.
  void prepare(const LabelSet& labels, SourceIndex& index);

  // The longest lengths of labels with a second 'L', longest first.
  const std::vector<std::uint32_t>& longLabelLengths() const { return long_; }
  bool usesAutomaton() const { return useAutomaton_; }
  const LabelAutomaton& automaton() const { return automaton_; }

  // atBoundary(p, lastL, state) at each boundary p of text[from .. to),
  // from left to right, where lastL is the last 'L' before p and state the
  // automaton's state after the bytes before p.
  template <typename AtBoundary>
  void walk(std::string_view text, std::size_t from, std::size_t to, AtBoundary&& atBoundary) const;

  // Hands each boundary of text[from .. to) to boundary(p), from left to
  // right, and then the labels that end there to found(start, p, label,
  // chained), at most longLengths + 1 look-ups a boundary.  Where labels
  // with a second 'L' have few lengths, every label comes, with chained
  // false; otherwise only the longest, with chained true: every other
  // label that ends at p lies on its chain, whose suffixes are made by
  // then.
  template <typename Boundary, typename Found>
  void each(const LabelSet& labels, SourceIndex& index, std::string_view text, std::size_t from, std::size_t to,
            Boundary&& boundary, Found&& found);

 private:
  bool ready_ = false;
  LabelAutomaton automaton_;
  bool useAutomaton_ = false;
  std::vector<std::uint32_t> long_;
  std::vector<std::uint64_t> prefixHashes_;
};

template <typename AtBoundary>
void LongestLabels::walk(std::string_view text, std::size_t from, std::size_t to, AtBoundary&& atBoundary) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t state = LabelAutomaton::root;
  std::size_t lastL = from;
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 'L') {
      lastL = i;
    } else if (!wordChars[byte]) {
      atBoundary(i, lastL, state);
    }
    if (useAutomaton_) state = automaton_.step(state, byte);
  }
  if (isBoundary(text, to)) atBoundary(to, lastL, state);
}

template <typename Boundary, typename Found>
void LongestLabels::each(const LabelSet& labels, SourceIndex& index, std::string_view text, std::size_t from,
                         std::size_t to, Boundary&& boundary, Found&& found) {
  prepare(labels, index);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
  auto at = [&](std::size_t start, std::size_t p) {
    return labels.find(text.data() + start, p - start, hashes.of(start - from, p - from));
  };
  walk(text, from, to, [&](std::size_t p, std::size_t lastL, std::uint32_t state) {
    boundary(p);
    // The three groups, longest first; without the automaton the first
    // holds every label with a second 'L', each of which begins before
    // lastL.
    for (std::uint32_t length : long_)
      if (length <= p - from && bytes[p - length] == 'L' && (useAutomaton_ || p - length < lastL))
        if (const std::uint32_t label = at(p - length, p); label != LabelSet::none) {
          found(p - length, p, label, useAutomaton_);
          if (useAutomaton_) return;
        }
    if (useAutomaton_)
      if (const std::uint32_t label = automaton_.labelEndingAt(state); label != LabelSet::none)
        return found(p - labels.length(label), p, label, true);
    if (p - lastL <= labels.longest() && index.lengths.has(p - lastL))
      if (const std::uint32_t label = at(lastL, p); label != LabelSet::none) found(lastL, p, label, useAutomaton_);
  });
}

}  // namespace merge
