// What a failed run leaves of its output: the file as it found it.
//
// The text layer guards the first file it opens for appending.  From the
// open on, until that file is closed complete, a fatal stop (and, on POSIX,
// a signal that would end the process) cuts off again the bytes this run
// appended, or removes the file when this run created it.  It does so only
// while the file ends where this run's writes left it: when anything else
// changed its end (a writer that ignores the lock appended to it, say), the
// file is left as it is.  The undo works through its own handle on the
// file, so that it still works once the file's own handle is closed, takes
// no memory and runs no destructor, and is safe in a signal handler.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/system.h"

namespace textio {

// Before an output is opened: from now on a signal that would end the
// process undoes the guarded output first (and ends it at once while none
// is guarded), so that none comes unseen between the open and the guard.
void prepareOutputGuard();

// Takes `handle`, just opened on `name` for appending, as the output to
// guard, when no other output is guarded.  A file this open created is
// guarded at once; one that existed from keepOutput on.  False when the
// guard's own handle cannot be had: the output is then not to be used.
bool guardOutput(Handle handle, std::string_view name, bool created);
// The size of the guarded output at its open, which it is cut back to.
void keepOutput(Handle handle, std::uint64_t size);
// Whether `handle` is the guarded output's.
bool isGuardedOutput(Handle handle);

// Around each transfer to the guarded output: `put` is the count of bytes
// that reached it.  A signal that comes in between is held until the count
// is known, and then undoes the output and ends the process.
void outputTransferStarts();
void outputTransferEnded(std::uint32_t put);

// The text layer is about to close `handle`: if it is the guarded
// output's, the undo no longer closes it.
void outputClosed(Handle handle);

// The guarded output is complete: nothing of it is undone any more.
void releaseOutput();

// The fatal stop's undo, and the ending signal's: cuts the output back, or
// removes it, as above, once; later calls do nothing.  A removed file's
// handles are closed, so that it is gone at once, before the key wait, on
// Windows too (where it goes with its last handle); nothing is flushed,
// and a file that is only cut back stays held, as during the whole run.
void undoOutput();
// After the fatal stop's undo: nothing is left to undo, so the ending
// signals get their default actions back for the key wait and the exit.
void releaseOutputSignals();

}  // namespace textio
