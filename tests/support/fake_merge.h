// A whole merge run in-process on the in-memory fake system: seven sources
// in, the bytes the run appends to gmp2.s out.  The merge's own definition
// scan, numbering and rewriting do the work, as in a real run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fake_system.h"
#include "merge/knit_sources.h"
#include "support/routes.h"
#include "support/shown.h"
#include "textio/process/process_state.h"

namespace testing_support {

// The seven sources merged by knitSources, under the names the program
// reads, with the label hash's base and the route given (base 1 gives the
// labels of more than 8 bytes few keys, so that they collide); `pieces`,
// if given, gets what each route decided.
inline std::string mergeOnFakeOnRoute(const std::array<std::string, 7>& sources, std::uint64_t hashBase,
                                      merge::Route route, RoutePieces* pieces = nullptr);

// The same in the work space given, which holds the last source's table
// after the merge.
inline std::string mergeOnFakeIn(const std::array<std::string, 7>& sources, merge::SourceWork& work) {
  ScopedFake scope;
  textio::startProcess(merge::mergeDriver);
  const auto paths = merge::inputPaths();
  for (std::size_t k = 0; k < paths.size(); ++k) scope.fake.files[paths[k]] = sources[k];
  merge::knitSources(paths, merge::OutputName, work);
  return scope.fake.files[std::string(merge::OutputName)];
}

inline std::string mergeOnFakeOnRoute(const std::array<std::string, 7>& sources, std::uint64_t hashBase,
                                      merge::Route route, RoutePieces* pieces) {
  merge::SourceWork work{merge::RenameTable(hashBase)};
  work.table.force(route);
  std::string merged = mergeOnFakeIn(sources, work);
  if (pieces != nullptr) *pieces = work.table.forcedPieces();
  return merged;
}

// The seven sources merged as the program merges them.
inline std::string mergeOnFake(const std::array<std::string, 7>& sources) {
  return mergeOnFakeOnRoute(sources, merge::LabelHash::randomBase(), merge::Route::chosen);
}

// The same merge with the label hash's base fixed.
inline std::string mergeOnFakeWithHashBase(const std::array<std::string, 7>& sources, std::uint64_t hashBase) {
  return mergeOnFakeOnRoute(sources, hashBase, merge::Route::chosen);
}

// The sources merged on every route (RouteReach tells which ones decided
// pieces): for each route whose bytes are not `expected`, its name, the
// routes its pieces took and the first line where it parts from them.
// Empty when every route agrees.
inline std::string mergeOnEveryRoute(const std::array<std::string, 7>& sources, const std::string& expected,
                                     std::uint64_t hashBase, RouteReach* reach = nullptr) {
  std::string differences;
  for (merge::Route route : everyRoute) {
    RoutePieces pieces{};
    const std::string got = mergeOnFakeOnRoute(sources, hashBase, route, &pieces);
    if (reach != nullptr) reach->add(route, {}, pieces);
    if (got != expected)
      differences.append("route ").append(routeName(route)).append(" (pieces: ").append(piecesTaken({}, pieces))
          .append(")\n").append(firstDifference(got, expected));
  }
  return differences;
}

}  // namespace testing_support
