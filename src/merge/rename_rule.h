// The renaming rule, and the words the renaming's code uses for it.  No
// code here: the rooms that implement the rule cite its points.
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
//   run        what a new name adds to its label: 'R' and the decimal
//              digits of the pair's number (run_text.h).  Runs hold no 'L'.
//   boundary   a place in the original line before a non-word byte, or its
//              end: the only places a run can go (point 1).
//   pile       the runs at one boundary, in the order written.
//   stretch    (j, p): the original bytes from an 'L' at j up to boundary
//              p, with the piles of the boundaries in (j, p] among them.
//   piece      a longest stretch of the original line of bytes that labels
//              hold, from an 'L' on: no stretch that is a label crosses
//              its ends, so each piece is decided on its own.
//   suffix     (of a label) its longest proper suffix that is a label; the
//              suffixes of a label form its chain.
//   prefix     (of a label) its longest proper prefix that is a label and
//              is followed in it by a non-word byte.
//   holder     a label that holds the run of one of the source's numbers:
//              'R', the digits, then a non-word byte or the label's end
//              (what follows a run right after it is written).
//
// Worked line.  Labels L1, Loop, L2, L10 defined in that order, first 5:
// table order Loop (5), L10 (6), L2 (7), L1 (8).  The line "jnz L10" has
// one boundary with a label ending there, its end, where L10 ends and so
// does nothing shorter ("L1" is followed by '0'): "jnz L10R6".  The line
// "L1: jmp L1_x" has boundaries at ':', ' ', ' ', '_' and the end; L1 ends
// at ':' and at '_': "L1R8: jmp L1R8_x".
//
// Why one sweep is exact (the points the code cites).
//  1. Where runs go.  A replacement inserts one run right after an
//     accepted occurrence, before a non-word byte or at the end: at a
//     boundary.  The line at any moment is the original line with a pile
//     at some boundaries.
//  2. What an occurrence is.  It begins at an 'L', which runs never hold:
//     an original 'L' at j.  It is accepted only if it ends at the top of
//     the pile of a boundary p > j: its bytes are the stretch (j, p).  A
//     run written at boundary q changes exactly the stretches with
//     j < q <= p.
//  3. Order.  Pair k takes its occurrences leftmost first, so in the order
//     of their boundaries.  Pairs come longest first, so a stretch longer
//     than the current label is never accepted again: it only grows.
//  4. No completions.  While no stretch that holds a run is a label (true
//     when no run written is held by a label), occurrences are stretches of
//     original bytes; a boundary gets at most one run, that of the first
//     pair, in table order, among the labels X that end at p whose stretch
//     (p - |X|, p) holds no boundary that got a run of an earlier pair or
//     of the same one.  That depends only on the boundaries before p: one
//     sweep from left to right decides every boundary.  The labels that
//     end at p are one label and its chain; a shorter one's first pair
//     comes later.
//  5. Completions.  Otherwise the sweep becomes a queue of events: an event
//     is a stretch whose bytes are a label, at that label's first pair not
//     before the moment it was found, taken in (pair, boundary) order.  An
//     event whose stretch got a run since it was found is dropped.  A
//     stretch becomes a label only by taking in a run just written, and
//     then the label holds that run, at the place where the run lies.
//
// Cost and memory of a source of S bytes, its largest line of W bytes
// rewritten to W' bytes, and its labels (D definitions, N distinct, B bytes
// of labels): the second pass costs O(S) with one look-up per boundary on
// the common path, O(log) a boundary on the general path, and under
// completions O(log) per run plus the window of the labels that hold it.
// Memory is the line (at most W, never doubled past it; its new text of W'
// bytes is written as it is decided, never held), the label set (B + 28 N
// + 4 D bytes), the table (about 16 N + 4 D, and 16 per holder), the quick
// index (64 N, for N up to 2^15, and only without completions), and, when
// a piece needs them, the automaton (about 40 bytes per byte of the labels
// that hold a second 'L', except those of the 8 longest such lengths), the
// chains (12 N), and under completions 32 bytes a boundary and about 40 a
// run of the piece.  The second pass is linear on every shape the benchmark's
// families try, under completions too: there each boundary's chain of
// labels waits as one event at a time, and an event is checked in O(log).
// The work per label stays the same at any size, but its time does not:
// once a source's label set outgrows the caches (about half a million
// labels, as in the families `distinct`, `collide` and `random8`), each
// look-up waits on memory, and 4 x the labels cost up to 6.5 x the time
// there.
//
// Tested by: tests/rename_test.cpp (tables of lines, generated lines with
// three alphabets, many 'L's of many lengths, colliding hashes),
// tests/merge_generator_test.cpp (whole merges against the expected
// merge), tests/families_test.cpp (the hard families), fuzz/knit_fuzz.cpp.
#pragma once
