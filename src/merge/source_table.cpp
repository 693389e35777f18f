#include "merge/source_table.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <numeric>

#include "merge/label_scan.h"
#include "merge/run_text.h"

namespace merge {

void SourceTable::build(const LabelSet& labels, std::int64_t first) {
  first_ = first;
  const std::size_t count = labels.size();
  const std::vector<std::uint32_t>& definitions = labels.definitions();
  pairCount_ = definitions.size();

  // Lengths and bytes.
  const std::size_t longest = labels.longest();
  hasLength_.assign(longest / 64 + 1, 0);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::size_t length = labels.length(id);
    hasLength_[length >> 6] |= std::uint64_t{1} << (length & 63);
  }
  bool inLabels[256] = {};
  // Eight bytes a round, as the label bytes are many and each costs only a
  // store.
  const std::string_view all = labels.allBytes();
  std::size_t at = 0;
  for (; at + 8 <= all.size(); at += 8)
    for (std::size_t k = 0; k < 8; ++k) inLabels[static_cast<unsigned char>(all[at + k])] = true;
  for (; at < all.size(); ++at) inLabels[static_cast<unsigned char>(all[at])] = true;
  for (int byte = 0; byte < 256; ++byte)
    byteClass_[byte] = static_cast<std::uint8_t>(
        (byte == 'L' ? classL : 0) |
        (inLabels[byte] ? (wordChars[static_cast<unsigned char>(byte)] ? classWordInLabels : classOtherInLabels) : 0));
  lengths_.clear();
  for (std::size_t word = hasLength_.size(); word-- > 0;)
    for (std::uint64_t bits = hasLength_[word]; bits != 0; bits &= ~(std::uint64_t{1} << (63 - std::countl_zero(bits))))
      lengths_.push_back(static_cast<std::uint32_t>(64 * word + 63 - std::countl_zero(bits)));
  lengthsAbove_.assign(hasLength_.size(), 0);
  for (std::size_t word = hasLength_.size() - 1; word-- > 0;)
    lengthsAbove_[word] = lengthsAbove_[word + 1] + static_cast<std::uint32_t>(std::popcount(hasLength_[word + 1]));

  // Table order: longest first; among equal lengths the last definition
  // first.  The pairs of one length take the places after all longer ones,
  // so counting the definitions of each length places every pair.  Until
  // the pairs are placed, firstPair_ holds each label's length class.
  firstPair_.resize(count);
  // The classes of lengths below 64, the usual ones, are looked up.
  std::uint32_t shortClass[64] = {};
  for (std::size_t n = 0; n < std::size(shortClass); ++n)
    if (hasLength(n)) shortClass[n] = lengthClass(n);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::size_t length = labels.length(id);
    firstPair_[id] = length < std::size(shortClass) ? shortClass[length] : lengthClass(length);
  }
  lengthFirstPair_.assign(lengths_.size() + 1, 0);
  for (std::uint32_t id : definitions) ++lengthFirstPair_[firstPair_[id] + 1];
  for (std::size_t c = 1; c < lengthFirstPair_.size(); ++c) lengthFirstPair_[c] += lengthFirstPair_[c - 1];
  std::vector<std::uint32_t> place(lengthFirstPair_.begin(), lengthFirstPair_.end() - 1);
  // Every label's pairs, ascending, are kept only where completions need
  // them (a label's pairs come in rising order, its last definition first).
  std::vector<std::uint32_t> pairOfDefinition(definitions.size());
  for (std::size_t i = definitions.size(); i-- > 0;) pairOfDefinition[i] = place[firstPair_[definitions[i]]]++;
  std::vector<std::uint32_t>().swap(place);
  for (std::uint32_t id = 0; id < count; ++id) firstPair_[id] = none;
  for (std::size_t i = definitions.size(); i-- > 0;)
    if (firstPair_[definitions[i]] == none) firstPair_[definitions[i]] = pairOfDefinition[i];

  // The labels that hold a run of this source's numbers: 'R', then digits
  // without a leading zero (or the one digit 0), then a non-word byte or
  // the end, the number one of first .. first + pairs - 1.
  // Where no label holds an 'R', none holds a run, and no label is looked at.
  holders_.clear();
  auto digit = [](char byte) { return byte >= '0' && byte <= '9'; };
  for (std::uint32_t id = 0; inLabels[static_cast<unsigned char>('R')] && id < count; ++id) {
    const std::string_view label = labels.label(id);
    for (std::size_t r = label.find('R'); r != std::string_view::npos; r = label.find('R', r + 1)) {
      std::size_t end = r + 1;
      while (end < label.size() && digit(label[end])) ++end;
      const std::size_t digits = end - r - 1;
      if (digits == 0 || digits > 18 || (digits > 1 && label[r + 1] == '0')) continue;
      // Right after a run is written, what follows it is the byte of its
      // boundary, a non-word byte, or the end: a label whose run is followed
      // by a word byte takes that run in only under a later one, and is then
      // the holder of that later run.
      if (end < label.size() && wordChars[static_cast<unsigned char>(label[end])]) continue;
      std::int64_t number = 0;
      for (std::size_t i = r + 1; i < end; ++i) number = 10 * number + (label[i] - '0');
      if (number < first || number - first >= static_cast<std::int64_t>(pairCount_)) continue;
      holders_.push_back({static_cast<std::uint32_t>(number - first), id, static_cast<std::uint32_t>(r)});
    }
  }
  std::sort(holders_.begin(), holders_.end(),
            [](const Holder& a, const Holder& b) { return a.pair != b.pair ? a.pair < b.pair : a.label < b.label; });
  completable_ = !holders_.empty();
  pairStart_.clear();
  pairsOf_.clear();
  if (completable_) {
    pairStart_.assign(count + 1, 0);
    for (std::uint32_t id : definitions) ++pairStart_[id + 1];
    for (std::size_t id = 0; id < count; ++id) pairStart_[id + 1] += pairStart_[id];
    pairsOf_.resize(definitions.size());
    std::vector<std::uint32_t> next(pairStart_.begin(), pairStart_.end() - 1);
    // Definitions last first give each label's pairs in rising order.
    for (std::size_t i = definitions.size(); i-- > 0;) pairsOf_[next[definitions[i]]++] = pairOfDefinition[i];
    // Which holders follow from the occurrence their run is written on.
    RunText run;
    for (std::uint32_t id = 0; id < count; ++id) {
      const std::string_view replaced = labels.label(id);
      for (std::uint32_t pair : pairsOf(id)) {
        auto h = std::lower_bound(holders_.begin(), holders_.end(), pair,
                                  [](const Holder& a, std::uint32_t b) { return a.pair < b; });
        for (; h != holders_.end() && h->pair == pair; ++h) {
          const std::string_view holder = labels.label(h->label);
          const std::size_t runLength = run.of(first + pair).size();
          h->follows = h->at + runLength == holder.size() && h->at <= replaced.size() &&
                       holder.compare(0, h->at, replaced.substr(replaced.size() - h->at)) == 0;
        }
      }
    }
  }

  // Each label's longest proper prefix that is a label and ends where the
  // label holds a non-word byte: where the sweep found that prefix at a
  // place, the longer label there is compared only past it.  Only labels
  // longer than 16 bytes get one: a shorter label is compared whole in a
  // few loads, and the slots of the quick index hold its bytes anyway.
  prefix_.clear();
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels.label(id);
    if (label.size() <= 16) continue;
    LineHashes hashes(labels.hash(), label, prefixHashes_);
    for (std::size_t q = label.size() - 1; q >= 1; --q) {
      if (wordChars[static_cast<unsigned char>(label[q])] || !hasLength(q)) continue;
      const std::uint32_t found = labels.find(label.data(), q, hashes.of(0, q));
      if (found != none) {
        if (prefix_.empty()) prefix_.assign(count, none);
        prefix_[id] = found;
        break;
      }
    }
  }
  chainsReady_ = false;
  suffix_.clear();
  depth_.clear();
  jump_.clear();
}

std::uint32_t SourceTable::firstPairOfLength(std::size_t length) const {
  return lengthFirstPair_[lengthClass(length)];
}

std::span<const SourceTable::Holder> SourceTable::holdersOf(std::uint32_t pair) const {
  const auto begin = std::lower_bound(holders_.begin(), holders_.end(), pair,
                                      [](const Holder& h, std::uint32_t p) { return h.pair < p; });
  auto end = begin;
  while (end != holders_.end() && end->pair == pair) ++end;
  return {holders_.data() + (begin - holders_.begin()), static_cast<std::size_t>(end - begin)};
}

bool SourceTable::beginsWith(std::uint32_t label, std::uint32_t prefix) const {
  // Along the chain of prefixes, a few steps at most: past them the bytes
  // are simply compared.
  if (prefix_.empty() || prefix == none) return false;
  for (int step = 0; step < 4 && label != none; ++step) {
    if (label == prefix) return true;
    label = prefix_[label];
  }
  return label == prefix;
}

void SourceTable::prepareChains(const LabelSet& labels) {
  if (chainsReady_) return;
  const std::size_t count = labels.size();
  // A label's longest proper suffix that is a label begins at the first 'L'
  // after the label's start from which the rest is a label.
  suffix_.assign(count, none);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels.label(id);
    if (label.find('L', 1) == std::string_view::npos) continue;
    LineHashes hashes(labels.hash(), label, prefixHashes_);
    for (std::size_t j = label.find('L', 1); j != std::string_view::npos; j = label.find('L', j + 1)) {
      if (!hasLength(label.size() - j)) continue;
      const std::uint32_t found = labels.find(label.data() + j, label.size() - j, hashes.of(j, label.size()));
      if (found != none) {
        suffix_[id] = found;
        break;
      }
    }
  }
  // Jump pointers, shorter labels (nearer the chain's end) first.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return labels.length(a) < labels.length(b); });
  depth_.assign(count, 0);
  jump_.assign(count, 0);
  for (std::uint32_t v : order) {
    const std::uint32_t u = suffix_[v];
    if (u == none) {
      jump_[v] = v;
      continue;
    }
    depth_[v] = depth_[u] + 1;
    const std::uint32_t ju = jump_[u];
    jump_[v] = depth_[u] - depth_[ju] == depth_[ju] - depth_[jump_[ju]] ? jump_[ju] : u;
  }
  chainsReady_ = true;
}

std::uint32_t SourceTable::longestInChainAtMost(std::uint32_t label, std::size_t length, const LabelSet& labels) const {
  // Lengths fall along a chain: a jump whose target is still too long
  // skips only labels that are too long too.
  std::uint32_t v = label;
  while (v != none && labels.length(v) > length) {
    const std::uint32_t j = jump_[v];
    v = j != v && labels.length(j) > length ? j : suffix_[v];
  }
  return v;
}

}  // namespace merge
