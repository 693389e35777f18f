// Every route of the renaming on one case, as RE2's tester runs every
// engine: the facade's own choice and each route forced in turn, each
// output checked against the plain rule's, and a difference named by the
// route forced and the routes its pieces took.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "merge/rename/rename.h"

namespace testing_support {

inline constexpr std::array<merge::Route, merge::routeCount> everyRoute = {
    merge::Route::chosen, merge::Route::shortLabel, merge::Route::oneL,      merge::Route::oneBoundary,
    merge::Route::fewL,   merge::Route::manyL,      merge::Route::completing};

const char* routeName(merge::Route route);

// The pieces each route decided while a route was forced, as
// Renamer::forcedPieces counts them.
using RoutePieces = std::array<std::uint64_t, merge::routeCount>;

// "oneL 2, completing 1": the routes that decided pieces between two counts.
std::string piecesTaken(const RoutePieces& before, const RoutePieces& after);

// Which forced routes decided pieces themselves, over every case checked:
// a route forced where it never applies checks nothing.  The readied
// lines a short piece decided are counted apart (readied), and so are
// those a longer piece of one 'L' did (readiedLong), which only cases with
// such labels reach.
class RouteReach {
 public:
  void add(merge::Route forced, const RoutePieces& before, const RoutePieces& after);
  // The forced routes that never decided a piece, by name ("" when each did).
  std::string unreached() const;
  std::uint64_t pieces(merge::Route route) const { return own_[static_cast<std::size_t>(route)]; }
  void addReadied(std::uint64_t lines) { readied_ += lines; }
  std::uint64_t readied() const { return readied_; }
  void addReadiedLong(std::uint64_t lines) { readiedLong_ += lines; }
  std::uint64_t readiedLong() const { return readiedLong_; }

 private:
  RoutePieces own_{};
  std::uint64_t readied_ = 0, readiedLong_ = 0;
};

// What ready() found of a line: the piece rewrite decides from it, if any.
enum class Readied { generalWay, shortPiece, longPiece };

// `line` rewritten by the renamer as the second pass rewrites it (readied,
// then written), and then by rewrite on every route: for each whose text
// is not `expected`, a line naming it, the routes its pieces took and the
// text.  Empty when every route agrees.  The renamer is left on its own
// choice.
std::string lineOnEveryRoute(const std::string& line, merge::Renamer& table, const std::string& expected,
                             RouteReach* reach = nullptr);

// `line` (with or without its LF) readied and rewritten as the second pass
// does; `found`, if given, tells what ready found.
std::string rewrittenReadied(const std::string& line, merge::Renamer& table, Readied* found = nullptr);
// `lines` readied and rewritten as the second pass does a buffer's: all
// readied, then each rewritten, the look-ahead run before it.
std::vector<std::string> rewrittenAsABuffer(const std::vector<std::string>& lines, merge::Renamer& table);

}  // namespace testing_support
