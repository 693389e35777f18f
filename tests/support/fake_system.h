// An in-memory system behind the seam: files are byte strings, every
// transfer is recorded with its offset and size, any call can be made to
// fail, and a hook can change the files after any call.  Console output is
// collected; exitProcess writes it to the real standard error (so that death
// tests can match it), with the size of a file chosen, and ends the process.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/faulty_system.h"
#include "textio/output_guard.h"
#include "textio/system.h"

namespace testing_support {

class FakeSystem : public textio::System {
 public:
  // The calls by the seam's own names, as every test backend names them.
  using Call = SystemCall;
  struct Transfer {
    Call kind;
    std::uint64_t offset;
    std::uint32_t size;
    bool operator==(const Transfer&) const = default;
  };

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;  // a name that leads to another file
  std::set<std::string> heldElsewhere;  // files another opener holds
  std::vector<Transfer> transfers;
  std::map<Call, int> calls;
  std::map<Call, int> failOn;  // fail the n-th call (1-based) of a kind
  std::uint32_t shortWriteBy = 0;  // a failing write still puts all but this many
  std::string consoleOut, consoleErr;
  std::vector<std::string> titles;
  int allocConsoleCalls = 0;
  bool startedFromConsole = false;  // the starter has a console to attach to
  int attachParentCalls = 0;
  bool keyWaitEnded = false;
  // A file whose size (or absence) the report at exit tells, as
  // "[name: 12 bytes]" or "[name: none]".
  std::string reportedFile;
  // Runs after each file call with its kind and its number among that kind
  // (1-based), so that a test can change a file between two calls.
  std::function<void(Call, int)> after;

  static constexpr textio::Handle stdinHandle = 1000, stdoutHandle = 1001, stderrHandle = 1002;
  static constexpr textio::Handle firstFileHandle = 1 << 20;  // file handles never meet the streams'

  textio::Handle openFile(const char* name, textio::Access access, textio::Creation creation,
                          bool& created) override {
    Hook hook(*this, Call::openFile);
    created = false;
    if (fails(Call::openFile)) return textio::noHandle;
    std::string key = target(name);
    if (heldElsewhere.count(key) || held_.count(key)) return textio::noHandle;
    auto it = files.find(key);
    if (it == files.end()) {
      if (creation == textio::Creation::openExisting) return textio::noHandle;
      files[key];
      created = true;
    }
    held_.insert(key);
    open_.push_back({key, 0, access == textio::Access::append});
    return firstFileHandle + static_cast<textio::Handle>(open_.size() - 1);
  }

  bool fileSize(textio::Handle file, std::uint64_t& size) override {
    Hook hook(*this, Call::fileSize);
    if (fails(Call::fileSize)) return false;
    size = bytes(file).size();
    return true;
  }

  bool seekFile(textio::Handle file, textio::SeekFrom from, std::uint64_t& offset) override {
    Hook hook(*this, Call::seekFile);
    if (fails(Call::seekFile)) return false;
    entry(file).position = from == textio::SeekFrom::begin ? 0 : bytes(file).size();
    offset = entry(file).position;
    return true;
  }

  bool readFile(textio::Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    if (file == stdinHandle) {
      got = 0;
      return false;
    }
    Hook hook(*this, Call::readFile);
    std::uint64_t at = entry(file).position;
    transfers.push_back({Call::readFile, at, count});
    if (fails(Call::readFile)) return false;
    const std::string& data = bytes(file);
    got = at >= data.size() ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, data.size() - at));
    data.copy(static_cast<char*>(into), got, at);
    entry(file).position += got;
    return true;
  }

  bool writeFile(textio::Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    const char* text = static_cast<const char*>(from);
    if (file == stdoutHandle || file == stderrHandle) {
      (file == stdoutHandle ? consoleOut : consoleErr).append(text, count);
      put = count;
      return true;
    }
    Hook hook(*this, Call::writeFile);
    if (entry(file).appends) entry(file).position = bytes(file).size();
    std::uint64_t at = entry(file).position;
    transfers.push_back({Call::writeFile, at, count});
    bool ok = !fails(Call::writeFile);
    put = ok ? count : (count > shortWriteBy ? count - shortWriteBy : 0);
    std::string& data = bytes(file);
    if (data.size() < at + put) data.resize(at + put);
    data.replace(at, put, text, put);
    entry(file).position += put;
    return ok;
  }

  bool closeFile(textio::Handle file) override {
    Hook hook(*this, Call::closeFile);
    if (auto it = held_.find(entry(file).name); it != held_.end()) held_.erase(it);
    return !fails(Call::closeFile);
  }

  textio::Handle duplicateFile(textio::Handle file) override {
    Hook hook(*this, Call::duplicateFile);
    if (fails(Call::duplicateFile)) return textio::noHandle;
    OpenFile copy = entry(file);
    held_.insert(copy.name);
    open_.push_back(copy);
    return firstFileHandle + static_cast<textio::Handle>(open_.size() - 1);
  }

  bool truncateFile(textio::Handle file, std::uint64_t size) override {
    Hook hook(*this, Call::truncateFile);
    if (fails(Call::truncateFile)) return false;
    std::string& data = bytes(file);
    if (size < data.size()) data.resize(size);
    return true;
  }

  // Only the file the handle is open on, and only while the name leads to it.
  bool removeFile(textio::Handle file, const char* name) override {
    Hook hook(*this, Call::removeFile);
    if (fails(Call::removeFile) || target(name) != entry(file).name) return false;
    return files.erase(entry(file).name) == 1;
  }

  void catchEndingSignals(void (*handler)(int)) override { endingSignalHandler = handler; }
  [[noreturn]] void endBySignal(int signal) override {
    exitProcess(100 + signal);
    std::abort();
  }

  bool fileIdentity(const char* name, textio::FileIdentity& identity) override {
    Hook hook(*this, Call::fileIdentity);
    if (fails(Call::fileIdentity)) return false;
    auto it = files.find(target(name));
    if (it == files.end()) return false;
    identity = {7, ids_.try_emplace(it->first, ids_.size() + 1).first->second};
    return true;
  }

  void* allocate(std::size_t size) override {
    if (fails(Call::allocate)) return nullptr;
    largestBlock = std::max(largestBlock, size);
    return std::malloc(size);
  }
  void release(void* block) override { std::free(block); }
  // A fixed block's growth is an allocation as any other.
  void* reallocate(void* block, std::size_t size) override {
    if (fails(Call::allocate)) return nullptr;
    largestBlock = std::max(largestBlock, size);
    return std::realloc(block, size);
  }
  std::size_t largestBlock = 0;  // the largest room one fixed block was given

  textio::Handle stdHandle(textio::StdStream stream) override {
    if (!consoleAttached_) return textio::noHandle;
    return stdinHandle + static_cast<int>(stream);
  }
  bool allocConsole() override {
    ++allocConsoleCalls;
    consoleAttached_ = true;
    return true;
  }
  bool attachParentConsole() override {
    ++attachParentCalls;
    if (!startedFromConsole) return false;
    consoleAttached_ = true;
    return true;
  }
  bool setConsoleTitle(const char* title) override {
    titles.emplace_back(title);
    return true;
  }
  bool endKeyWait() override {
    keyWaitEnded = true;
    return true;
  }
  bool getConsoleMode(textio::Handle, std::uint32_t&) override { return false; }
  bool setConsoleMode(textio::Handle, std::uint32_t) override { return false; }

  [[noreturn]] void exitProcess(int status) override {
    std::string report = "[stdout]" + consoleOut + "[stderr]" + consoleErr + "[title]" +
                         (titles.empty() ? "" : titles.back()) + (keyWaitEnded ? "[wait ended]" : "");
    if (!reportedFile.empty()) {
      auto it = files.find(reportedFile);
      report += "[" + reportedFile + ": " + (it == files.end() ? "none" : std::to_string(it->second.size()) + " bytes") + "]";
    }
    [[maybe_unused]] auto written = ::write(2, report.data(), report.size());
    ::_exit(status & 0xff);
  }

  bool isOpen(const std::string& name) const { return held_.count(name) != 0; }

  // What the text layer asked to be called on a signal that would end the
  // process; endBySignal ends the process with status 100 + the signal.
  void (*endingSignalHandler)(int) = nullptr;

 private:
  struct OpenFile {
    std::string name;
    std::uint64_t position;
    bool appends;  // every write lands at the end
  };

  // Calls `after` when the call it guards returns.
  class Hook {
   public:
    Hook(FakeSystem& fake, Call kind) : fake_(fake), kind_(kind), n_(fake.calls[kind] + 1) {}
    ~Hook() {
      if (fake_.after) fake_.after(kind_, n_);
    }

   private:
    FakeSystem& fake_;
    Call kind_;
    int n_;
  };

  std::string target(const std::string& name) const {
    auto link = links.find(name);
    return link == links.end() ? name : link->second;
  }

  bool fails(Call kind) {
    int n = ++calls[kind];
    auto it = failOn.find(kind);
    return it != failOn.end() && it->second == n;
  }
  OpenFile& entry(textio::Handle file) { return open_.at(static_cast<std::size_t>(file - firstFileHandle)); }
  std::string& bytes(textio::Handle file) { return files[entry(file).name]; }

  std::vector<OpenFile> open_;
  std::multiset<std::string> held_;  // once for each open handle
  std::map<std::string, std::uint64_t> ids_;  // file numbers, given as files are looked at
  bool consoleAttached_ = false;
};

// Installs a fake for the life of a test and puts the previous system back.
class ScopedFake {
 public:
  ScopedFake() : previous_(textio::installSystem(&fake)) {}
  ~ScopedFake() {
    textio::releaseOutput();  // an output left guarded goes with the fake
    textio::installSystem(previous_);
  }
  FakeSystem fake;

 private:
  textio::System* previous_;
};

}  // namespace testing_support
