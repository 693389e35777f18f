// Renaming, done in time linear in the line for each pair that has work.
//
// The plain method applies every pair to every line and restarts each
// search at index 0 after a replacement.  This file writes the same bytes
// while looking only where work can be.  Why that is exact:
//
// Facts.  Every label begins with 'L'; a new name is old + 'R' + digits; an
// occurrence is accepted when the byte after it is a non-word byte or the
// end of the line.  Replacing an accepted occurrence of old (length L) at i
// keeps the bytes [0, i + L) and inserts the t = 1 + digits bytes "R..." at
// i + L.
//
// 1. Nothing at or before i is accepted afterwards.  An occurrence starting
//    at j < i ends, with its boundary byte, before i + L, in bytes that did
//    not change; none was accepted before (i was the first), so none is now.
//    At i, old is followed by 'R'.  So the search may go on at i + 1.
// 2. An accepted occurrence starting inside the new name, at i + s, must
//    start at an 'L' (so s < L) and end at or after its end (else its
//    boundary byte is 'R' or a digit), so s >= t.  Then the last m = N - s
//    bytes of the new name (length N) are the first m of old.  Those m,
//    with t < m <= L, depend on the pair alone (overlapLengths), and each is
//    checked against the bytes that follow.  Past the new name the bytes
//    are those of the line, with the same boundaries, so the search goes on
//    in the unchanged rest of the line.  One pass therefore does what the
//    restarting loop does.
// 3. Which pairs can have work.  A pass inserts its "R..." runs at
//    increasing places, each after the one before.  Take an accepted
//    occurrence of a label X after the pass.  If its bytes and its boundary
//    byte touch no inserted run, it was an accepted occurrence before the
//    pass.  Otherwise it starts at an 'L' outside the runs and cannot end
//    inside one, so it covers a whole run [E, E + t) and starts in
//    [E + t - |X|, E).  Pairs come longest first, so |X| <= L for every pair
//    still to come, and a scan of the starts [E + t - L, E) after each run
//    finds every such X.
//    Invariant: after the pairs up to k are done, for each label X with an
//    accepted occurrence, the first pair of X numbered above k is queued.
//    It holds at the start (the line is scanned once), it survives pair k
//    (old occurrences stay queued: pair k leaves none of its own label;
//    new ones are found by the scan of its runs), and the queue is taken in
//    table order.  So every pair that would replace something is applied,
//    in table order, and the pairs left out would change nothing.
#include "merge/rename.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>

namespace merge {

namespace {

// The lengths m of the suffixes of newName that are also prefixes of
// oldName, with newName.size() - oldName.size() < m <= oldName.size(),
// longest first: where a further accepted occurrence may begin inside a new
// name just written (it then begins m bytes before the name's end).
std::vector<std::uint32_t> overlapLengths(std::string_view oldName, std::string_view newName) {
  const std::size_t length = oldName.size();
  const std::size_t added = newName.size() - length;
  if (length == 0 || added + 1 > length) return {};
  // border[i]: the longest proper border of oldName[0 .. i].
  std::vector<std::size_t> border(length, 0);
  for (std::size_t i = 1, k = 0; i < length; ++i) {
    while (k > 0 && oldName[i] != oldName[k]) k = border[k - 1];
    if (oldName[i] == oldName[k]) ++k;
    border[i] = k;
  }
  std::size_t matched = 0;  // longest prefix of oldName ending here in newName
  for (char byte : newName) {
    if (matched == length) matched = border[length - 1];
    while (matched > 0 && byte != oldName[matched]) matched = border[matched - 1];
    if (byte == oldName[matched]) ++matched;
  }
  std::vector<std::uint32_t> lengths;
  for (std::size_t m = matched; m > added; m = border[m - 1]) lengths.push_back(static_cast<std::uint32_t>(m));
  return lengths;
}

// One pass of a pair over `line` into `out`, as point 2 above describes.
// Records where each "R..." run begins in `out`.  False when nothing was
// replaced (then `out` is not touched).
bool applyPair(std::string_view line, std::string& out, std::string_view oldName,
               std::string_view newName, const std::uint32_t* overlaps, std::size_t overlapCount,
               std::vector<std::size_t>& runs) {
  std::ptrdiff_t found = findWord(line, oldName);
  if (found < 0) return false;
  const std::size_t added = newName.size() - oldName.size();
  out.clear();
  std::size_t copied = 0;  // line[copied ..] is not yet in out
  while (found >= 0) {
    out.append(line.substr(copied, static_cast<std::size_t>(found) - copied));
    out.append(newName);
    runs.push_back(out.size() - added);
    copied = static_cast<std::size_t>(found) + oldName.size();
    // An occurrence that begins inside the new name just written.
    for (std::size_t o = 0; o < overlapCount;) {
      std::size_t tail = oldName.size() - overlaps[o];  // bytes it takes from the line
      std::size_t after = copied + tail;
      if (after <= line.size() && line.compare(copied, tail, oldName.substr(overlaps[o])) == 0 &&
          (after == line.size() || !isWordChar(static_cast<unsigned char>(line[after])))) {
        out.append(line.substr(copied, tail));
        out.append(newName.substr(oldName.size()));
        runs.push_back(out.size() - added);
        copied = after;
        o = 0;  // the name written now may hold a further one
      } else {
        ++o;
      }
    }
    found = findWord(line, oldName, copied);
  }
  out.append(line.substr(copied));
  return true;
}

void appendNumber(std::string& out, std::int64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

std::vector<std::string> orderLabels(std::vector<std::string> labels) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return labels;
}

RenameTable::RenameTable(std::vector<std::string> ordered, std::int64_t first)
    : labels_(std::move(ordered)), first_(first), index_(labels_) {
  const std::size_t pairs = labels_.size();
  // Group the pairs of equal labels; the index gives each label the pair
  // number of its first occurrence.
  std::vector<std::uint32_t> groupOfFirst(pairs, 0);
  std::uint32_t groups = 0;
  groupOfPair_.resize(pairs);
  for (std::size_t k = 0; k < pairs; ++k) {
    std::uint32_t firstPair = index_.idOf(labels_[k]);
    if (firstPair == k) groupOfFirst[k] = groups++;
    groupOfPair_[k] = groupOfFirst[firstPair];
  }
  groupStart_.assign(groups + 1, 0);
  for (std::uint32_t g : groupOfPair_) ++groupStart_[g + 1];
  for (std::uint32_t g = 0; g < groups; ++g) groupStart_[g + 1] += groupStart_[g];
  groupPairs_.resize(pairs);
  std::vector<std::uint32_t> fill(groupStart_.begin(), groupStart_.end() - 1);
  for (std::size_t k = 0; k < pairs; ++k) groupPairs_[fill[groupOfPair_[k]]++] = static_cast<std::uint32_t>(k);

  overlapStart_.reserve(pairs + 1);
  overlapStart_.push_back(0);
  for (std::size_t k = 0; k < pairs; ++k) {
    for (std::uint32_t m : overlapLengths(labels_[k], newName(k))) overlaps_.push_back(m);
    overlapStart_.push_back(static_cast<std::uint32_t>(overlaps_.size()));
  }
  queuedOn_.assign(pairs, 0);
}

std::string RenameTable::newName(std::size_t k) const {
  std::string name = labels_[k];
  name.push_back('R');
  appendNumber(name, first_ + static_cast<std::int64_t>(k));
  return name;
}

RenameTable numberLabels(std::vector<std::string> ordered, std::int64_t first) {
  return RenameTable(std::move(ordered), first);
}

std::string replaceWord(std::string_view line, std::string_view oldName, std::string_view newName) {
  std::vector<std::uint32_t> overlaps = overlapLengths(oldName, newName);
  std::vector<std::size_t> runs;
  std::string out;
  if (!applyPair(line, out, oldName, newName, overlaps.data(), overlaps.size(), runs)) return std::string(line);
  return out;
}

void rewriteLine(std::string& line, RenameTable& table) {
  if (table.size() == 0 || std::memchr(line.data(), 'L', line.size()) == nullptr) return;
  if (++table.lineNumber_ == 0) {
    std::fill(table.queuedOn_.begin(), table.queuedOn_.end(), 0);
    table.lineNumber_ = 1;
  }
  auto& queue = table.queue_;
  queue.clear();
  auto enqueue = [&](std::uint32_t k) {
    if (table.queuedOn_[k] == table.lineNumber_) return;
    table.queuedOn_[k] = table.lineNumber_;
    queue.push_back(k);
    std::push_heap(queue.begin(), queue.end(), std::greater<>());
  };
  auto eachL = [](std::string_view text, std::size_t from, std::size_t to, auto&& visit) {
    while (from < to) {
      const void* hit = std::memchr(text.data() + from, 'L', to - from);
      if (hit == nullptr) return;
      from = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      visit(from);
      ++from;
    }
  };

  // The labels the line holds already: the first pair of each.
  eachL(line, 0, line.size(), [&](std::size_t at) {
    table.index_.findAt(line, at, [&](std::uint32_t firstPair, std::size_t) { enqueue(firstPair); });
  });

  while (!queue.empty()) {
    std::pop_heap(queue.begin(), queue.end(), std::greater<>());
    const std::uint32_t k = queue.back();
    queue.pop_back();
    const std::string& oldName = table.labels_[k];
    const std::string newName = table.newName(k);
    table.insertions_.clear();
    if (!applyPair(line, table.rewritten_, oldName, newName, table.overlaps_.data() + table.overlapStart_[k],
                   table.overlapStart_[k + 1] - table.overlapStart_[k], table.insertions_))
      continue;
    line.swap(table.rewritten_);

    // Labels still to come that an inserted run completes (point 3).
    const std::size_t added = newName.size() - oldName.size();
    for (std::size_t run : table.insertions_) {
      std::size_t runEnd = run + added;
      std::size_t from = runEnd > oldName.size() ? runEnd - oldName.size() : 0;
      eachL(line, from, run, [&](std::size_t at) {
        table.index_.findAt(line, at, [&](std::uint32_t firstPair, std::size_t length) {
          if (at + length < runEnd) return;
          std::uint32_t g = table.groupOfPair_[firstPair];
          auto begin = table.groupPairs_.begin() + table.groupStart_[g];
          auto end = table.groupPairs_.begin() + table.groupStart_[g + 1];
          auto next = std::upper_bound(begin, end, k);
          if (next != end) enqueue(*next);
        });
      });
    }
  }
}

}  // namespace merge
