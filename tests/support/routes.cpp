#include "support/routes.h"

namespace testing_support {

namespace {
constexpr std::size_t roomBytes = 64;
}  // namespace

const char* routeName(merge::Route route) {
  switch (route) {
    case merge::Route::chosen: return "chosen";
    case merge::Route::shortLabel: return "shortLabel";
    case merge::Route::oneL: return "oneL";
    case merge::Route::oneBoundary: return "oneBoundary";
    case merge::Route::manyL: return "manyL";
    case merge::Route::completing: return "completing";
  }
  return "?";
}

std::string piecesTaken(const RoutePieces& before, const RoutePieces& after) {
  std::string text;
  for (merge::Route route : everyRoute) {
    const auto r = static_cast<std::size_t>(route);
    if (after[r] == before[r]) continue;
    text.append(text.empty() ? "" : ", ").append(routeName(route)).append(" ").append(std::to_string(after[r] - before[r]));
  }
  return text.empty() ? "its own choice" : text;
}

void RouteReach::add(merge::Route forced, const RoutePieces& before, const RoutePieces& after) {
  const auto r = static_cast<std::size_t>(forced);
  own_[r] += after[r] - before[r];
}

std::string RouteReach::unreached() const {
  std::string names;
  for (merge::Route route : everyRoute)
    if (route != merge::Route::chosen && pieces(route) == 0) names.append(names.empty() ? "" : " ").append(routeName(route));
  if (readied_ == 0) names.append(names.empty() ? "" : " ").append("readied");
  return names;
}

std::string rewrittenReadied(const std::string& line, merge::Renamer& table, bool* shortPiece) {
  // As the text layer hands a line in: its body without the LF, and its
  // first and second 'L'.
  merge::ReadyLine ready;
  ready.ended = !line.empty() && line.back() == '\n';
  ready.text = std::string_view(line).substr(0, line.size() - (ready.ended ? 1 : 0));
  ready.firstL = ready.text.find('L');
  ready.oneL = ready.firstL != std::string_view::npos && ready.text.find('L', ready.firstL + 1) == std::string_view::npos;
  table.ready(ready);
  if (shortPiece != nullptr) *shortPiece = ready.shortLength != 0;
  std::string out;
  // Room for a mark to be put in place, as the output's window gives it.
  struct Out {
    std::string& out;
    bool ended;
    char* room;
    void operator()(std::string_view bytes) const { out += bytes; }
    char* withRoom(std::string_view bytes, std::size_t more) const {
      out += bytes;
      return more <= roomBytes ? room : nullptr;
    }
    void placed(const char* end) const { out.append(room, static_cast<std::size_t>(end - room)); }
    void finish(std::string_view rest) const { out.append(rest).append(ended ? "\n" : ""); }
  };
  char room[roomBytes];
  table.rewrite(ready, Out{out, ready.ended, room});
  return out;
}

std::string lineOnEveryRoute(const std::string& line, merge::Renamer& table, const std::string& expected,
                             RouteReach* reach) {
  std::string differences;
  bool shortPiece = false;
  if (const std::string out = rewrittenReadied(line, table, &shortPiece); out != expected)
    differences.append("readied (").append(shortPiece ? "a short piece" : "the general way").append(") gives [")
        .append(out).append("]\n");
  if (reach != nullptr && shortPiece) reach->addReadied(1);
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
  table.force(merge::Route::chosen);
  return differences;
}

}  // namespace testing_support
