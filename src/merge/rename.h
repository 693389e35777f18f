// Giving every label of one source a new name unique across the run, and
// rewriting each line so that definitions and references use it.
//
// A new name is the label, 'R' and a decimal number.  Labels are renamed
// longest first (stable among equal lengths, the last definition first),
// each pair replacing every occurrence that is followed by a non-word byte
// or the end of the line.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_set.h"

namespace merge {

struct RenamePair {
  std::string oldName;
  std::string newName;
  bool operator==(const RenamePair&) const = default;
};

// The same labels, longest first; equal lengths keep their order.
std::vector<std::string> orderLabels(std::vector<std::string> labels);

// The renaming table of one source.  Its labels are recorded in `labels()`
// by the label pass; `number` then makes pair k of the table order rename
// its label to the label, 'R' and first + k.
class RenameTable {
 public:
  explicit RenameTable(std::uint64_t hashBase = LabelHash::randomBase()) : labels_(hashBase) {}
  RenameTable(RenameTable&&) = default;

  LabelSet& labels() { return labels_; }
  const LabelSet& labels() const { return labels_; }
  // Empties the table for the next source, keeping the blocks it holds.
  void clear() { labels_.clear(); }
  void number(std::int64_t first);

  std::size_t size() const { return labels_.definitions().size(); }
  std::string_view oldName(std::size_t k) const { return labels_.label(pairLabels()[k]); }
  std::string newName(std::size_t k) const;
  RenamePair pair(std::size_t k) const { return {std::string(oldName(k)), newName(k)}; }

  // rewriteLine's work, for a line whose first 'L' is at `firstL`.
  void rewriteFrom(std::string& line, std::size_t firstL);

  // Hands the rewritten `text` to emit(bytes) in pieces, in order.  The
  // text is split at the bytes that no label holds: no stretch spans one,
  // so each piece of label bytes is renamed on its own (see rename.cpp).
  template <typename Emit>
  void rewrite(std::string_view text, Emit&& emit);

 private:
  // What a new name adds to its label: "R" and the pair's number.
  struct Suffix {
    char bytes[24];
    std::string_view make(std::int64_t number);
  };

  // Calls atBoundary(p, id) at each boundary p of the line where a label
  // ends, with the longest such label.
  template <typename AtBoundary>
  void scanLine(std::string_view line, std::size_t firstL, AtBoundary&& atBoundary);
  void rewriteOnce(std::string& line, std::size_t firstL);
  void rewriteCompleting(std::string& line, std::size_t firstL);
  void insertRuns(std::string& line);
  // Decides the piece text[from .. to) that begins at an 'L'; `closed`
  // tells whether its end is a boundary.  Either its runs are left in
  // pieceRuns_ (true), or the piece and the byte after it, rewritten, in
  // pieceLine_ (false).
  bool renamePiece(std::string_view text, std::size_t from, std::size_t to);
  struct PieceRun {
    std::uint32_t at;    // the place in the text it goes before
    std::uint32_t pair;  // whose number it is
  };
  std::vector<PieceRun> pieceRuns_;
  // The common path's index: each label in one 32-byte slot with its
  // first 16 bytes, its length and its first pair, so that a look-up that
  // hits reads one slot and, for a label of at most 16 bytes, nothing else.
  struct QuickSlot {
    std::uint64_t head[2];  // the first 16 bytes, zero past the label's end
    std::uint32_t tag;      // the placed key's low half
    std::uint32_t length;   // 0 for a free slot
    std::uint32_t pair;     // the label's first pair, and chainBit if a shorter label ends it
    std::uint32_t label;
  };
  static_assert(sizeof(QuickSlot) == 32);
  static constexpr std::uint32_t chainBit = 0x80000000u;  // pairs are below 2^30
  std::vector<QuickSlot> quick_;
  void buildQuick();
  const QuickSlot* findQuick(const unsigned char* text, std::size_t size, std::size_t from, std::size_t to,
                             std::uint64_t key) const;
  std::string pieceLine_;

  LabelSet labels_;
  std::int64_t first_ = 0;
  std::uint32_t lengthClass(std::uint32_t id) const;  // its place in lengths_
  // Calls visit(k, id) for each definition: k its pair, id its label.
  template <typename ClassOf, typename Visit>
  void eachPair(ClassOf&& classOf, Visit&& visit) const;
  // The label of each pair, in table order: made when first asked for,
  // since the merge itself never needs it.
  const std::vector<std::uint32_t>& pairLabels() const;
  mutable std::vector<std::uint32_t> pairLabel_;
  // Each label's longest proper prefix that is a label followed in it by a
  // non-word byte, or none; empty when no label has such a byte.
  std::vector<std::uint32_t> prefix_;
  bool beginsWith(std::uint32_t label, std::uint32_t prefix) const;
  std::vector<std::uint64_t> hasLength_;      // bit n: some label has n bytes
  std::vector<std::uint32_t> lengths_;        // the lengths labels have, longest first
  bool labelByte_[256] = {};                  // some label holds this byte
  // What each byte is to the sweep: where a label may begin, end, or not
  // reach across.
  static constexpr unsigned char startByte = 1, endByte = 2, cutByte = 4;
  unsigned char byteKind_[256] = {};
  // Labels that hold 'R' and a digit can be completed by a new name; then
  // the line is rewritten by the general method.
  bool completable_ = false;
  std::size_t longestCompletable_ = 0;
  std::vector<std::uint32_t> pairStart_;      // pairs of label id: pairsOf_[pairStart_[id] ..]
  std::vector<std::uint32_t> pairsOf_;
  std::uint64_t hasLengthBit(std::size_t n) const { return (hasLength_[n >> 6] >> (n & 63)) & 1; }

  // Work space, kept to spare allocations per line.
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint64_t> prefixHashes_;  // LineHashes' kept prefixes
  struct Run {
    std::uint32_t at;    // the place in the line it goes before
    std::uint32_t pair;  // whose number it is
  };
  std::vector<Run> runs_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fired_;  // (place, pair), pairs rising
  // A stretch whose bytes are a label, waiting for the turn of `pair`.
  struct Event {
    std::uint32_t pair;
    std::uint32_t at;    // the boundary it ends at
    std::uint32_t from;  // where it begins
    std::uint32_t seen;  // runs written before it was found
    bool operator>(const Event& other) const { return pair != other.pair ? pair > other.pair : at > other.at; }
  };
  std::vector<Event> events_;
  // The boundaries that got runs: their piles, first and last run (runs
  // linked by stackNext_), and when the last was written.
  struct Pile {
    std::uint32_t first = LabelSet::none;
    std::uint32_t last = LabelSet::none;
    std::uint32_t lastWritten = 0;
  };
  std::map<std::uint32_t, Pile> piles_;
  std::vector<std::uint32_t> stackNext_;
  // The stretch around a new run as the line reads now (local_), and where
  // its candidate starts and ends lie in it and in the line.
  struct Window {
    std::vector<std::uint32_t> startsAt, startOrigin;
    std::vector<std::uint32_t> endsAt, endOrigin;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;  // (place in the line, place in local_)
    std::vector<std::uint64_t> prefixHashes;
  };
  Window window_;
  std::string local_;
  std::string suffixes_;
  std::string rewritten_;
};

// A table built from labels in table order, as orderLabels gives them.
RenameTable numberLabels(const std::vector<std::string>& ordered, std::int64_t first,
                         std::uint64_t hashBase = LabelHash::randomBase());

// Applies every pair of the table in table order, each to the result of the
// one before.  No 'L' of the line comes before index `firstL`, npos when it
// has none (as textio::readLineFinding tells), so the search for labels can
// start there.
inline void rewriteLine(std::string& line, RenameTable& table, std::size_t firstL = 0) {
  // Most lines hold no 'L': they are told apart here, without a call.
  if (firstL >= line.size()) return;
  std::string out;
  table.rewrite(line, [&](std::string_view bytes) { out += bytes; });
  line.swap(out);
}

template <typename Emit>
void RenameTable::rewrite(std::string_view text, Emit&& emit) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t done = 0;  // text[done ..] is not yet emitted
  if (labels_.size() == 0) {
    emit(text);
    return;
  }
  Suffix suffix;
  for (std::size_t at = 0;;) {
    const void* l = std::memchr(bytes + at, 'L', size - at);
    if (l == nullptr) break;
    const auto from = static_cast<std::size_t>(static_cast<const char*>(l) - bytes);
    std::size_t to = from + 1;
    while (to < size && labelByte_[static_cast<unsigned char>(bytes[to])]) ++to;
    if (renamePiece(text, from, to)) {
      for (const PieceRun& run : pieceRuns_) {
        emit(text.substr(done, run.at - done));
        emit(suffix.make(first_ + run.pair));
        done = run.at;
      }
      at = to;
    } else {
      emit(text.substr(done, from - done));
      emit(std::string_view(pieceLine_));
      at = done = std::min(to + 1, size);
    }
    if (at >= size) break;
  }
  emit(text.substr(done));
}

inline std::string_view RenameTable::Suffix::make(std::int64_t number) {
  // Two digits at a time, from a table, as this runs for every renamed
  // occurrence.  Numbers are never negative: the counter starts at 0 and
  // only grows.
  static constexpr auto pairs = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
      digits[2 * i] = static_cast<char>('0' + i / 10);
      digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
  }();
  char* start = bytes + sizeof bytes;
  auto value = static_cast<std::uint64_t>(number);
  while (value >= 100) {
    const std::size_t two = 2 * (value % 100);
    value /= 100;
    start -= 2;
    start[0] = pairs[two];
    start[1] = pairs[two + 1];
  }
  if (value >= 10) {
    start -= 2;
    start[0] = pairs[2 * value];
    start[1] = pairs[2 * value + 1];
  } else {
    *--start = static_cast<char>('0' + value);
  }
  *--start = 'R';
  return {start, static_cast<std::size_t>(bytes + sizeof bytes - start)};
}

}  // namespace merge
