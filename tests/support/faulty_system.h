// The tests' backends behind the seam that stand on the real system: the
// seam's calls by name, a backend that passes every call on to another, and
// one that fails the n-th call of a merge.
//
// One list names the calls a test can count and fail, for the fake system
// and for the backends that fail the real system's calls alike, as SQLite's
// Unix layer keeps its system calls in one table by name, for a test to
// override one by one.  A call is named by the seam's own name for it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "textio/system.h"

namespace testing_support {

// The seam's file and memory calls; each one's letter names it in a child
// process's report.
enum class SystemCall : char {
  openFile = 'o',
  fileSize = 's',
  seekFile = 'k',
  readFile = 'r',
  writeFile = 'w',
  closeFile = 'c',
  duplicateFile = 'd',
  truncateFile = 't',
  removeFile = 'x',
  fileIdentity = 'i',
  allocate = 'a',
};

struct NamedCall {
  SystemCall call;
  const char* name;
};

// Every call of the list, with the seam's name for it.
inline constexpr NamedCall systemCalls[] = {
    {SystemCall::openFile, "openFile"},         {SystemCall::fileSize, "fileSize"},
    {SystemCall::seekFile, "seekFile"},         {SystemCall::readFile, "readFile"},
    {SystemCall::writeFile, "writeFile"},       {SystemCall::closeFile, "closeFile"},
    {SystemCall::duplicateFile, "duplicateFile"}, {SystemCall::truncateFile, "truncateFile"},
    {SystemCall::removeFile, "removeFile"},     {SystemCall::fileIdentity, "fileIdentity"},
    {SystemCall::allocate, "allocate"},
};

// The seam's name for `call`, or its letter for one not in the list (as a
// report that was cut may give).
inline std::string nameOf(SystemCall call) {
  for (const NamedCall& named : systemCalls)
    if (named.call == call) return named.name;
  return std::string("call '") + static_cast<char>(call) + "'";
}

// Passes every call on to `real`; a test's backend overrides the calls it
// fails or watches.
class ForwardingSystem : public textio::System {
 public:
  explicit ForwardingSystem(textio::System& real) : real_(real) {}

  textio::Handle openFile(const char* name, textio::Access access, textio::Creation creation,
                          bool& created) override {
    return real_.openFile(name, access, creation, created);
  }
  bool fileSize(textio::Handle file, std::uint64_t& size) override { return real_.fileSize(file, size); }
  bool seekFile(textio::Handle file, textio::SeekFrom from, std::uint64_t& offset) override {
    return real_.seekFile(file, from, offset);
  }
  bool readFile(textio::Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    return real_.readFile(file, into, count, got);
  }
  bool writeFile(textio::Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    return real_.writeFile(file, from, count, put);
  }
  bool closeFile(textio::Handle file) override { return real_.closeFile(file); }
  textio::Handle duplicateFile(textio::Handle file) override { return real_.duplicateFile(file); }
  bool truncateFile(textio::Handle file, std::uint64_t size) override { return real_.truncateFile(file, size); }
  bool removeFile(textio::Handle file, const char* name) override { return real_.removeFile(file, name); }
  void catchEndingSignals(void (*handler)(int)) override { real_.catchEndingSignals(handler); }
  void releaseEndingSignals(void (*handler)(int)) override { real_.releaseEndingSignals(handler); }
  [[noreturn]] void endBySignal(int signal) override {
    real_.endBySignal(signal);
    std::abort();  // the real one does not return
  }
  bool fileIdentity(const char* name, textio::FileIdentity& identity) override {
    return real_.fileIdentity(name, identity);
  }
  void* allocate(std::size_t bytes) override { return real_.allocate(bytes); }
  void release(void* block) override { real_.release(block); }
  void* reallocate(void* block, std::size_t bytes) override { return real_.reallocate(block, bytes); }
  void startProcess() override { real_.startProcess(); }
  textio::Handle stdHandle(textio::StdStream stream) override { return real_.stdHandle(stream); }
  bool allocConsole() override { return real_.allocConsole(); }
  bool attachParentConsole() override { return real_.attachParentConsole(); }
  bool setConsoleTitle(const char* title) override { return real_.setConsoleTitle(title); }
  bool endKeyWait() override { return real_.endKeyWait(); }
  bool getConsoleMode(textio::Handle input, std::uint32_t& mode) override { return real_.getConsoleMode(input, mode); }
  bool setConsoleMode(textio::Handle input, std::uint32_t mode) override { return real_.setConsoleMode(input, mode); }
  [[noreturn]] void exitProcess(int status) override {
    real_.exitProcess(status);
    std::abort();
  }

 protected:
  ~ForwardingSystem() = default;
  textio::System& real_;
};

// Passes every call to the real system, failing the n-th file call; once
// the console is asked for, the run is reporting and nothing more is failed
// or counted.  At exit it writes the count and the call it failed to
// `report`.  On the way it can send a signal at the n-th call, and play
// another process that appends to the output or puts another in its place.
class FaultySystem final : public ForwardingSystem {
 public:
  FaultySystem(long failAt, int report, int foreignBeforeWrite = 0, long signalAt = 0, int signal = 0,
               int replaceBeforeWrite = 0, bool replaceWithLink = false)
      : ForwardingSystem(textio::nativeSystem()),
        failAt_(failAt),
        report_(report),
        foreignBeforeWrite_(foreignBeforeWrite),
        signalAt_(signalAt),
        signal_(signal),
        replaceBeforeWrite_(replaceBeforeWrite),
        replaceWithLink_(replaceWithLink) {}

  textio::Handle openFile(const char* name, textio::Access access, textio::Creation creation, bool& created) override {
    created = false;
    return fault(SystemCall::openFile) ? textio::noHandle : real_.openFile(name, access, creation, created);
  }
  bool fileSize(textio::Handle file, std::uint64_t& size) override {
    return !fault(SystemCall::fileSize) && real_.fileSize(file, size);
  }
  bool seekFile(textio::Handle file, textio::SeekFrom from, std::uint64_t& offset) override {
    return !fault(SystemCall::seekFile) && real_.seekFile(file, from, offset);
  }
  bool readFile(textio::Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    got = 0;
    return !fault(SystemCall::readFile) && real_.readFile(file, into, count, got);
  }
  bool writeFile(textio::Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    put = 0;
    if (!reporting_ && ++writes_ == foreignBeforeWrite_) appendForeignLine();
    if (!reporting_ && writes_ == replaceBeforeWrite_) replaceWithLink_ ? linkInPlaceOfOutput() : replaceOutput();
    const bool ok = !fault(SystemCall::writeFile) && real_.writeFile(file, from, count, put);
    if (raiseAfterWrite_) {  // the bytes are in the file, their count not yet told
      raiseAfterWrite_ = false;
      ::raise(signal_);
    }
    return ok;
  }
  bool closeFile(textio::Handle file) override {
    const bool ofDuplicate = duplicates_.count(file) != 0;
    const bool failed = fault(SystemCall::closeFile);
    if (failed) failedOnDuplicate_ = ofDuplicate;
    duplicates_.erase(file);
    return real_.closeFile(file) && !failed;
  }
  textio::Handle duplicateFile(textio::Handle file) override {
    if (fault(SystemCall::duplicateFile)) return textio::noHandle;
    const textio::Handle copy = real_.duplicateFile(file);
    duplicates_.insert(copy);
    return copy;
  }
  // The undo runs in the stop, where nothing is failed any more: truncateFile
  // and removeFile pass on.
  [[noreturn]] void endBySignal(int signal) override {
    report();
    real_.endBySignal(signal);
    std::abort();
  }
  bool fileIdentity(const char* name, textio::FileIdentity& identity) override {
    return !fault(SystemCall::fileIdentity) && real_.fileIdentity(name, identity);
  }
  // The seam's blocks pass on too: the allocation tests fail them, in one
  // count with the heap's allocations.
  bool allocConsole() override {
    reporting_ = true;
    return real_.allocConsole();
  }
  [[noreturn]] void exitProcess(int status) override {
    report();
    real_.exitProcess(status);
    std::abort();
  }

 private:
  // The count, a space, the letter of the call failed ('-' for none) and
  // 'D' after it when that was the close of a duplicate.
  void report() {
    std::string line = std::to_string(count_) + " " + (failed_ ? static_cast<char>(*failed_) : '-');
    if (failedOnDuplicate_) line += 'D';
    [[maybe_unused]] auto n = ::write(report_, line.data(), line.size());
  }

  bool fault(SystemCall call) {
    if (reporting_) return false;
    ++count_;
    // As if sent from outside just before the call; at a write, just after
    // it, while the text layer still has the transfer marked under way.
    if (count_ == signalAt_ && call == SystemCall::writeFile) raiseAfterWrite_ = true;
    else if (count_ == signalAt_) ::raise(signal_);
    if (count_ != failAt_) return false;
    failed_ = call;
    return true;
  }

  // Another process that ignores the lock appends to the output.
  static void appendForeignLine() {
    int fd = ::open("gmp2.s", O_WRONLY | O_APPEND);
    [[maybe_unused]] auto n = ::write(fd, foreignLine, std::strlen(foreignLine));
    ::close(fd);
  }

 public:
  static constexpr const char* foreignLine = "# appended by another process\n";
  static constexpr const char* theirs = "# another process's gmp2.s\n";

  // Another process moves the output away to "moved.s" and puts a gmp2.s
  // of its own in its place.
  static void replaceOutput() {
    ::rename("gmp2.s", "moved.s");
    int fd = ::open("gmp2.s", O_WRONLY | O_CREAT | O_EXCL, 0644);
    [[maybe_unused]] auto n = ::write(fd, theirs, std::strlen(theirs));
    ::close(fd);
  }

  // Another process moves the output away to "moved.s" and puts in its
  // place a symbolic link to it: the name leads to the same file, through
  // a link of its own.
  static void linkInPlaceOfOutput() {
    ::rename("gmp2.s", "moved.s");
    [[maybe_unused]] auto r = ::symlink("moved.s", "gmp2.s");
  }

 private:
  long failAt_;
  int report_;
  int foreignBeforeWrite_;
  long signalAt_;
  int signal_;
  bool raiseAfterWrite_ = false;
  int replaceBeforeWrite_;
  bool replaceWithLink_;
  int writes_ = 0;
  std::set<textio::Handle> duplicates_;
  long count_ = 0;
  bool reporting_ = false;
  std::optional<SystemCall> failed_;
  bool failedOnDuplicate_ = false;
};

}  // namespace testing_support
