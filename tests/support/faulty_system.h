// What the tests' backends behind the seam share: the seam's calls by name,
// and a backend that passes every call on to another.
//
// One list names the calls a test can count and fail, for the fake system
// and for the backends that fail the real system's calls alike, as SQLite's
// Unix layer keeps its system calls in one table by name, for a test to
// override one by one.  A call is named by the seam's own name for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

}  // namespace testing_support
