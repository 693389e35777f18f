#include "merge/general_path.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "merge/label_hash.h"
#include "merge/label_scan.h"
#include "merge/same_bytes.h"

namespace merge {

namespace {

bool holdsSecondL(std::string_view label) { return label.find('L', 1) != std::string_view::npos; }

}  // namespace

void GeneralPath::prepare(const LabelSet& labels, SourceTable& table) {
  ready_ = true;
  long_.clear();
  std::vector<bool> seen(labels.longest() + 1, false);
  std::vector<std::uint32_t> multi;
  for (std::uint32_t id = 0; id < labels.size(); ++id)
    if (holdsSecondL(labels.label(id)) && !seen[labels.length(id)]) {
      seen[labels.length(id)] = true;
      multi.push_back(static_cast<std::uint32_t>(labels.length(id)));
    }
  std::sort(multi.begin(), multi.end(), std::greater<>());
  useAutomaton_ = multi.size() > longLengths;
  long_.assign(multi.begin(), multi.begin() + static_cast<std::ptrdiff_t>(std::min(multi.size(), longLengths)));
  if (!useAutomaton_) {
    automaton_.clear();
    return;
  }
  const std::size_t cap = multi[longLengths];
  automaton_.build(labels,
                   [&](std::uint32_t id) { return labels.length(id) <= cap && holdsSecondL(labels.label(id)); });
  table.prepareChains(labels);
}

void GeneralPath::decide(const LabelSet& labels, SourceTable& table, std::string_view text, std::size_t from,
                         std::size_t to, RunSink& runs) {
  if (!ready_) prepare(labels, table);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  fired_.clear();
  const std::string_view piece = text.substr(from, to - from);
  LineHashes hashes(labels.hash(), piece, prefixHashes_);
  // The label of text[start .. p) whose first pair is below `shut`; its
  // bytes compared only then, so that a comparison is paid by a run.
  auto find = [&](std::size_t start, std::size_t p, std::uint32_t shut) {
    const std::size_t length = p - start;
    return labels.findIf(length, hashes.of(start - from, p - from), [&](std::uint32_t id) {
      return table.firstPair(id) < shut && sameBytes(labels.label(id).data(), text.data() + start, length);
    });
  };
  auto fire = [&](std::size_t p, std::uint32_t label) {
    const std::uint32_t pair = table.firstPair(label);
    fired_.fire(p, pair);
    runs.add(static_cast<std::uint32_t>(p), pair);
  };
  auto decideAt = [&](std::size_t p, std::size_t lastL, std::uint32_t state) {
    // Only labels of at most `limit` bytes may still take p: every longer
    // one is shut out by a run inside its stretch.
    std::size_t limit = p - from;
    for (std::uint32_t length : long_) {
      if (length > limit || bytes[p - length] != 'L') continue;
      const std::size_t start = p - length;
      const PieceRun* inside = fired_.firstAfter(start);
      const std::uint32_t shut = inside == nullptr ? LabelSet::none : inside->pair;
      if (inside != nullptr && shut <= table.firstPairOfLength(length)) {
        limit = p - inside->at;  // all labels that begin before the run are shut out
        continue;
      }
      const std::uint32_t label = find(start, p, shut);
      if (label != LabelSet::none) {
        fire(p, label);
        return;
      }
    }
    std::uint32_t label = LabelSet::none;
    if (useAutomaton_) {
      label = automaton_.labelEndingAt(state);
      if (label != LabelSet::none) label = table.longestInChainAtMost(label, limit, labels);
    }
    if (label == LabelSet::none) {
      // The label from the last 'L', which holds no other.
      if (p - lastL > limit || !table.hasLength(p - lastL) || p - lastL > labels.longest()) return;
      const PieceRun* inside = fired_.firstAfter(lastL);
      label = find(lastL, p, inside == nullptr ? LabelSet::none : inside->pair);
      if (label != LabelSet::none) fire(p, label);
      return;
    }
    while (label != LabelSet::none) {
      const std::size_t start = p - labels.length(label);
      const PieceRun* inside = fired_.firstAfter(start);
      if (inside == nullptr || inside->pair > table.firstPair(label)) {
        fire(p, label);
        return;
      }
      // Shut out, and so is every label of the chain that begins before
      // that run, their pairs being later still.
      assert(inside->at > start && inside->at < p);
      label = table.longestInChainAtMost(label, p - inside->at, labels);
    }
  };

  walk(text, from, to, decideAt);
}

}  // namespace merge
