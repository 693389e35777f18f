// The merge driver: the output is opened for appending, each source in the
// order of InputNames is read twice (labels, then the rewritten lines) and
// the output is closed.  Every failure ends the run through a fatal stop.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename/rename.h"
#include "textio/process/process_state.h"
#include "textio/text_file.h"

namespace merge {

inline constexpr std::array<std::string_view, 7> InputNames = {
    "add_n.s", "addmul_1.s", "lshift.s", "mul_1.s", "rshift.s", "sub_n.s", "submul_1.s",
};
inline constexpr std::string_view InputPrefix = "gmp-2.0.2\\mpn\\tmp-";
inline constexpr std::string_view OutputName = "gmp2.s";

// The merge as a whole, as running out of memory outside any of its named
// steps names it.
inline constexpr textio::Operation mergeDriver{false, "knitSources: out of memory"};

// The seven input paths: InputPrefix followed by each name.
std::array<std::string, 7> inputPaths();

void knitSources(std::span<const std::string> paths, std::string_view outputName);
// The same with the renamer given, kept from one source to the next: as a
// test gives one whose label hash has a base of its own, or that has a
// route forced (Renamer::force) for every source.
void knitSources(std::span<const std::string> paths, std::string_view outputName, Renamer& renamer);

// Both passes over one source; returns `labelCounter` plus the number of
// labels the source defines.
std::int64_t processSource(const std::string& path, std::int64_t labelCounter, textio::Writer& output,
                           Renamer& renamer);

}  // namespace merge
