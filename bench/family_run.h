// The families run: each family of hard sources at growing sizes, the whole
// program timed in a child, and how its time and memory grow.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Runs the families named (all when `names` is empty) in trees under
// `root`; every run of the program is killed after `timeoutSeconds`.
// Returns the number of families whose time grows past 6 x per 4 x of input
// or that hit the timeout.
int runFamilies(const std::filesystem::path& root, double timeoutSeconds, const std::vector<std::string>& names);

}  // namespace bench
