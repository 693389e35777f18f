// knitsources: joins the seven per-routine assembly sources of the mpn layer
// into gmp2.s, renaming every local label so that none collides.  Takes no
// arguments; silent on success.
#include "merge/knit_sources.h"
#include "textio/console.h"

int main() {
  textio::startRun();
  const auto paths = merge::inputPaths();
  merge::knitSources(paths, merge::OutputName);
  textio::endOfRun();
}
