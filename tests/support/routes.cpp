#include "support/routes.h"

namespace testing_support {

namespace {
// Both the size of the buffer a mark is written into and the limit withRoom checks, so the two
// must stay one value.
constexpr std::size_t roomBytes = 64;
}  // namespace

const char* routeName(merge::Route route) {
  switch (route) {
    case merge::Route::chosen: return "chosen";
    case merge::Route::shortLabel: return "shortLabel";
    case merge::Route::oneL: return "oneL";
    case merge::Route::oneBoundary: return "oneBoundary";
    case merge::Route::fewL: return "fewL";
    case merge::Route::manyL: return "manyL";
    case merge::Route::completing: return "completing";
  }
  return "?";
}

std::string piecesTaken(const RoutePieces& before, const RoutePieces& after) {
  std::string text;
  for (merge::Route route : everyRoute) {
    // The route's enum value is its index in the counts.
    const auto r = static_cast<std::size_t>(route);
    if (after[r] == before[r]) continue;
    text.append(text.empty() ? "" : ", ").append(routeName(route)).append(" ").append(std::to_string(after[r] - before[r]));
  }
  return text.empty() ? "its own choice" : text;
}

void RouteReach::add(merge::Route forced, const RoutePieces& before, const RoutePieces& after) {
  const auto r = static_cast<std::size_t>(forced);
  // Credits the forced route alone: with fewL forced, fewL going from 2 to 3 and completing from 0
  // to 1 adds 1 to fewL and nothing to completing.
  own_[r] += after[r] - before[r];
}

std::string RouteReach::unreached() const {
  std::string names;
  for (merge::Route route : everyRoute)
    if (route != merge::Route::chosen && pieces(route) == 0) names.append(names.empty() ? "" : " ").append(routeName(route));
  // Only short pieces count here; readiedLong may stay zero without being named.
  if (readied_ == 0) names.append(names.empty() ? "" : " ").append("readied");
  return names;
}

namespace {

// As the text layer hands a line in: its body without the LF, and its
// first and second 'L'.
merge::ReadyLine handedIn(const std::string& line) {
  // The text is a view into `line`, which must outlive the result. For "aLbL\n" ended is true,
  // text is "aLbL", firstL is 1 and oneL is false because a second 'L' follows.
  merge::ReadyLine ready;
  ready.ended = !line.empty() && line.back() == '\n';
  ready.text = std::string_view(line).substr(0, line.size() - (ready.ended ? 1 : 0));
  ready.firstL = ready.text.find('L');
  ready.oneL = ready.firstL != std::string_view::npos && ready.text.find('L', ready.firstL + 1) == std::string_view::npos;
  return ready;
}

// A readied line rewritten, a mark put in place where the room is, as the
// output's window gives it.
std::string rewrittenOut(const merge::ReadyLine& ready, merge::Renamer& table) {
  std::string out;
  struct Out {
    std::string& out;
    bool ended;
    char* room;
    void operator()(std::string_view bytes) const { out += bytes; }
    // The bytes go out first, so that what is then written into the room follows them; placed
    // appends it up to the end it is given. Null is returned when more than 64 bytes are asked
    // for.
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

}  // namespace

std::string rewrittenReadied(const std::string& line, merge::Renamer& table, Readied* found) {
  merge::ReadyLine ready = handedIn(line);
  table.ready(ready);
  if (found != nullptr)
    *found = ready.shortLength != 0 ? Readied::shortPiece : ready.longPiece ? Readied::longPiece : Readied::generalWay;
  return rewrittenOut(ready, table);
}

std::vector<std::string> rewrittenAsABuffer(const std::vector<std::string>& lines, merge::Renamer& table) {
  std::vector<merge::ReadyLine> ready;
  for (const std::string& line : lines) {
    ready.push_back(handedIn(line));
    table.ready(ready.back());
  }
  std::vector<std::string> out;
  // The look-ahead is handed the whole buffer, so every line is readied before it starts. The
  // views stay valid as the vector grows, since they point into `lines`.
  table.startLookAhead(ready);
  for (std::size_t k = 0; k < ready.size(); ++k) {
    table.lookAhead(ready, k);
    out.push_back(rewrittenOut(ready[k], table));
  }
  return out;
}

std::string lineOnEveryRoute(const std::string& line, merge::Renamer& table, const std::string& expected,
                             RouteReach* reach) {
  std::string differences;
  Readied found = Readied::generalWay;
  if (const std::string out = rewrittenReadied(line, table, &found); out != expected)
    differences.append("readied (")
        .append(found == Readied::shortPiece  ? "a short piece"
                : found == Readied::longPiece ? "a longer piece"
                                              : "the general way")
        .append(") gives [").append(out).append("]\n");
  if (reach != nullptr && found == Readied::shortPiece) reach->addReadied(1);
  if (reach != nullptr && found == Readied::longPiece) reach->addReadiedLong(1);
  for (merge::Route route : everyRoute) {
    table.force(route);
    // The counts run on from earlier rewrites, so only the difference belongs to this one.
    const RoutePieces before = table.forcedPieces();
    std::string out;
    table.rewrite(line, [&](std::string_view bytes) { out += bytes; });
    const RoutePieces after = table.forcedPieces();
    if (reach != nullptr) reach->add(route, before, after);
    if (out != expected)
      differences.append("route ").append(routeName(route)).append(" (pieces: ").append(piecesTaken(before, after))
          .append(") gives [").append(out).append("]\n");
  }
  // Without this the last forced route would stay in effect for the caller's next rewrite.
  table.force(merge::Route::chosen);
  return differences;
}

}  // namespace testing_support
