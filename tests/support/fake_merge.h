// A whole merge run in-process on the in-memory fake system: seven sources
// in, the bytes the run appends to gmp2.s out.  The merge's own definition
// scan, numbering and rewriting do the work, as in a real run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fake_system.h"
#include "merge/knit_sources.h"
#include "textio/console.h"

namespace testing_support {

// The seven sources merged by knitSources, under the names the program reads.
inline std::string mergeOnFake(const std::array<std::string, 7>& sources) {
  ScopedFake scope;
  textio::startRun(merge::mergeDriver);
  const auto paths = merge::inputPaths();
  for (std::size_t k = 0; k < paths.size(); ++k) scope.fake.files[paths[k]] = sources[k];
  merge::knitSources(paths, merge::OutputName);
  return scope.fake.files[std::string(merge::OutputName)];
}

// The same merge with the label hash's base fixed, so that a test can make
// labels collide (base 1 gives the labels of more than 8 bytes few keys).
inline std::string mergeOnFakeWithHashBase(const std::array<std::string, 7>& sources, std::uint64_t hashBase) {
  ScopedFake scope;
  textio::startRun(merge::mergeDriver);
  const auto paths = merge::inputPaths();
  for (std::size_t k = 0; k < paths.size(); ++k) scope.fake.files[paths[k]] = sources[k];
  merge::SourceWork work{merge::RenameTable(hashBase)};
  merge::knitSources(paths, merge::OutputName, work);
  return scope.fake.files[std::string(merge::OutputName)];
}

}  // namespace testing_support
