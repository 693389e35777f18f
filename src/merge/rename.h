// The renaming of one source's lines: the facade that owns the source's
// label set and table and chooses, for each piece of a line, the path that
// decides it.  The rule and its words: rename_rule.h.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "merge/common_path.h"
#include "merge/completion_path.h"
#include "merge/fired_runs.h"
#include "merge/general_path.h"
#include "merge/label_hash.h"
#include "merge/label_scan.h"
#include "merge/label_set.h"
#include "merge/quick_index.h"
#include "merge/run_text.h"
#include "merge/source_table.h"
#include "textio/find_byte.h"

// For the small helpers of the usual line's path, which the compiler
// would otherwise call rather than inline where they are used twice.
#if defined(__GNUC__)
#define KNIT_ALWAYS_INLINE __attribute__((always_inline))
#else
#define KNIT_ALWAYS_INLINE
#endif

namespace merge {

class RenameTable {
 public:
  explicit RenameTable(std::uint64_t hashBase = LabelHash::randomBase()) : labels_(hashBase) {}
  RenameTable(RenameTable&&) = default;

  // The label pass records the source's definitions here.
  LabelSet& labels() { return labels_; }
  const LabelSet& labels() const { return labels_; }
  // Empties the table for the next source, keeping the blocks it holds.
  void clear() { labels_.clear(); }
  // Numbers the labels from `first` (pair k gets first + k) and readies the
  // paths for the second pass.
  void number(std::int64_t first);
  const SourceTable& table() const { return table_; }

  // Hands the rewritten `text` (a line, with or without its LF) to
  // emit(bytes) in pieces, in order.  No 'L' of the text comes before
  // `firstL`.
  template <typename Emit>
  void rewrite(std::string_view text, Emit&& emit, std::size_t firstL = 0);

 private:
  // Decides the piece text[from .. to) of label bytes that begins at an
  // 'L' and holds `ls` 'L's, handing its runs to `sink`.
  void decidePiece(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, RunSink& sink);
  // Decides the piece text[from .. to) that begins at its one 'L', handing
  // each run to run(boundary, pair).  `inner` tells whether the piece holds
  // a non-word byte: without one, its end is its only boundary.
  // decidePiece, writing the bytes from `done` on up to its last run and
  // the runs through emit; returns the new `done`.
  template <typename Emit>
  std::size_t decideWriting(std::string_view text, std::size_t from, std::size_t to, std::size_t done, Emit& emit);
  template <typename Run>
  void decideSingle(std::string_view text, std::size_t from, std::size_t to, bool inner, Run&& run);

  // Decides the piece text[from .. to) whose end is its only boundary, in
  // a source where no new name completes a label, handing its run, if
  // any, to run(boundary, pair).
  template <typename Run>
  void decideEnd(std::string_view text, std::size_t from, std::size_t to, Run&& run);

  // The label that is text[start .. p), or none, and its first pair, with
  // no pair shut out and nothing known of its bytes; `hashes` are those of
  // the piece that begins at `from`.
  KNIT_ALWAYS_INLINE std::uint32_t findWhole(const unsigned char* bytes, std::size_t size, std::size_t from,
                                             std::size_t start, std::size_t p, LineHashes& hashes,
                                             std::uint32_t& pair) const {
    // A short stretch is keyed in the whole text, where a word load fits.
    const std::uint64_t key =
        p - start <= 32 ? labels_.hash().key(bytes, size, start, p) : hashes.of(start - from, p - from);
    return quick_.findBelow(labels_, table_, bytes, size, start, p, key, LabelSet::none,
                            [](std::uint32_t) { return false; }, 0, pair);
  }

  // Whether text[0 .. count) is the label of the next definition line not
  // yet met, and if so its first pair.  The label pass recorded the
  // definitions in file order, and the second pass meets their lines in the
  // same order, so that a definition line's label is known without a
  // look-up.  Only a hint: a line that holds another label does not match
  // and is looked up as any other, and the bytes are always compared.
  bool definesNext(const char* text, std::size_t count, std::uint32_t& pair) {
    const std::vector<std::uint32_t>& definitions = labels_.definitions();
    if (nextDefinition_ >= definitions.size()) return false;
    const std::uint32_t id = definitions[nextDefinition_];
    if (labels_.length(id) != count || !sameBytes(labels_.label(id).data(), text, count)) return false;
    ++nextDefinition_;
    pair = table_.firstPair(id);
    return true;
  }

  std::vector<std::uint64_t> prefixHashes_;  // decideSingle's and decideEnd's work space
  std::size_t nextDefinition_ = 0;           // definesNext's place in the definitions

  LabelSet labels_;
  SourceTable table_;
  QuickIndex quick_;
  CommonPath common_;
  GeneralPath general_;
  CompletionPath completion_;
  std::vector<PieceRun> runs_;  // the sink's work space
};

template <typename Run>
void RenameTable::decideSingle(std::string_view text, std::size_t from, std::size_t to, bool inner, Run&& run) {
  // Point 4 with one 'L': every stretch begins at `from`, and a longer
  // label's pairs all come before a shorter one's, so no run inside a
  // stretch shuts it out: each boundary whose stretch is a label gets that
  // label's run.  Nor does point 5 apply, even where labels hold runs: a
  // stretch that holds the run of label X begins at `from` too, so it is
  // longer than X, and every pair of a label it could be came before X's.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  LineHashes hashes(labels_.hash(), text.substr(from, to - from), prefixHashes_);
  // The label last found: a longer one that begins with it is compared
  // only past it, so that labels that extend one another cost their own
  // bytes and not their prefixes' again.
  std::uint32_t known = LabelSet::none;
  // The label that is text[from .. p), or none, and its first pair.
  auto find = [&](std::size_t p, std::uint32_t& pair) {
    // A short stretch is keyed in the whole text, where a word load fits.
    const std::uint64_t key = p - from <= 32 ? labels_.hash().key(bytes, size, from, p) : hashes.of(0, p - from);
    const std::size_t knownLength = known == LabelSet::none ? 0 : labels_.length(known);
    auto knows = [&](std::uint32_t id) { return table_.beginsWith(id, known); };
    // No pair is shut out (point 4, above).
    return quick_.findBelow(labels_, table_, bytes, size, from, p, key, LabelSet::none, knows, knownLength, pair);
  };
  const bool endIsBoundary = to == size || !wordChars[bytes[to]];
  if (!inner) {
    // The usual piece: its end is its only boundary, and no label is known
    // before it.
    if (!endIsBoundary || !table_.hasLength(to - from)) return;
    std::uint32_t pair = 0;
    if (findWhole(bytes, size, from, from, to, hashes, pair) != LabelSet::none) run(to, pair);
    return;
  }
  auto decideAt = [&](std::size_t p) {
    std::uint32_t pair = 0;
    if (!table_.hasLength(p - from)) return;
    const std::uint32_t label = find(p, pair);
    if (label == LabelSet::none) return;
    // Point 2: an occurrence ends at a boundary.
    assert(p == size || !wordChars[bytes[p]]);
    known = label;
    run(p, pair);
  };
  for (std::size_t p = from + 1; p < to; ++p)
    if (!wordChars[bytes[p]]) decideAt(p);
  if (endIsBoundary) decideAt(to);
}

template <typename Run>
void RenameTable::decideEnd(std::string_view text, std::size_t from, std::size_t to, Run&& run) {
  // Point 4 with one boundary: every stretch that ends there begins at one
  // of the piece's 'L's, and the longest that is a label takes it, as a
  // longer label's pairs all come before a shorter one's and no run lies
  // inside the piece.  Once it is renamed, no shorter stretch ends at a
  // boundary there, and no label holds a run that could complete it.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (to != size && wordChars[bytes[to]]) return;
  LineHashes hashes(labels_.hash(), text.substr(from, to - from), prefixHashes_);
  for (std::size_t start = from; start < to; ++start) {
    if (bytes[start] != 'L' || !table_.hasLength(to - start)) continue;
    std::uint32_t pair = 0;
    if (findWhole(bytes, size, from, start, to, hashes, pair) != LabelSet::none) {
      // Point 2: an occurrence begins at an 'L' and ends at a boundary.
      assert(bytes[start] == 'L');
      run(to, pair);
      return;
    }
  }
}

template <typename Emit>
std::size_t RenameTable::decideWriting(std::string_view text, std::size_t from, std::size_t to, std::size_t done,
                                       Emit& emit) {
  // The sink hands its runs on in batches, each written with the bytes
  // before it; all of them are out when the piece is decided.
  struct Out {
    std::string_view text;
    Emit& emit;
    const SourceTable& table;
    std::size_t done;  // text[done ..] is not yet emitted
    RunText run;
  } out{text, emit, table_, done, {}};
  RunSink sink(&out, [](void* context, const std::vector<PieceRun>& runs) {
    Out& o = *static_cast<Out*>(context);
    for (const PieceRun& piece : runs) {
      o.emit(o.text.substr(o.done, piece.at - o.done));
      o.emit(o.run.of(o.table.numberOf(piece.pair)));
      o.done = piece.at;
    }
  }, runs_);
  const auto* bytes = text.data();
  decidePiece(text, from, to, 1 + static_cast<std::size_t>(std::count(bytes + from + 1, bytes + to, 'L')), sink);
  sink.flush();
  return out.done;
}

template <typename Emit>
void RenameTable::rewrite(std::string_view text, Emit&& emit, std::size_t firstL) {
  if (labels_.size() == 0) {
    emit(text);
    return;
  }
  // The text goes out as the runs are decided: the bytes up to each run,
  // then the run.
  std::size_t done = 0;  // text[done ..] is not yet emitted
  RunText run;
  auto writeRun = [&](std::size_t p, std::uint32_t pair) KNIT_ALWAYS_INLINE {
    emit(std::string_view(text.data() + done, p - done));
    emit(run.of(table_.numberOf(pair)));
    done = p;
  };
  // Point 1: a stretch that is a label holds only bytes that labels hold,
  // and the runs in it; so no stretch spans a byte that no label holds,
  // and the text falls into pieces of label bytes, each decided on its
  // own.  Only a piece that holds an 'L' can hold a label.
  const char* bytes = text.data();
  const std::size_t size = text.size();
  const std::uint8_t* byteClass = table_.byteClasses();
  constexpr std::uint8_t inLabels = SourceTable::classWordInLabels | SourceTable::classOtherInLabels;
  for (std::size_t at = firstL; at < size;) {
    // A short rest, as after the usual line's one label, is searched
    // byte by byte.
    std::size_t from = at;
    if (size - at < 16) {
      while (from < size && bytes[from] != 'L') ++from;
      if (from == size) break;
    } else {
      const auto* start = reinterpret_cast<const unsigned char*>(bytes);
      const unsigned char* l = textio::findByte(start + at, start + size, 'L');
      if (l == nullptr) break;
      from = static_cast<std::size_t>(l - start);
    }
    // One pass over the piece finds its end and tells whether it holds
    // another 'L' or a non-word byte, a boundary inside it.
    std::size_t to = from + 1;
    std::uint8_t seen = 0;
    for (; to < size; ++to) {
      const std::uint8_t c = byteClass[static_cast<unsigned char>(bytes[to])];
      if ((c & inLabels) == 0) break;
      seen |= c;
    }
    const bool inner = (seen & SourceTable::classOtherInLabels) != 0;
    // A piece whose end is its only boundary takes the run of the longest
    // label that ends there (decideSingle, decideEnd), which is the whole
    // piece where it is a label: so where the piece that begins a line is
    // the label that line defines, no look-up is needed.
    std::uint32_t definedPair = 0;
    const bool defines = from == 0 && definesNext(bytes, to, definedPair);
    const bool several = (seen & SourceTable::classL) != 0;
    if (defines && !inner && (!several || !table_.completable())) {
      if (to == size || !wordChars[static_cast<unsigned char>(bytes[to])]) writeRun(to, definedPair);
    } else if (!several) {
      // The usual piece, decided here and written at once, in any source.
      decideSingle(text, from, to, inner, writeRun);
    } else if (!inner && !table_.completable()) {
      // Several 'L's but one boundary, where no new name completes a label.
      decideEnd(text, from, to, writeRun);
    } else {
      done = decideWriting(text, from, to, done, emit);
    }
    at = to;
  }
  // Most lines end with their label, and their rest is empty.
  if (done < size) emit(std::string_view(text.data() + done, size - done));
}

}  // namespace merge
