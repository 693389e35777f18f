// A whole merge run in-process on the in-memory fake system: seven sources
// in, the bytes the run appends to gmp2.s out.  The merge's own definition
// scan, numbering and rewriting do the work, as in a real run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/expected_merge.h"
#include "harness/plain_renaming.h"
#include "merge/knit_sources.h"
#include "support/fake_system.h"
#include "support/renaming.h"
#include "support/routes.h"
#include "support/shown.h"
#include "textio/process/process_state.h"

namespace testing_support {

// The seven sources merged by knitSources with the renamer given, which
// holds the last source's labels after the merge.
inline std::string mergeOnFakeIn(const std::array<std::string, 7>& sources, merge::Renamer& renamer) {
  ScopedFake scope;
  textio::startProcess(merge::mergeDriver);
  const auto paths = merge::inputPaths();
  for (std::size_t k = 0; k < paths.size(); ++k) scope.fake.files[paths[k]] = sources[k];
  merge::knitSources(paths, merge::OutputName, renamer);
  return scope.fake.files[std::string(merge::OutputName)];
}

// The seven sources merged by knitSources, under the names the program
// reads: by default as the program merges them, or with the label hash's
// base and the route given (base 1 gives the labels of more than 8 bytes
// few keys, so that they collide); `pieces`, if given, gets what each
// route decided, and `readied` the readied pieces the second pass decided,
// short and longer (Renamer::readiedPieces, readiedLongPieces).
inline std::string mergeOnFake(const std::array<std::string, 7>& sources,
                               std::uint64_t hashBase = merge::LabelHash::randomBase(),
                               merge::Route route = merge::Route::chosen, RoutePieces* pieces = nullptr,
                               std::array<std::uint64_t, 2>* readied = nullptr) {
  merge::Renamer renamer(hashBase);
  renamer.force(route);
  std::string merged = mergeOnFakeIn(sources, renamer);
  if (pieces != nullptr) *pieces = renamer.forcedPieces();
  if (readied != nullptr) *readied = {renamer.readiedPieces(), renamer.readiedLongPieces()};
  return merged;
}

// The line of the sources where a merge's bytes first part from
// `expected`: the merged text holds the sources' lines in turn, one for
// one, but that a source's last line without a line end shares its line
// with the next source's first (a difference there is put to the former).
struct SourceLine {
  std::size_t source = 0, line = 0;
};

inline SourceLine firstDifferingLine(const std::array<std::string, 7>& sources, const std::string& got,
                                     const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  std::size_t merged = 0;  // the merged line it lies in
  for (std::size_t i = 0; i < at; ++i) merged += expected[i] == '\n';
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::vector<std::string> lines = textLines(sources[k]);
    const std::size_t ended = lines.empty() || lines.back().back() == '\n' ? lines.size() : lines.size() - 1;
    if (merged < lines.size()) return {k, merged};
    merged -= ended;
  }
  return {sources.size() - 1, 0};
}

// That line renamed on its own, by a table for its source's labels
// numbered from where the merge numbers them, on every route against the
// plain rule: which routes its pieces took and which part from the rule.
inline std::string lineOfMergeOnEveryRoute(const std::array<std::string, 7>& sources, SourceLine at,
                                           std::uint64_t hashBase) {
  std::int64_t first = 0;
  for (std::size_t k = 0; k < at.source; ++k)
    first += static_cast<std::int64_t>(definedLabels(textLines(sources[k])).size());
  const std::vector<std::string> lines = textLines(sources[at.source]);
  const std::vector<std::string> ordered = plain::orderLabels(definedLabels(lines));
  const std::string& line = lines.at(at.line);
  merge::Renamer table = numberLabels(ordered, first, hashBase);
  const std::string differences =
      lineOnEveryRoute(line, table, plain::rewriteLine(line, plain::numberLabels(ordered, first)));
  std::string shown = escaped(line);
  if (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return "source " + std::to_string(at.source) + ", line " + std::to_string(at.line + 1) + " [" + shown +
         "] renamed alone, on every route: " + (differences.empty() ? "each gives the plain rule's text\n" : "\n" + differences);
}

// The sources merged on every route (RouteReach tells which routes decided
// pieces): for each merge whose bytes are not `expected`, its route, the
// routes its pieces took and the first line where it parts from them;
// after the first such merge, that line renamed alone on every route, so
// that the route that decided its pieces is named.  Empty when every
// merge agrees.
inline std::string mergeOnEveryRoute(const std::array<std::string, 7>& sources, const std::string& expected,
                                     std::uint64_t hashBase, RouteReach* reach = nullptr) {
  std::string differences, alone;
  for (merge::Route route : everyRoute) {
    RoutePieces pieces{};
    std::array<std::uint64_t, 2> readied{};
    const std::string got = mergeOnFake(sources, hashBase, route, &pieces, &readied);
    if (reach != nullptr) {
      reach->add(route, {}, pieces);
      reach->addReadied(readied[0]);
      reach->addReadiedLong(readied[1]);
    }
    if (got == expected) continue;
    differences.append("route ").append(routeName(route)).append(" (pieces: ").append(piecesTaken({}, pieces))
        .append(")\n").append(firstDifference(got, expected));
    if (alone.empty()) alone = lineOfMergeOnEveryRoute(sources, firstDifferingLine(sources, got, expected), hashBase);
  }
  return differences + alone;
}

}  // namespace testing_support
