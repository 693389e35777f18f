// Every route of the renaming on one case, as RE2's tester runs every
// engine: the facade's own choice and each route forced in turn, each
// output checked against the plain rule's, and a difference named by the
// route forced and the routes its pieces took.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "merge/rename/rename.h"

namespace testing_support {

inline constexpr std::array<merge::Route, merge::routeCount> everyRoute = {
    merge::Route::chosen, merge::Route::usual,      merge::Route::oneBoundary, merge::Route::fewL,
    merge::Route::manyL,  merge::Route::completing, merge::Route::loop};

const char* routeName(merge::Route route);

// The pieces each route decided while a route was forced, as
// RenameTable::forcedPieces counts them.
using RoutePieces = std::array<std::uint64_t, merge::routeCount>;

// "usual 2, completing 1": the routes that decided pieces between two counts.
std::string piecesTaken(const RoutePieces& before, const RoutePieces& after);

// Which forced routes decided pieces themselves, over every case checked:
// a route forced where it never applies checks nothing.
class RouteReach {
 public:
  void add(merge::Route forced, const RoutePieces& before, const RoutePieces& after);
  // The forced routes that never decided a piece, by name ("" when each did).
  std::string unreached() const;
  std::uint64_t pieces(merge::Route route) const { return own_[static_cast<std::size_t>(route)]; }

 private:
  RoutePieces own_{};
};

// `line` rewritten by `table` on every route: for each route whose text is
// not `expected`, a line naming it, the routes its pieces took and the
// text.  Empty when every route agrees.  The table is left on its own
// choice.
std::string lineOnEveryRoute(const std::string& line, merge::RenameTable& table, const std::string& expected,
                             RouteReach* reach = nullptr);

}  // namespace testing_support
