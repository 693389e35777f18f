// The renaming rule, the words the renaming's code uses for it, and the
// three things of the rule that code needs as it is: which bytes are word
// bytes, what a mark looks like, and the table order.  The rooms that
// implement the rule cite its points.
//
// The rule.  Each label a source defines gets a new name: the label, 'R'
// and a number.  The labels are put in table order (longest first; among
// equal lengths the last definition first), one pair per definition, and
// pair k is numbered first + k, `first` running on from source to source.
// Each line is rewritten by applying the pairs in table order, each to the
// result of the one before; a pair replaces, again and again, the first
// occurrence of its label that is followed by a non-word byte or the end
// of the line (nothing is asked of the byte before), the search begun anew
// at the line's start after each replacement.
//
// Words.
//   label      the bytes of a definition line before its colon; begins
//              with 'L'.
//   pair       one entry of the table order, for one definition: its index
//              k, and the label it renames.  A label's first pair is the
//              earliest of its pairs: the only one that ever replaces.
//   mark        what a new name adds to its label: 'R' and the decimal
//              digits of the pair's number (MarkText).  Marks hold no 'L'.
//   boundary   a place in the original line before a non-word byte, or its
//              end: the only places a mark can go (point 1).
//   pile       the marks at one boundary, in the order written.
//   stretch    (j, p): the original bytes from an 'L' at j up to boundary
//              p, with the piles of the boundaries in (j, p] among them.
//   piece      a longest stretch of the original line of bytes that labels
//              hold, from an 'L' on: no stretch that is a label crosses
//              its ends, so each piece is decided on its own, by one of
//              the routes (rename.h).
//   suffix     (of a label) its longest proper suffix that is a label; the
//              suffixes of a label form its chain.
//   prefix     (of a label) its longest proper prefix that is a label and
//              is followed in it by a non-word byte.
//   holder     a label that holds the mark of one of the source's numbers:
//              'R', the digits, then a non-word byte or the label's end
//              (what follows a mark right after it is written).
//
// Worked line.  Labels L1, Loop, L2, L10 defined in that order, first 5:
// table order Loop (5), L10 (6), L2 (7), L1 (8).  The line "jnz L10" has
// one boundary with a label ending there, its end, where L10 ends and so
// does nothing shorter ("L1" is followed by '0'): "jnz L10R6".  The line
// "L1: jmp L1_x" has boundaries at ':', ' ', ' ', '_' and the end; L1 ends
// at ':' and at '_': "L1R8: jmp L1R8_x".
//
// Why one sweep is exact (the points the code cites).
//  1. Where marks go.  A replacement inserts one mark right after an
//     accepted occurrence, before a non-word byte or at the end: at a
//     boundary.  The line at any moment is the original line with a pile
//     at some boundaries.
//  2. What an occurrence is.  It begins at an 'L', which marks never hold:
//     an original 'L' at j.  It is accepted only if it ends at the top of
//     the pile of a boundary p > j: its bytes are the stretch (j, p).  A
//     mark written at boundary q changes exactly the stretches with
//     j < q <= p.
//  3. Order.  Pair k takes its occurrences leftmost first, so in the order
//     of their boundaries.  Pairs come longest first, so a stretch longer
//     than the current label is never accepted again: it only grows.
//  4. No completions.  While no stretch that holds a mark is a label (true
//     when no mark written is held by a label), occurrences are stretches of
//     original bytes; a boundary gets at most one mark, that of the first
//     pair, in table order, among the labels X that end at p whose stretch
//     (p - |X|, p) holds no boundary that got a mark of an earlier pair or
//     of the same one.  That depends only on the boundaries before p: one
//     sweep from left to right decides every boundary.  The labels that
//     end at p are one label and its chain; a shorter one's first pair
//     comes later.
//  5. Completions.  Otherwise the sweep becomes a queue of events: an event
//     is a stretch whose bytes are a label, at that label's first pair not
//     before the moment it was found, taken in (pair, boundary) order.  An
//     event whose stretch got a mark since it was found is dropped.  A
//     stretch becomes a label only by taking in a mark just written, and
//     then the label holds that mark, at the place where the mark lies.
//
// Cost, route by route, for a source of S bytes (a piece of P bytes with
// b boundaries, r marks written in it):
//   short label                O(P), P at most 12: one slot's bytes
//                              compared (short_labels.h).
//   one-'L' piece              O(P): one look-up a boundary, each paid by
//                              a hash of the stretch (prefix hashes make a
//                              long one O(1)) and one comparison, which a
//                              mark pays for (the label found before is
//                              skipped by the prefix links).
//   many-'L' piece             O(P + b log r) and the comparisons: the
//                              automaton's walk is amortised O(1) a byte,
//                              at most 10 look-ups a boundary, and each
//                              jump down a chain passes a mark
//                              (FiredMarks) in O(log) steps.  A look-up
//                              at one of the longest lengths that hits
//                              compares the label's bytes: where such
//                              labels of k bytes end at most boundaries,
//                              O(b k) bytes.  A line L.L.L... under the
//                              chain L, L.L, ... of S/4 bytes has k near
//                              the square root of S: O(S^1.5), which the
//                              family of such chains shows but for a small
//                              share of the time.  The automaton is
//                              made once a source, in O(B log N) for N
//                              labels of B bytes.
//   completing piece           the first scan as the many-'L' piece; each
//                              event O(1) to queue and O(log b) to check,
//                              a boundary holding one event of its chain
//                              at a time (point 5); and for each mark, its
//                              holders, each no longer than the label
//                              renamed (point 3) and checked only past the
//                              mark (points 2 and 5).  Linear on every
//                              family but for the comparisons above; not
//                              proven in general: how many
//                              holders a mark has, how far they reach, and
//                              how often a boundary's chain is shut out
//                              (routes/completing_piece.h).
// Memory is the line (at most W, never doubled past it; its new text is
// written as it is decided, never held), the label set (B + 16 N + 4 D
// bytes), the index (about 16 N + 4 D, and 16 per holder), the short
// labels' slots (64 bytes for every three short labels), and, when a
// piece needs them, the automaton (routes/label_automaton.h: 13 bytes a
// node, at most a node a label byte), the chains (12 N), and under
// completions 32 bytes a boundary, a bit a byte and about 60 a mark of the
// piece.  The work per label stays the same at any size, but its time
// does not: once a source's slots outgrow the caches, each look-up waits
// on memory, which the second pass overlaps only as far as a buffer's
// look-ups are asked for at once.
//
// Tested by: tests/unit/rename_test.cpp (tables of lines, generated lines with
// three alphabets, many 'L's of many lengths, colliding hashes, every
// route on every case), tests/program/merge_generator_test.cpp (whole merges
// against the expected merge), tests/program/families_test.cpp (the hard
// families), fuzz/knit_fuzz.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace merge {

// Word bytes: 'A'..'Z', 'a'..'z' and '0'..'9'.  '_', '.', '$' and every
// byte of 128 or more are not.  Case is folded by clearing bit 5.
constexpr bool isWordChar(unsigned char byte) {
  const unsigned char folded = byte & ~0x20u;
  return (folded >= 'A' && folded <= 'Z') || (byte >= '0' && byte <= '9');
}

// isWordChar as a table, for loops that test every byte.
inline constexpr auto wordChars = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = isWordChar(static_cast<unsigned char>(byte));
  return table;
}();

// A boundary of `text` (point 1): a place before a non-word byte, or the end.
constexpr bool isBoundary(std::string_view text, std::size_t p) {
  return p == text.size() || !wordChars[static_cast<unsigned char>(text[p])];
}

// Table order: whether the pair of a label of `length` bytes from the
// definition with index `definition` (in file order) comes before the pair
// of one of `otherLength` bytes from definition `otherDefinition`.
// Longest first; among equal lengths the last definition first.
constexpr bool comesFirst(std::size_t length, std::size_t definition, std::size_t otherLength,
                          std::size_t otherDefinition) {
  return length != otherLength ? length > otherLength : definition > otherDefinition;
}

// The mark of a number: 'R' and its decimal digits, without leading zeros.
class MarkText {
 public:
  // The most bytes a mark takes: 'R' and the 19 digits of the largest
  // number a 64-bit counter holds.
  static constexpr std::size_t longest = 20;

  // The size of the mark of `number`.
  static std::size_t sizeOf(std::uint64_t number) {
    // floor(log10) from the bit width (1233 / 4096 just above log10 2),
    // one too high below the next power of ten.
    static constexpr auto tens = [] {
      std::array<std::uint64_t, 20> powers{};
      std::uint64_t power = 1;
      for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
      }
      return powers;
    }();
    // number | 1 has as many digits as number (10^k - 1 is odd) and is
    // never 0.
    const std::uint64_t odd = number | 1;
    const auto guess = static_cast<std::size_t>(std::bit_width(odd) * 1233) >> 12;
    return 2 + guess - (odd < tens[guess] ? 1 : 0);
  }

  // Puts the mark of `number` at `at` (room for sizeOf(number) bytes) and
  // returns the place past it: the digits from the last, two at a time
  // from a table.  (A short label's mark comes ready from its slot.)
  static char* put(char* at, std::uint64_t number) {
    static constexpr auto pairs = [] {
      std::array<char, 200> digits{};
      for (int i = 0; i < 100; ++i) {
        digits[2 * i] = static_cast<char>('0' + i / 10);
        digits[2 * i + 1] = static_cast<char>('0' + i % 10);
      }
      return digits;
    }();
    char* const end = at + sizeOf(number);
    char* digit = end;
    while (number >= 100) {
      const std::size_t two = 2 * (number % 100);
      number /= 100;
      digit -= 2;
      digit[0] = pairs[two];
      digit[1] = pairs[two + 1];
    }
    if (number >= 10) {
      digit -= 2;
      digit[0] = pairs[2 * number];
      digit[1] = pairs[2 * number + 1];
    } else {
      *--digit = static_cast<char>('0' + number);
    }
    assert(digit == at + 1);
    *at = 'R';
    return end;
  }

  // The mark of `number` (never negative: the counter starts at 0 and only
  // grows), valid until the next call.
  std::string_view of(std::int64_t number) {
    const char* end = put(bytes_, static_cast<std::uint64_t>(number));
    // Never more than longest; said again so that the compiler sees a copy
    // of the view stay inside bytes_.
    return {bytes_, std::min(static_cast<std::size_t>(end - bytes_), longest)};
  }

 private:
  char bytes_[longest];
};

// Whether `text` holds at `r` a mark as one is written: 'R', the digits of
// a number without a leading zero (or the one digit 0), and then a
// non-word byte or the end of `text`.  If so, `number` is that number and
// `end` the place after its digits.  Numbers of more than 18 digits are
// never written, and are not marks.
constexpr bool markAt(std::string_view text, std::size_t r, std::int64_t& number, std::size_t& end) {
  if (r >= text.size() || text[r] != 'R') return false;
  std::size_t e = r + 1;
  while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
  const std::size_t digits = e - r - 1;
  if (digits == 0 || digits > 18 || (digits > 1 && text[r + 1] == '0')) return false;
  if (!isBoundary(text, e)) return false;
  std::int64_t n = 0;
  for (std::size_t i = r + 1; i < e; ++i) n = 10 * n + (text[i] - '0');
  number = n;
  end = e;
  return true;
}

}  // namespace merge
