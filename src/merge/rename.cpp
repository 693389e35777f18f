// Renaming in one sweep of each line, writing the bytes the plain method
// writes.  The plain method applies every pair to every line in table
// order, each replacing the first accepted occurrence of its label again and
// again, the search begun anew at index 0 each time.  Why the sweep is
// exact:
//
// Facts.  Every label begins with 'L'.  A new name is its label followed by
// a run: 'R' and decimal digits, word bytes without an 'L'.  An occurrence
// is accepted when the byte after it is a non-word byte or the line ends.
//
// 1. Where runs go.  A replacement keeps every byte and inserts one run
//    right after an accepted occurrence: before an original byte that is a
//    non-word byte, or at the end of the line.  Call such a place a
//    boundary.  Runs go nowhere else, since the byte after a run is a word
//    byte only inside a pile of runs.  So the line at any moment is the
//    original line with a pile of runs at some boundaries, each pile in the
//    order written.
// 2. What an occurrence is.  An occurrence begins at an 'L', and runs hold
//    none, so it begins at an original 'L', at j.  It is accepted only if it
//    ends at the top of the pile of a boundary p > j (anywhere else a word
//    byte follows).  Its bytes are the original bytes j .. p with the whole
//    piles of the boundaries in (j, p] among them.  Call that the stretch
//    (j, p).  A run written at a boundary changes exactly the stretches
//    that hold it: those with j < q <= p.
// 3. The order of the plain method.  Pair k replaces its accepted
//    occurrences leftmost first, and a replacement changes nothing before
//    it, so it takes them in the order of their boundaries, each found as
//    it is at that moment.  Pairs come longest first, so a stretch longer
//    than the current label can never be accepted again: it only grows.
// 4. No completions.  When no label holds 'R' followed by a digit, a
//    stretch that holds a run is never a label.  Then occurrences are
//    stretches of original bytes without runs; a boundary gets at most one
//    run; and boundary p gets the run of the first pair, in table order,
//    among the labels X that end at p whose stretch (p - |X|, p) holds no
//    boundary that got a run from an earlier pair or from the same one
//    (point 3: the same pair takes the boundaries before p first).  That
//    depends only on the boundaries before p: one sweep from left to right
//    decides every boundary (rewriteOnce).  The labels that end at p are
//    the longest one and its chain of shorter label suffixes, each the
//    longest label that is a proper suffix of the one before; in table
//    order they come longest first, each at its label's first pair (a later
//    pair of the same label finds nothing: every occurrence it could take
//    was taken by the first, and no new one appears).
// 5. Completions.  Otherwise (rewriteCompleting) the sweep becomes a queue
//    of events: an event is a stretch whose bytes are a label, at the
//    first pair of that label not before the moment it was found.  Events
//    are taken in (pair, boundary) order, the order of point 3.  An event
//    whose stretch got a run since it was found is dropped: its bytes
//    changed.  Every other event is an accepted occurrence of its pair's
//    label at that pair's turn, and is replaced.  Every accepted occurrence
//    is some event: at the start the line is scanned as in point 4; later a
//    stretch can only become a label by taking in a run just written
//    (point 2), so after each run the stretches that hold it are looked up.
//    Such a stretch holds the run, 'R' and a digit, so it can only be a
//    label that holds them: the look-up reaches only as far as the longest
//    such label.
//
// Cost.  Each byte of a line is looked at once by the sweep.  At a boundary
// the longest label ending there is looked up by its key: from each 'L' in
// reach, or for each length labels have, whichever are fewer, each look-up
// one hash from two prefix hashes and one probe of a table whose hash is
// keyed anew each run.  A label found is compared byte for byte only past
// the label found last at the same place, when it begins with that one.
// So a boundary costs one look-up in the usual line, and at most as many as
// there are label lengths (fewer than the square root of twice the bytes
// of all labels) when a stretch holds many 'L's.  Under completions, each
// run written costs a look-up of the stretches around it, within the
// longest label that holds 'R' and a digit.
#include "merge/rename.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "merge/label_scan.h"

namespace merge {

std::vector<std::string> orderLabels(std::vector<std::string> labels) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return labels;
}

RenameTable numberLabels(const std::vector<std::string>& ordered, std::int64_t first, std::uint64_t hashBase) {
  // Labels in table order are the definitions read backwards: the last
  // definition comes first among those of one length.
  RenameTable table(hashBase);
  for (auto label = ordered.rbegin(); label != ordered.rend(); ++label) table.labels().define(*label);
  table.number(first);
  return table;
}

std::string RenameTable::newName(std::size_t k) const {
  Suffix suffix;
  return std::string(oldName(k)) + std::string(suffix.make(first_ + static_cast<std::int64_t>(k)));
}

std::uint32_t RenameTable::lengthClass(std::uint32_t id) const {
  const auto length = static_cast<std::uint32_t>(labels_.length(id));
  return static_cast<std::uint32_t>(std::lower_bound(lengths_.begin(), lengths_.end(), length, std::greater<>()) -
                                    lengths_.begin());
}

template <typename ClassOf, typename Visit>
void RenameTable::eachPair(ClassOf&& classOf, Visit&& visit) const {
  // Table order: longest first; among equal lengths the last definition
  // first.  Pairs of one length take the places after all longer ones.
  // classOf(id) is lengthClass(id), as the caller keeps it.
  const std::vector<std::uint32_t>& definitions = labels_.definitions();
  std::vector<std::uint32_t> place(lengths_.size() + 1, 0);
  for (std::uint32_t id : definitions) ++place[classOf(id) + 1];
  for (std::size_t c = 1; c < place.size(); ++c) place[c] += place[c - 1];
  for (std::size_t i = definitions.size(); i-- > 0;) {
    const std::uint32_t id = definitions[i];
    visit(place[classOf(id)]++, id);
  }
}

const std::vector<std::uint32_t>& RenameTable::pairLabels() const {
  if (pairLabel_.size() != size()) {
    pairLabel_.resize(size());
    std::vector<std::uint32_t> classes(labels_.size());
    for (std::uint32_t id = 0; id < labels_.size(); ++id) classes[id] = lengthClass(id);
    eachPair([&](std::uint32_t id) { return classes[id]; }, [&](std::uint32_t k, std::uint32_t id) { pairLabel_[k] = id; });
  }
  return pairLabel_;
}

void RenameTable::number(std::int64_t first) {
  first_ = first;
  pairLabel_.clear();
  const std::size_t count = labels_.size();

  // The lengths labels have, longest first; which bytes labels hold; which
  // labels a new name can complete.
  const std::size_t longest = labels_.longest();
  labels_.hash().reachPowers(longest);
  hasLength_.assign(longest / 64 + 1, 0);
  std::fill(std::begin(labelByte_), std::end(labelByte_), false);
  completable_ = false;
  longestCompletable_ = 0;
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels_.label(id);
    hasLength_[label.size() >> 6] |= std::uint64_t{1} << (label.size() & 63);
    for (char byte : label) labelByte_[static_cast<unsigned char>(byte)] = true;
    // A run is 'R' and a digit.
    for (std::size_t r = label.find('R'); r != std::string_view::npos; r = label.find('R', r + 1)) {
      if (r + 1 < label.size() && label[r + 1] >= '0' && label[r + 1] <= '9') {
        completable_ = true;
        longestCompletable_ = std::max(longestCompletable_, label.size());
        break;
      }
    }
  }
  lengths_.clear();
  for (std::size_t word = hasLength_.size(); word-- > 0;)
    for (std::uint64_t bits = hasLength_[word]; bits != 0; bits &= ~(std::uint64_t{1} << (63 - std::countl_zero(bits))))
      lengths_.push_back(static_cast<std::uint32_t>(64 * word + 63 - std::countl_zero(bits)));
  for (int byte = 0; byte < 256; ++byte)
    byteKind_[byte] = static_cast<unsigned char>(byte == 'L' ? startByte
                                                             : (wordChars[byte] ? 0 : endByte) |
                                                                   (labelByte_[byte] ? 0 : cutByte));

  // Each label's first pair, and under completions all its pairs, ascending
  // (a label's pairs come in rising order, its last definition first).
  // Until the suffix links are made, a record's suffix holds its length
  // class, to spare a word per label.
  for (std::uint32_t id = 0; id < count; ++id) {
    labels_.record(id).pair = LabelSet::none;
    labels_.record(id).suffix = lengthClass(id);
  }
  pairStart_.clear();
  pairsOf_.clear();
  if (completable_) {
    pairStart_.assign(count + 1, 0);
    for (std::uint32_t id : labels_.definitions()) ++pairStart_[id + 1];
    for (std::size_t id = 0; id < count; ++id) pairStart_[id + 1] += pairStart_[id];
    pairsOf_.resize(size());
  }
  std::vector<std::uint32_t> next(pairStart_.begin(), pairStart_.empty() ? pairStart_.end() : pairStart_.end() - 1);
  eachPair([&](std::uint32_t id) { return labels_.record(id).suffix; }, [&](std::uint32_t k, std::uint32_t id) {
    LabelSet::Record& record = labels_.record(id);
    if (record.pair == LabelSet::none) record.pair = k;
    if (completable_) pairsOf_[next[id]++] = k;
  });

  // Each label's longest proper suffix that is a label: it begins at the
  // first 'L' after the start from which the rest is a label.
  for (std::uint32_t id = 0; id < count; ++id) {
    LabelSet::Record& record = labels_.record(id);
    record.suffix = LabelSet::none;
    const std::string_view label = labels_.label(id);
    if (label.find('L', 1) == std::string_view::npos) continue;
    LineHashes hashes(labels_.hash(), label, prefixHashes_);
    for (std::size_t j = label.find('L', 1); j != std::string_view::npos; j = label.find('L', j + 1)) {
      if (!hasLengthBit(label.size() - j)) continue;
      const std::uint32_t found = labels_.find(label.data() + j, label.size() - j, hashes.of(j, label.size()));
      if (found != LabelSet::none) {
        record.suffix = found;
        break;
      }
    }
  }

  // Each label's longest proper prefix that is a label and ends where the
  // label holds a non-word byte: where the sweep has found that prefix in a
  // line, it need not compare its bytes again to find the longer label.
  if (!completable_) buildQuick();
  prefix_.clear();
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels_.label(id);
    LineHashes hashes(labels_.hash(), label, prefixHashes_);
    // The prefix of length q is followed by label[q].
    for (std::size_t q = label.size() - 1; q >= 1; --q) {
      if (wordChars[static_cast<unsigned char>(label[q])] || !hasLengthBit(q)) continue;
      const std::uint32_t found = labels_.find(label.data(), q, hashes.of(0, q));
      if (found != LabelSet::none) {
        if (prefix_.empty()) prefix_.assign(count, LabelSet::none);
        prefix_[id] = found;
        break;
      }
    }
  }
}

bool RenameTable::beginsWith(std::uint32_t label, std::uint32_t prefix) const {
  // Along the chain of prefixes, a few steps at most: past them the bytes
  // are simply compared.
  if (prefix_.empty()) return false;
  const std::size_t length = labels_.length(prefix);
  for (int step = 0; step < 4 && label != LabelSet::none && labels_.length(label) > length; ++step)
    label = prefix_[label];
  return label == prefix;
}

template <typename AtBoundary>
void RenameTable::scanLine(std::string_view line, std::size_t firstL, AtBoundary&& atBoundary) {
  // At each boundary the candidates are the 'L's in reach, or the lengths
  // labels have: whichever are fewer are tried, longest first, so that a
  // boundary costs at most as many look-ups as there are lengths.  Only the
  // latest lengths + 1 'L's are kept, in a ring: when all of them are in
  // reach, the lengths are fewer.
  const std::size_t longest = labels_.longest();
  const std::size_t ring = lengths_.size() + 1;
  starts_.resize(ring);
  LineHashes hashes(labels_.hash(), line, prefixHashes_);
  const char* text = line.data();
  std::size_t seen = 0;     // 'L's since the last cut; the k-th is at starts_[k % ring]
  std::size_t dropped = 0;  // of them, the first `dropped` are out of reach
  std::size_t open = 0;     // where the stretch since the last cut begins
  // The last label found, and where: a longer label from the same place
  // that begins with it has that much of it compared already.
  std::size_t hitFrom = 0;
  std::uint32_t hitLabel = LabelSet::none;
  auto tryAt = [&](std::size_t from, std::size_t end) {
    const std::uint32_t id = labels_.find(text + from, end - from, hashes.of(from, end), [&](std::uint32_t candidate) {
      return from == hitFrom && hitLabel != LabelSet::none && beginsWith(candidate, hitLabel) ? labels_.length(hitLabel)
                                                                                                : 0;
    });
    if (id != LabelSet::none) {
      hitFrom = from;
      hitLabel = id;
    }
    return id;
  };
  auto boundary = [&](std::size_t p) {
    const std::size_t reach = std::max(open, p > longest ? p - longest : 0);
    if (seen - dropped > ring) dropped = seen - ring;  // those not kept are older than all kept
    while (dropped < seen && starts_[dropped % ring] < reach) ++dropped;
    if (dropped == seen) return;
    std::uint32_t id = LabelSet::none;
    if (seen - dropped < ring) {
      for (std::size_t k = dropped; k < seen && id == LabelSet::none; ++k) {
        const std::size_t from = starts_[k % ring];
        if (hasLengthBit(p - from)) id = tryAt(from, p);
      }
    } else {
      const auto fits = std::lower_bound(lengths_.begin(), lengths_.end(), static_cast<std::uint32_t>(p - reach),
                                         std::greater<>());
      for (auto length = fits; length != lengths_.end() && id == LabelSet::none; ++length)
        if (text[p - *length] == 'L') id = tryAt(p - *length, p);
    }
    if (id != LabelSet::none) atBoundary(p, id);
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t size = line.size();
  for (std::size_t i = firstL; i < size; ++i) {
    if (dropped == seen) {
      // Nothing can end before the next 'L'.
      const void* next = std::memchr(bytes + i, 'L', size - i);
      if (next == nullptr) return;
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
      dropped = seen = 0;
    }
    const unsigned char kind = byteKind_[bytes[i]];
    if (kind == 0) continue;  // a word byte that labels hold
    if (kind & startByte) {
      starts_[seen++ % ring] = static_cast<std::uint32_t>(i);
      continue;
    }
    if (kind & endByte) boundary(i);
    // No label holds a stretch across a byte that none holds.
    if (kind & cutByte) {
      dropped = seen;
      open = i + 1;
    }
  }
  boundary(size);
}

namespace {

// The first 16 bytes of text[from .. to), zero past its end.
void headOf(const unsigned char* text, std::size_t size, std::size_t from, std::size_t to, std::uint64_t head[2]) {
  const std::size_t count = std::min<std::size_t>(to - from, 16);
  if (from + 16 <= size) {
    std::memcpy(head, text + from, 16);
    if (count < 16) {
      unsigned char* bytes = reinterpret_cast<unsigned char*>(head);
      std::memset(bytes + count, 0, 16 - count);
    }
    return;
  }
  head[0] = head[1] = 0;
  std::memcpy(head, text + from, count);
}

}  // namespace

void RenameTable::buildQuick() {
  const std::size_t count = labels_.size();
  quick_.assign(count == 0 ? 0 : 2 * count + 1, QuickSlot{});
  const auto* bytes = reinterpret_cast<const unsigned char*>(labels_.label(0).data());
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels_.label(id);
    const std::size_t from = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(label.data()) - bytes);
    const std::uint64_t h = labels_.placed(labels_.hash().of(label), label.size());
    std::size_t s = static_cast<std::size_t>(((h >> 32) * quick_.size()) >> 32);
    while (quick_[s].length != 0)
      if (++s == quick_.size()) s = 0;
    QuickSlot& slot = quick_[s];
    headOf(bytes, from + label.size(), from, from + label.size(), slot.head);
    slot.tag = static_cast<std::uint32_t>(h);
    slot.length = static_cast<std::uint32_t>(label.size());
    slot.pair = labels_.record(id).pair | (labels_.record(id).suffix == LabelSet::none ? 0 : chainBit);
    slot.label = id;
  }
}

const RenameTable::QuickSlot* RenameTable::findQuick(const unsigned char* text, std::size_t size, std::size_t from,
                                                     std::size_t to, std::uint64_t key) const {
  const std::size_t count = to - from;
  const std::uint64_t h = labels_.placed(key, count);
  const auto tag = static_cast<std::uint32_t>(h);
  std::uint64_t head[2];
  headOf(text, size, from, to, head);
  for (std::size_t s = static_cast<std::size_t>(((h >> 32) * quick_.size()) >> 32);;) {
    const QuickSlot& slot = quick_[s];
    if (slot.length == 0) return nullptr;
    if (slot.tag == tag && slot.length == count && slot.head[0] == head[0] && slot.head[1] == head[1] &&
        (count <= 16 || std::memcmp(labels_.label(slot.label).data() + 16, text + from + 16, count - 16) == 0))
      return &slot;
    if (++s == quick_.size()) s = 0;
  }
}

bool RenameTable::renamePiece(std::string_view text, std::size_t from, std::size_t to) {
  pieceRuns_.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (!completable_) {
    // The common piece: a few 'L's, so that at each boundary the labels
    // that end there begin at one of them (point 4).
    constexpr std::size_t fewLs = 4;
    std::uint32_t ls[fewLs];
    std::size_t count = 0;
    fired_.clear();
    const std::string_view piece = text.substr(from, to - from);
    LineHashes hashes(labels_.hash(), piece, prefixHashes_);
    const std::size_t longest = labels_.longest();
    auto decide = [&](std::size_t p) {
      std::uint32_t id = LabelSet::none;
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t length = p - ls[k];
        if (length > longest || !hasLengthBit(length)) continue;
        const QuickSlot* slot = findQuick(bytes, text.size(), ls[k], p, hashes.of(ls[k] - from, p - from));
        if (slot == nullptr) continue;
        id = slot->label;
        if (slot->pair & chainBit) break;  // the chain of shorter labels is walked below
        // The usual hit: a label with no shorter label at its end.
        const std::uint32_t pair = slot->pair;
        const auto inside = std::upper_bound(fired_.begin(), fired_.end(), ls[k],
                                             [](std::size_t at, const auto& f) { return at < f.first; });
        if (inside != fired_.end() && inside->second <= pair) return;  // its stretch changed first
        while (!fired_.empty() && fired_.back().second >= pair) fired_.pop_back();
        fired_.emplace_back(static_cast<std::uint32_t>(p), pair);
        pieceRuns_.push_back({static_cast<std::uint32_t>(p), pair});
        return;
      }
      for (std::uint32_t label = id; label != LabelSet::none;) {
        const LabelSet::Record& record = labels_.record(label);
        const std::size_t start = p - labels_.length(label);
        const std::uint32_t pair = record.pair;
        label = record.suffix;
        const auto inside = std::upper_bound(fired_.begin(), fired_.end(), start,
                                             [](std::size_t at, const auto& f) { return at < f.first; });
        if (inside != fired_.end() && inside->second <= pair) continue;  // its stretch changed first
        while (!fired_.empty() && fired_.back().second >= pair) fired_.pop_back();
        fired_.emplace_back(static_cast<std::uint32_t>(p), pair);
        pieceRuns_.push_back({static_cast<std::uint32_t>(p), pair});
        return;
      }
    };
    bool few = true;
    for (std::size_t i = from; i < to; ++i) {
      const unsigned char byte = bytes[i];
      if (byte == 'L') {
        if (count == fewLs) {
          few = false;
          break;
        }
        ls[count++] = static_cast<std::uint32_t>(i);
      } else if (!wordChars[byte]) {
        decide(i);
      }
    }
    if (few) {
      if (to == text.size() || !wordChars[bytes[to]]) decide(to);
      return true;
    }
    pieceRuns_.clear();
  }
  pieceLine_.assign(text, from, std::min(to + 1, text.size()) - from);
  rewriteFrom(pieceLine_, 0);
  return false;
}

void RenameTable::rewriteFrom(std::string& line, std::size_t firstL) {
  if (labels_.size() == 0) return;
  if (line.size() >= 0xffffffffu) throw std::bad_alloc();  // places in a line are 32-bit
  if (completable_) {
    rewriteCompleting(line, firstL);
  } else {
    rewriteOnce(line, firstL);
  }
}

void RenameTable::rewriteOnce(std::string& line, std::size_t firstL) {
  // fired_: the boundaries that got a run, with ever later pairs from left
  // to right (a boundary is left out when one after it has an earlier or
  // the same pair, as every stretch that holds it holds that one too).  The
  // first pair of the boundaries in a stretch is that of the first boundary
  // in it.  A run is final once decided, so the new line is written as the
  // sweep goes.
  fired_.clear();
  // The first run is held back: on the usual line it is the only one, and
  // goes in by one insertion.  From the second on, the line is copied.
  std::size_t firstAt = 0;  // no boundary is at 0
  std::uint32_t firstPair = 0;
  std::size_t copied = 0;  // line[copied ..] is not yet in rewritten_
  Suffix suffix;
  scanLine(line, firstL, [&](std::size_t p, std::uint32_t id) {
    for (std::uint32_t label = id; label != LabelSet::none;) {
      const LabelSet::Record& record = labels_.record(label);
      const std::size_t from = p - labels_.length(label);
      const std::uint32_t pair = record.pair;
      label = record.suffix;
      const auto inside = std::upper_bound(fired_.begin(), fired_.end(), from,
                                           [](std::size_t at, const auto& f) { return at < f.first; });
      if (inside != fired_.end() && inside->second <= pair) continue;  // its stretch changed first
      while (!fired_.empty() && fired_.back().second >= pair) fired_.pop_back();
      fired_.emplace_back(static_cast<std::uint32_t>(p), pair);
      if (firstAt == 0) {
        firstAt = p;
        firstPair = pair;
        return;
      }
      if (copied == 0) {
        rewritten_.assign(line, 0, firstAt);
        rewritten_ += suffix.make(first_ + firstPair);
        copied = firstAt;
      }
      rewritten_.append(line, copied, p - copied);
      rewritten_ += suffix.make(first_ + pair);
      copied = p;
      return;
    }
  });
  if (firstAt == 0) return;
  if (copied == 0) {
    line.insert(firstAt, suffix.make(first_ + firstPair));
    return;
  }
  rewritten_.append(line, copied);
  line.swap(rewritten_);
}

void RenameTable::rewriteCompleting(std::string& line, std::size_t firstL) {
  const std::size_t size = line.size();
  runs_.clear();
  stackNext_.clear();
  events_.clear();
  piles_.clear();
  auto schedule = [&](const Event& event) {
    events_.push_back(event);
    std::push_heap(events_.begin(), events_.end(), std::greater<>());
  };

  scanLine(line, firstL, [&](std::size_t p, std::uint32_t id) {
    for (std::uint32_t label = id; label != LabelSet::none; label = labels_.record(label).suffix)
      schedule({labels_.record(label).pair, static_cast<std::uint32_t>(p),
                static_cast<std::uint32_t>(p - labels_.length(label)), 0});
  });

  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  std::vector<std::uint32_t>& startsAt = window_.startsAt;  // where each candidate start lands in local_
  std::vector<std::uint32_t>& origin = window_.startOrigin;
  std::vector<std::uint32_t>& endsAt = window_.endsAt;  // where each candidate end lands in local_
  std::vector<std::uint32_t>& endOrigin = window_.endOrigin;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& segments = window_.segments;
  Suffix suffix;

  std::uint32_t written = 0;
  while (!events_.empty()) {
    std::pop_heap(events_.begin(), events_.end(), std::greater<>());
    const Event event = events_.back();
    events_.pop_back();
    bool unchanged = true;
    for (auto pile = piles_.upper_bound(event.from); pile != piles_.end() && pile->first <= event.at && unchanged;
         ++pile)
      unchanged = pile->second.lastWritten <= event.seen;
    if (!unchanged) continue;

    // Replace: a run at the top of the boundary's pile.
    const std::uint32_t p = event.at;
    const auto run = static_cast<std::uint32_t>(runs_.size());
    runs_.push_back({p, event.pair});
    stackNext_.push_back(LabelSet::none);
    Pile& pile = piles_[p];
    if (pile.last == LabelSet::none) {
      pile.first = run;
    } else {
      stackNext_[pile.last] = run;
    }
    pile.last = run;
    pile.lastWritten = ++written;

    // The stretches that hold the new run, as the line reads now, each
    // within the longest label that a run can complete.
    const std::size_t reach = longestCompletable_;
    std::size_t left = p;
    while (left > firstL && p - left < reach && labelByte_[bytes[left - 1]]) --left;
    std::size_t right = p;
    while (right < size && right - p < reach && labelByte_[bytes[right]]) ++right;
    local_.clear();
    startsAt.clear();
    origin.clear();
    endsAt.clear();
    endOrigin.clear();
    segments.clear();
    // The original bytes go in by stretches between the piles; each
    // stretch's place is kept, to find where a boundary lands.
    // The candidates are the 'L's before p, or the lengths labels have,
    // whichever are fewer.
    const auto fits = std::lower_bound(lengths_.begin(), lengths_.end(), static_cast<std::uint32_t>(reach),
                                       std::greater<>());
    const bool byLength = static_cast<std::size_t>(lengths_.end() - fits) < p - left;
    auto copyOriginal = [&](std::size_t from, std::size_t to) {
      segments.emplace_back(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(local_.size()));
      for (std::size_t x = from; !byLength && x < std::min(to, std::size_t{p}); ++x) {
        const void* l = std::memchr(bytes + x, 'L', std::min(to, std::size_t{p}) - x);
        if (l == nullptr) break;
        x = static_cast<std::size_t>(static_cast<const unsigned char*>(l) - bytes);
        startsAt.push_back(static_cast<std::uint32_t>(local_.size() + (x - from)));
        origin.push_back(static_cast<std::uint32_t>(x));
      }
      local_.append(reinterpret_cast<const char*>(bytes) + from, to - from);
    };
    std::size_t copied = left;
    for (auto pile = piles_.upper_bound(static_cast<std::uint32_t>(left)); pile != piles_.end() && pile->first <= right;
         ++pile) {
      copyOriginal(copied, pile->first);
      copied = pile->first;
      for (std::uint32_t r = pile->second.first; r != LabelSet::none; r = stackNext_[r])
        local_ += suffix.make(first_ + runs_[r].pair);
    }
    copyOriginal(copied, right);
    // A stretch ends at a boundary from p on, at the top of its pile: where
    // the boundary's own byte lands.
    for (std::size_t x = p, segment = 0; x <= right; ++x) {
      if (x != size && wordChars[bytes[x]]) continue;
      while (segment + 1 < segments.size() && segments[segment + 1].first <= x) ++segment;
      endsAt.push_back(static_cast<std::uint32_t>(segments[segment].second + (x - segments[segment].first)));
      endOrigin.push_back(static_cast<std::uint32_t>(x));
    }
    LineHashes hashes(labels_.hash(), local_, window_.prefixHashes);
    auto tryStretch = [&](std::size_t from, std::size_t to, std::uint32_t fromOrigin, std::uint32_t toOrigin) {
      const std::uint32_t id = labels_.find(local_.data() + from, to - from, hashes.of(from, to));
      if (id == LabelSet::none) return;
      // Its first pair from this one on: this one itself when the run made
      // a further occurrence of the label just renamed.
      const auto begin = pairsOf_.begin() + pairStart_[id], end = pairsOf_.begin() + pairStart_[id + 1];
      const auto next = std::lower_bound(begin, end, event.pair);
      if (next != end) schedule({*next, toOrigin, fromOrigin, written});
    };
    if (byLength) {
      // Lengths longer than the window up to this end are passed over; the
      // shorter ones after them are all tried.
      for (std::size_t e = 0; e < endsAt.size(); ++e)
        for (auto length = std::lower_bound(fits, lengths_.end(), endsAt[e], std::greater<>()); length != lengths_.end();
             ++length) {
          const std::size_t from = endsAt[e] - *length;
          if (local_[from] != 'L') continue;  // runs hold no 'L': an 'L' is an original byte
          auto segment = std::upper_bound(segments.begin(), segments.end(), static_cast<std::uint32_t>(from),
                                          [](std::uint32_t at, const auto& piece) { return at < piece.second; });
          --segment;
          const std::size_t fromOrigin = segment->first + (from - segment->second);
          if (fromOrigin < p) tryStretch(from, endsAt[e], static_cast<std::uint32_t>(fromOrigin), endOrigin[e]);
        }
    } else {
      for (std::size_t s = 0; s < startsAt.size(); ++s)
        for (std::size_t e = 0; e < endsAt.size(); ++e) {
          const std::size_t length = endsAt[e] - startsAt[s];
          if (length > reach) break;
          if (hasLengthBit(length)) tryStretch(startsAt[s], endsAt[e], origin[s], endOrigin[e]);
        }
    }
  }
  // Runs of one pile stay in the order written.
  std::stable_sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.at < b.at; });
  if (!runs_.empty()) insertRuns(line);
}

void RenameTable::insertRuns(std::string& line) {
  Suffix suffix;
  // The line grows in place: from the back, each stretch moves up by the
  // runs still to come before it, and each run goes into its gap.
  suffixes_.clear();
  for (const Run& run : runs_) suffixes_ += suffix.make(first_ + run.pair);
  std::size_t source = line.size();
  std::size_t target = source + suffixes_.size();
  std::size_t made = suffixes_.size();
  line.resize(target);
  char* bytes = line.data();
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
    const std::size_t stretch = source - run->at;
    target -= stretch;
    std::memmove(bytes + target, bytes + run->at, stretch);
    source = run->at;
    const std::size_t length = suffix.make(first_ + run->pair).size();
    made -= length;
    target -= length;
    std::memcpy(bytes + target, suffixes_.data() + made, length);
  }
}

}  // namespace merge
