// knitsources: joins the seven per-routine assembly sources of the mpn layer
// into gmp2.s, renaming every local label so that none collides.  Silent on
// success; --help and --version answer and change no file, and an unknown
// option is refused.
#include <span>

#include "merge/command_line.h"
#include "merge/knit_sources.h"
#include "textio/process/console.h"
#include "textio/process/fatal_stop.h"
#include "textio/process/process_state.h"

namespace {
#ifdef _WIN32
constexpr bool onWindows = true;
constexpr const char* lineEnd = "\r\n";
#else
constexpr bool onWindows = false;
constexpr const char* lineEnd = "\n";
#endif
}  // namespace

int main(int argc, char** argv) {
  textio::startProcess(merge::mergeDriver);
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  switch (merge::requestOf(arguments, onWindows)) {
    case merge::Request::help:
      textio::writeAnswer(merge::usageText(onWindows, lineEnd));
      break;
    case merge::Request::version:
      textio::writeAnswer(merge::versionText(lineEnd));
      break;
    case merge::Request::refused:
      // A usage error, not a failed merge: one line, no wait.
      textio::writeRefusal(merge::refusalText(merge::unknownOption(arguments, onWindows), lineEnd));
      textio::processState().exitStatus = -1;
      break;
    case merge::Request::merge: {
      const auto paths = merge::inputPaths();
      merge::knitSources(paths, merge::OutputName);
      break;
    }
  }
  textio::endOfRun();
}
