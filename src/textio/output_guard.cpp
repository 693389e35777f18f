#include "textio/output_guard.h"

#include <atomic>
#include <csignal>

namespace textio {

namespace {

// Room for the output's name, kept here so that the undo needs neither
// memory nor the text layer's copy, which a close releases.
constexpr std::size_t nameRoom = 4096;

struct Guard {
  // An undo is owed: from the open until the output is complete, or undone.
  volatile std::sig_atomic_t armed = 0;
  // `keep` and `end` are known: at once for a file the open created, from
  // keepOutput on for one that existed.
  volatile std::sig_atomic_t sized = 0;
  // A transfer is under way, so `end` is not yet to be trusted; a signal
  // that comes then is held in `heldSignal`.
  volatile std::sig_atomic_t inTransfer = 0;
  volatile std::sig_atomic_t heldSignal = 0;
  System* backend = nullptr;  // the system the handles belong to
  Handle primary = noHandle;  // the text layer's handle
  Handle own = noHandle;      // the guard's own, which the text layer never closes
  bool primaryOpen = false;   // the text layer has not closed its handle
  bool created = false;
  std::uint64_t keep = 0;  // the bytes the file had at its open
  std::uint64_t end = 0;   // where this run's writes left the file's end
  char name[nameRoom] = {};
};

Guard guard;

void fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// The removed output's handles, each once: on Windows the file goes with
// the last of them.
void closeHandles() {
  if (guard.own != guard.primary) sys().closeFile(guard.own);
  if (guard.primaryOpen) sys().closeFile(guard.primary);
  guard.primaryOpen = false;
  guard.own = guard.primary;
}

// An ending signal while the output is guarded: undo it and end as the
// signal would; during a transfer, only once its count is known.  A second
// one while the transfer still has not come back (a write to a terminal
// held by flow control, say) ends the process at once, with what can be
// undone without the count.
void onEndingSignal(int signal) {
  if (guard.inTransfer != 0 && guard.heldSignal == 0) {
    guard.heldSignal = signal;
    return;
  }
  undoOutput();
  sys().endBySignal(signal);
}

}  // namespace

void prepareOutputGuard() { sys().catchEndingSignals(onEndingSignal); }

void releaseOutputSignals() { sys().releaseEndingSignals(onEndingSignal); }

bool guardOutput(Handle handle, std::string_view name, bool created) {
  if (guard.primary != noHandle && guard.backend == &sys()) return true;  // another output is guarded
  guard.armed = 0;
  fence();
  guard.backend = &sys();
  guard.primary = guard.own = handle;
  guard.primaryOpen = true;
  guard.created = created;
  guard.keep = guard.end = 0;
  guard.inTransfer = 0;
  guard.heldSignal = 0;
  // A name that does not fit is kept empty: the file is then cut to
  // nothing rather than removed.
  const std::size_t length = name.size() < nameRoom ? name.size() : 0;
  name.copy(guard.name, length);
  guard.name[length] = '\0';
  guard.sized = created ? 1 : 0;
  fence();
  guard.armed = 1;  // undone through the file's own handle until its own one is had
  const Handle own = sys().duplicateFile(handle);
  if (own == noHandle) {
    undoOutput();
    guard.primary = guard.own = noHandle;
    return false;
  }
  guard.own = own;
  return true;
}

void keepOutput(Handle handle, std::uint64_t size) {
  if (!isGuardedOutput(handle) || guard.sized != 0) return;
  guard.keep = guard.end = size;
  fence();
  guard.sized = 1;
}

bool isGuardedOutput(Handle handle) { return handle == guard.primary && guard.primary != noHandle; }

void outputTransferStarts() {
  guard.inTransfer = 1;
  fence();
}

void outputTransferEnded(std::uint32_t put) {
  guard.end += put;
  fence();
  guard.inTransfer = 0;
  fence();
  if (const int signal = guard.heldSignal; signal != 0) {
    undoOutput();
    sys().endBySignal(signal);
  }
}

void outputClosed(Handle handle) {
  if (isGuardedOutput(handle)) guard.primaryOpen = false;
}

void releaseOutput() {
  guard.armed = 0;
  fence();
  if (guard.primary != noHandle && guard.own != guard.primary && guard.backend == &sys()) sys().closeFile(guard.own);
  guard.primary = guard.own = noHandle;
}

void undoOutput() {
  if (guard.armed == 0) return;
  std::uint64_t now = 0;
  // Only while the file ends where this run's writes left it: anything else
  // that changed its end keeps the file as it is.
  if (guard.sized != 0 && sys().fileSize(guard.own, now) && now == guard.end) {
    if (now != guard.keep && sys().truncateFile(guard.own, guard.keep)) guard.end = guard.keep;
    if (guard.created && sys().removeFile(guard.own, guard.name)) closeHandles();
  }
  guard.armed = 0;
}

}  // namespace textio
