/*
 * Runs one line through the table once per route and describes the outputs that differ. The
 * table's piece counts keep running, so a snapshot is taken on each side of a rewrite and only the
 * difference is used. RouteReach sums those differences over many lines.
 */
#include "support/routes.h"

namespace testing_support {

const char* routeName(merge::Route route) {
  switch (route) {
    case merge::Route::chosen: return "chosen";
    case merge::Route::usual: return "usual";
    case merge::Route::oneBoundary: return "oneBoundary";
    case merge::Route::fewL: return "fewL";
    case merge::Route::manyL: return "manyL";
    case merge::Route::completing: return "completing";
    case merge::Route::loop: return "loop";
  }
  // Reached only by a value outside the cases above; without a default, compilers can warn when a
  // new route has no case.
  return "?";
}

std::string piecesTaken(const RoutePieces& before, const RoutePieces& after) {
  std::string text;
  for (merge::Route route : everyRoute) {
    const auto r = static_cast<std::size_t>(route);
    if (after[r] == before[r]) continue;
    text.append(text.empty() ? "" : ", ").append(routeName(route)).append(" ").append(std::to_string(after[r] - before[r]));
  }
  // No count moved, so no piece was decided by a route while one was forced.
  return text.empty() ? "its own choice" : text;
}

void RouteReach::add(merge::Route forced, const RoutePieces& before, const RoutePieces& after) {
  const auto r = static_cast<std::size_t>(forced);
  // Only the forced route's own slot is added: pieces that fell to other routes meanwhile do not
  // count as reaching it.
  own_[r] += after[r] - before[r];
}

std::string RouteReach::unreached() const {
  std::string names;
  for (merge::Route route : everyRoute)
    if (route != merge::Route::chosen && pieces(route) == 0) names.append(names.empty() ? "" : " ").append(routeName(route));
  return names;
}

std::string lineOnEveryRoute(const std::string& line, merge::RenameTable& table, const std::string& expected,
                             RouteReach* reach) {
  std::string differences;
  for (merge::Route route : everyRoute) {
    table.force(route);
    const RoutePieces before = table.forcedPieces();
    std::string out;
    table.rewrite(line, [&](std::string_view bytes) { out += bytes; });
    const RoutePieces after = table.forcedPieces();
    if (reach != nullptr) reach->add(route, before, after);
    if (out != expected)
      differences.append("route ").append(routeName(route)).append(" (pieces: ").append(piecesTaken(before, after))
          .append(") gives [").append(out).append("]\n");
  }
  // The forced route outlasts a rewrite, so without this the caller's table would stay on loop,
  // the last in everyRoute.
  table.force(merge::Route::chosen);
  return differences;
}

}  // namespace testing_support
