// The one seam between this program and the operating system.
//
// Everything the program asks of the system goes through `System`: files,
// fixed-memory blocks, the standard streams, the console and process exit.
// Each platform has one backend file (system_posix.cpp, system_win32.cpp);
// no other file includes a system header.  Tests install their own backend
// (a fake, or a wrapper that fails chosen calls) with `installSystem`.
//
// The calls are shaped after the Windows file and console functions, so the
// Windows backend is a thin pass-through and the POSIX backend emulates them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// A system file or stream handle.  `noHandle` stands for "none": a failed
// open, or a standard stream that is not attached.
using Handle = std::intptr_t;
inline constexpr Handle noHandle = -1;

// The two ways the text layer opens a file: a source is read, and must
// exist; the output is appended to, and created if missing.  `append`:
// read and write, every write landing at the file's current end, wherever
// another writer has put that end.
enum class Access { read, append };
enum class Creation {
  openExisting,  // the file must exist
  openAlways,    // opened unchanged, or created if missing
};
enum class SeekFrom { begin, end };
enum class StdStream { input, output, error };

// What makes a file the file it is, whatever name leads to it: the device
// (volume) and the file's number on it.  Two names with equal identities
// are one file, through links or not.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Console input mode bits, as the key wait reads and sets them.
inline constexpr std::uint32_t consoleLineInput = 0x2;
inline constexpr std::uint32_t consoleEchoInput = 0x4;

class System {
 public:
  // Opens `name` (a 0-terminated byte string, directories separated by
  // backslashes) for exclusive use: while this handle is open no other opener
  // gets the file, and a file that another opener holds is refused.
  // `created` tells whether this open made the file; such a file can be
  // removed again with removeFile.
  virtual Handle openFile(const char* name, Access access, Creation creation, bool& created) = 0;
  virtual bool fileSize(Handle file, std::uint64_t& size) = 0;
  // Moves the file position to `from` + 0 and reports the new offset.
  virtual bool seekFile(Handle file, SeekFrom from, std::uint64_t& offset) = 0;
  virtual bool readFile(Handle file, void* into, std::uint32_t count,
                        std::uint32_t& got) = 0;
  virtual bool writeFile(Handle file, const void* from, std::uint32_t count,
                         std::uint32_t& put) = 0;
  virtual bool closeFile(Handle file) = 0;
  // A second handle on the same open file, which keeps it open and held
  // after the first is closed; noHandle when none can be had.
  virtual Handle duplicateFile(Handle file) = 0;

  // What a failed run does to undo its output.  Both are safe to call in a
  // signal handler and take no memory.
  // Cuts a disk file to its first `size` bytes; false, with nothing done,
  // for a file that is no disk file.
  virtual bool truncateFile(Handle file, std::uint64_t size) = 0;
  // Removes the file that `file` is open on, which this process created
  // under `name`: only that file, whatever `name` leads to by then.  On
  // Windows the file goes when its last handle is closed.
  virtual bool removeFile(Handle file, const char* name) = 0;
  // From now on, every signal that would end the process (and that it does
  // not ignore) first calls `handler` with its number, in a signal handler;
  // the handler ends the process with endBySignal, or returns to have the
  // signal delivered later.  Nothing to do where the program can catch no
  // such signal while it merges (a windowed Windows program has no console).
  virtual void catchEndingSignals(void (*handler)(int signal)) { (void)handler; }
  // The signals that catchEndingSignals gave to `handler` get their default
  // action back.
  virtual void releaseEndingSignals(void (*handler)(int signal)) { (void)handler; }
  // Ends the process as `signal` would, by its default action.
  [[noreturn]] virtual void endBySignal(int signal) = 0;
  // The identity of the file `name` leads to, without opening it for use:
  // a file that another opener holds is looked at all the same.  False when
  // there is no such file or it cannot be looked at.
  virtual bool fileIdentity(const char* name, FileIdentity& identity) = 0;

  // Fixed memory; nullptr when none is left.
  virtual void* allocate(std::size_t bytes) = 0;
  virtual void release(void* block) = 0;
  // `block` (from allocate or reallocate) given room for `bytes`, its bytes
  // kept up to the smaller size: grown or shrunk in place where the system
  // can, else moved, so that a growing block is not held twice where the
  // system can avoid it.  nullptr, with `block` kept as it was, when no
  // memory is left.
  virtual void* reallocate(void* block, std::size_t bytes) = 0;

  // The backend's own set-up of the process, the first step of a run,
  // before any stream is asked for or any file opened.  Later calls do
  // nothing.
  virtual void startProcess() {}

  // The process's current standard handle, or noHandle.
  virtual Handle stdHandle(StdStream stream) = 0;
  // Gives the process a console for the streams that have none; after it,
  // stdHandle yields the console's handles for them.
  virtual bool allocConsole() = 0;
  // Attaches a process that has no console to the console of the process
  // that started it, if that one has one; after it, stdHandle yields that
  // console's handles for the streams that were missing.
  virtual bool attachParentConsole() { return false; }
  virtual bool setConsoleTitle(const char* title) = 0;
  // The key wait is over: whatever of the console the title changed besides
  // is put back.  Nothing to do for a console window, which closes.
  virtual bool endKeyWait() { return true; }
  virtual bool getConsoleMode(Handle input, std::uint32_t& mode) = 0;
  virtual bool setConsoleMode(Handle input, std::uint32_t mode) = 0;
  // Ends the process at once: nothing is flushed, closed or destroyed.
  [[noreturn]] virtual void exitProcess(int status) = 0;

 protected:
  ~System() = default;
};

// The backend in use: the native one unless a test installed another.
System& sys();
// Makes `backend` the one in use and returns the one it replaces.
System* installSystem(System* backend);
// The backend of the platform this program was built for.
System& nativeSystem();

}  // namespace textio
