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
// 4. The common line, with one accepted occurrence of one label X, needs
//    no queue when no overlap and no completion can arise: X's pass is one
//    insertion (point 2 finds no further occurrence when X holds no 'R',
//    since an overlap is a prefix of X ending in "R" and digits), and no
//    later pair has work (point 3: a completed label covers "R" and a
//    digit, and no label holds them).  A repeated X is no exception: once
//    renamed, its occurrence is followed by 'R' and accepted no more.
#include "merge/rename.h"

#include <algorithm>
#include <array>
#include <bit>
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

// One pass of a pair over `line` into `out`, as point 2 above describes;
// the new name is oldName followed by `added`.  Records where each run of
// added bytes begins in `out`.  False when nothing was replaced (then `out`
// is not touched).
bool applyPair(std::string_view line, std::string& out, std::string_view oldName, std::string_view added,
               const std::uint32_t* overlaps, std::size_t overlapCount, std::vector<std::size_t>& runs) {
  std::ptrdiff_t found = findWord(line, oldName);
  if (found < 0) return false;
  out.clear();
  std::size_t copied = 0;  // line[copied ..] is not yet in out
  while (found >= 0) {
    const std::size_t end = static_cast<std::size_t>(found) + oldName.size();
    out.append(line.substr(copied, end - copied));  // up to the end of the name replaced
    runs.push_back(out.size());
    out.append(added);
    copied = end;
    // An occurrence that begins inside the new name just written.
    for (std::size_t o = 0; o < overlapCount;) {
      std::size_t tail = oldName.size() - overlaps[o];  // bytes it takes from the line
      std::size_t after = copied + tail;
      if (after <= line.size() && line.compare(copied, tail, oldName.substr(overlaps[o])) == 0 &&
          (after == line.size() || !isWordChar(static_cast<unsigned char>(line[after])))) {
        out.append(line.substr(copied, tail));
        runs.push_back(out.size());
        out.append(added);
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



}  // namespace

namespace {

// A stable counting sort by length, longest first, done in place.  The
// labels are taken in the order `at(0), at(1), ...` gives them; each label
// is moved once, along the cycles of the permutation.
template <typename At>
void orderInPlace(std::vector<std::string>& labels, At at) {
  const std::size_t count = labels.size();
  std::size_t longest = 0;
  for (const std::string& label : labels) longest = std::max(longest, label.size());
  std::vector<std::size_t> start(longest + 2, 0);
  for (const std::string& label : labels) ++start[longest - label.size() + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  // source[k]: where the label that goes to place k is now.
  std::vector<std::uint32_t> source(count);
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t i = at(n);
    source[start[longest - labels[i].size()]++] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (source[k] == k) continue;
    std::string carried = std::move(labels[k]);
    std::size_t place = k;
    while (source[place] != k) {
      const std::size_t from = source[place];
      labels[place] = std::move(labels[from]);
      source[place] = static_cast<std::uint32_t>(place);
      place = from;
    }
    labels[place] = std::move(carried);
    source[place] = static_cast<std::uint32_t>(place);
  }
}

}  // namespace

std::vector<std::string> orderLabels(std::vector<std::string> labels) {
  orderInPlace(labels, [](std::size_t n) { return n; });
  return labels;
}

void orderDefinitions(std::vector<std::string>& labels) {
  // The list read backwards is the last definition first.
  const std::size_t last = labels.size() - 1;
  orderInPlace(labels, [last](std::size_t n) { return last - n; });
}

RenameTable::RenameTable(std::vector<std::string> ordered, std::int64_t first) { reset(ordered, first); }

void RenameTable::reset(std::vector<std::string>& ordered, std::int64_t first) {
  first_ = first;
  completable_ = false;
  // What each pair needs besides its label is worked out while the labels
  // are still in order in one list; the index then takes them over.
  const std::size_t count = ordered.size();
  marks_.assign(count, 0);
  overlapPairs_.clear();
  overlapStart_.assign(1, 0);
  overlaps_.clear();
  Suffix suffix;
  std::string name;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string& label = ordered[k];
    // An overlap ends in 'R' and digits, so a label without 'R' has none.
    bool holdsR = false;
    for (char byte : label) holdsR |= byte == 'R';
    if (holdsR) {
      marks_[k] = mayOverlap;
      name = label;
      name += suffix.make(first_ + static_cast<std::int64_t>(k));
      for (std::uint32_t m : overlapLengths(label, name)) overlaps_.push_back(m);
      if (overlaps_.size() > overlapStart_.back()) {
        overlapPairs_.push_back(static_cast<std::uint32_t>(k));
        overlapStart_.push_back(static_cast<std::uint32_t>(overlaps_.size()));
      }
      // A new name "R" and digits can complete only a label that holds them.
      for (std::size_t r = label.find('R'); r != std::string::npos && !completable_; r = label.find('R', r + 1))
        completable_ = r + 1 < label.size() && label[r + 1] >= '0' && label[r + 1] <= '9';
    }
  }
  index_.rebuild(ordered, marks_, firstOf_);

  // Group the pairs of equal labels, in table order, where a label is
  // defined more than once; otherwise each pair is a group of its own.
  groupOf_.clear();
  groupStart_.clear();
  groupPairs_.clear();
  bool repeated = false;
  for (std::size_t k = 0; k < count && !repeated; ++k) repeated = firstOf_[k] != k;
  if (repeated) groupPairs();
}

void RenameTable::groupPairs() {
  const std::size_t count = size();
  std::uint32_t groups = 0;
  groupOf_.resize(count);
  for (std::size_t k = 0; k < count; ++k) groupOf_[k] = firstOf_[k] == k ? groups++ : groupOf_[firstOf_[k]];
  groupStart_.assign(groups + 1, 0);
  for (std::uint32_t g : groupOf_) ++groupStart_[g + 1];
  for (std::uint32_t g = 0; g < groups; ++g) groupStart_[g + 1] += groupStart_[g];
  groupPairs_.resize(count);
  std::vector<std::uint32_t> fill(groupStart_.begin(), groupStart_.end() - 1);
  for (std::size_t k = 0; k < count; ++k) groupPairs_[fill[groupOf_[k]]++] = static_cast<std::uint32_t>(k);
}

std::uint32_t RenameTable::nextPairOfLabel(std::uint32_t firstPair, std::uint32_t k) const {
  if (groupOf_.empty()) return firstPair > k ? firstPair : noPair;
  const std::uint32_t g = groupOf_[firstPair];
  auto begin = groupPairs_.begin() + groupStart_[g];
  auto end = groupPairs_.begin() + groupStart_[g + 1];
  auto next = std::upper_bound(begin, end, k);
  return next != end ? *next : noPair;
}

std::string RenameTable::newName(std::size_t k) const {
  Suffix suffix;
  return std::string(oldName(k)) + std::string(suffix.make(first_ + static_cast<std::int64_t>(k)));
}

RenameTable numberLabels(std::vector<std::string> ordered, std::int64_t first) {
  return RenameTable(std::move(ordered), first);
}

std::string replaceWord(std::string_view line, std::string_view oldName, std::string_view newName) {
  std::vector<std::uint32_t> overlaps = overlapLengths(oldName, newName);
  std::vector<std::size_t> runs;
  std::string out;
  if (!applyPair(line, out, oldName, newName.substr(oldName.size()), overlaps.data(), overlaps.size(), runs))
    return std::string(line);
  return out;
}

namespace {

// The first `byte` in text[from, to), or `to`.  Lines are short, so a short
// stretch is read a word at a time, without a call; a long one goes to
// memchr.
std::size_t findByte(const char* text, std::size_t from, std::size_t to, char byte) {
  if (from >= to) return to;
  if (to - from >= 64) {
    const void* hit = std::memchr(text + from, byte, to - from);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - text) : to;
  }
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(byte);
    // A byte of x is 0 where the byte was found; the lowest such byte is
    // marked exactly (borrows only disturb the bytes above it).
    auto lowestMatch = [&](std::uint64_t x) { return (x - ones) & ~x & (ones << 7); };
    for (; from + 8 <= to; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + from, sizeof word);
      if (const std::uint64_t zeros = lowestMatch(word ^ pattern)) return from + (std::countr_zero(zeros) >> 3);
    }
    if (from < to && to >= 8) {
      // The last word of the stretch, its bytes before `from` made unequal.
      const std::size_t base = to - 8;
      std::uint64_t word;
      std::memcpy(&word, text + base, sizeof word);
      const std::uint64_t before = (1ull << (8 * (from - base))) - 1;
      if (const std::uint64_t zeros = lowestMatch((word ^ pattern) | before))
        return base + (std::countr_zero(zeros) >> 3);
      return to;
    }
  }
  for (; from < to; ++from)
    if (text[from] == byte) return from;
  return to;
}

// Visits every 'L' in text[from, to).  `known` says that text[from] is one.
template <typename Visit>
void eachL(std::string_view text, std::size_t from, std::size_t to, Visit&& visit, bool known = false) {
  if (!known) from = findByte(text.data(), from, to, 'L');
  for (; from < to; from = findByte(text.data(), from + 1, to, 'L')) visit(from);
}

}  // namespace

void RenameTable::rewriteFrom(std::string& line, std::size_t firstL) {
  if (size() == 0) return;
  if (!completable_) {
    // The common case: one accepted occurrence of one label.  Its pass is a
    // single insertion after it: no other occurrence of it is accepted, none
    // can begin inside its new name when the label has no 'R', and no new
    // name can complete a label when none holds 'R' and a digit.
    std::size_t hits = 0, hitEnd = 0;
    std::uint32_t hitPair = 0;
    std::uint8_t hitMark = 0;
    eachL(
        line, firstL, line.size(),
        [&](std::size_t at) {
          index_.findAt(line, at, [&](std::uint32_t firstPair, std::size_t length, std::uint8_t mark) {
            if (hits++ > 0) return;
            hitEnd = at + length;
            hitPair = firstPair;
            hitMark = mark;
          });
        },
        line[firstL] == 'L');
    if (hits == 0) return;
    if (hits == 1 && hitMark != mayOverlap) {
      Suffix suffixBytes;
      const std::string_view suffix = suffixBytes.make(first_ + static_cast<std::int64_t>(hitPair));
      // In place: the line grows by the suffix, its tail moves up, and the
      // suffix goes into the gap.
      const std::size_t size = line.size();
      line.resize(size + suffix.size());
      char* bytes = line.data();
      std::memmove(bytes + hitEnd + suffix.size(), bytes + hitEnd, size - hitEnd);
      std::memcpy(bytes + hitEnd, suffix.data(), suffix.size());
      return;
    }
  }
  rewriteQueued(line, firstL);
}

void RenameTable::rewriteQueued(std::string& line, std::size_t firstL) {
  // Pairs to apply, smallest first; a pair may be queued more than once.
  auto& queue = queue_;
  queue.clear();
  auto enqueue = [&](std::uint32_t k) {
    queue.push_back(k);
    std::push_heap(queue.begin(), queue.end(), std::greater<>());
  };
  auto dequeue = [&] {
    std::pop_heap(queue.begin(), queue.end(), std::greater<>());
    const std::uint32_t k = queue.back();
    queue.pop_back();
    while (!queue.empty() && queue.front() == k) {
      std::pop_heap(queue.begin(), queue.end(), std::greater<>());
      queue.pop_back();
    }
    return k;
  };

  // Queues the labels still to come that a run of added bytes completes
  // (point 3): those that cover the whole run, beginning after pair k's own.
  // Such a label holds 'R' and a digit; without one the scan is spared.
  auto queueCompleted = [&](std::uint32_t k, std::size_t run, std::size_t added) {
    if (!completable_) return;
    const std::size_t runEnd = run + added;
    const std::size_t length = oldName(k).size();
    eachL(line, runEnd > length ? runEnd - length : 0, run, [&](std::size_t at) {
      index_.findAt(line, at, [&](std::uint32_t firstPair, std::size_t found, std::uint8_t) {
        if (at + found < runEnd) return;
        if (std::uint32_t next = nextPairOfLabel(firstPair, k); next != noPair) enqueue(next);
      });
    });
  };

  // The labels the line holds already: the first pair of each.
  eachL(line, firstL, line.size(), [&](std::size_t at) {
    index_.findAt(line, at, [&](std::uint32_t firstPair, std::size_t, std::uint8_t) { enqueue(firstPair); });
  });

  Suffix suffixBytes;
  while (!queue.empty()) {
    const std::uint32_t k = dequeue();
    const std::string_view suffix = suffixBytes.make(first_ + static_cast<std::int64_t>(k));
    insertions_.clear();
    // The pair's overlaps, if it has any.
    std::size_t begin = 0, end = 0;
    if (auto at = std::lower_bound(overlapPairs_.begin(), overlapPairs_.end(), k);
        at != overlapPairs_.end() && *at == k) {
      begin = overlapStart_[at - overlapPairs_.begin()];
      end = overlapStart_[at - overlapPairs_.begin() + 1];
    }
    if (!applyPair(line, rewritten_, oldName(k), suffix, overlaps_.data() + begin, end - begin, insertions_))
      continue;
    line.swap(rewritten_);
    for (std::size_t run : insertions_) queueCompleted(k, run, suffix.size());
  }
}

}  // namespace merge
