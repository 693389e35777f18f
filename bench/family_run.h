// The families run: each family of hard sources at growing sizes, the whole
// program timed in a child, and how its time and memory grow.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plots.h"

namespace bench {

// Runs the families named (all when `names` is empty) in trees under
// `root`; every run of the program is killed after `timeoutSeconds`.
// `against`, when not null, is another build of the program, run in the
// same rounds at each size, its output compared with the program's.
// Prints what misses an aim (time past 6 x per 4 x of input, memory over
// the bound) and returns whether every run of the program completed, and
// where there was another program, wrote the same bytes as it.  `series`,
// when not null, gets each family's time at each size, for the plots.
bool runFamilies(const std::filesystem::path& root, double timeoutSeconds, const std::vector<std::string>& names,
                 const char* against, std::vector<FamilySeries>* series = nullptr);

}  // namespace bench
