// The Windows program as a user meets it: started under Wine on an X
// display the way Explorer starts it, with no standard handles, in a folder
// set up for the case.  A failure shows a console window titled "press any
// key to exit" that stays until one key; a success shows no window at all.
//
// KNIT_PROGRAM names the .exe and KNIT_RUNNER the Wine loader; DISPLAY is
// an X server of the test's own, where nothing else shows windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "release_support.h"

namespace {

using namespace release_support;
using namespace std::chrono_literals;

const std::string keyWaitTitle = "press any key to exit";

// The X windows that are mapped, by id.
std::set<std::string> visibleWindows() {
  std::set<std::string> ids;
  std::istringstream lines(run("xdotool search --onlyvisible --name ''").output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ids.insert(line);
  return ids;
}

std::string windowName(const std::string& id) {
  std::string name = run("xdotool getwindowname " + id).output;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// One start of the program through `wine start /wait /unix`, the way
// Explorer starts a program: a new process without standard handles, its
// working directory the program's folder.
class ExplorerStart {
 public:
  explicit ExplorerStart(const fs::path& folder) : log_(folder.parent_path() / "wine.log") {
    fs::copy_file(environment("KNIT_PROGRAM"), folder / "knitsources.exe");
    const std::string command = "cd " + quoted(folder.string()) + " && exec timeout -k 5 180 " +
                                environment("KNIT_RUNNER") + " start /wait /unix " +
                                quoted((folder / "knitsources.exe").string()) + " </dev/null >" +
                                quoted(log_.string()) + " 2>&1";
    pid_ = harness::startChild({}, [&] { harness::execute({"/bin/sh", "-c", command}, "sh"); });
  }
  ~ExplorerStart() {
    if (!finished()) {
      ::kill(pid_, SIGTERM);
      waitFor(pid_);
    }
  }
  ExplorerStart(const ExplorerStart&) = delete;
  ExplorerStart& operator=(const ExplorerStart&) = delete;

  // Looks without waiting; a start that cannot be waited for has ended.
  bool finished() {
    if (!finished_) {
      int raw = 0;
      const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
      if (done == pid_) status_ = statusOf(raw);
      finished_ = done == pid_ || (done < 0 && errno != EINTR);
    }
    return finished_;
  }
  // Waits up to `limit` for the end; the exit status, or -1 if it runs on.
  int waitForEnd(std::chrono::seconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; !finished();) {
      if (std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(50ms);
    }
    return status_;
  }
  // What Wine's own standard streams got: none of the program's output.
  std::string log() const { return readBytes(log_); }
  // For a failure's message: the status it ended with, or that it runs on.
  std::string outcome() {
    return finished() ? "the start ended with status " + std::to_string(status_) : "the start runs on";
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = notWaitable;
};

// Every window mapped on the display while it lives, however briefly: xev
// reports the root window's map events to a file.
class MapWatch {
 public:
  explicit MapWatch(const fs::path& log) : log_(log) {
    if (!haveTool("xev")) return;
    watching_ = true;
    pid_ = harness::startChild({}, [&] {
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      harness::execute({"xev", "-root", "-event", "substructure"});
    });
    std::this_thread::sleep_for(500ms);  // xev has selected the events by then
  }
  ~MapWatch() { stop(); }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  bool watching() const { return watching_; }
  // The number of windows mapped so far.
  int maps() const {
    const std::string events = readBytes(log_);
    int count = 0;
    for (std::size_t at = events.find("MapNotify"); at != std::string::npos; at = events.find("MapNotify", at + 1))
      ++count;
    return count;
  }
  void stop() {
    if (pid_ <= 0) return;
    std::this_thread::sleep_for(300ms);  // events of the last moments arrive
    ::kill(pid_, SIGTERM);
    waitFor(pid_);
    pid_ = -1;
  }

 private:
  fs::path log_;
  bool watching_ = false;
  pid_t pid_ = -1;
};

class Explorer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder());
    before = visibleWindows();
  }
  fs::path folder() const { return dir / "case"; }

  // The windows shown since the test began, with their titles, seen while
  // waiting up to `limit` for one titled `title` (or for `start` to end).
  std::map<std::string, std::string> watch(ExplorerStart& start, std::chrono::seconds limit,
                                           const std::string& title = "") {
    std::map<std::string, std::string> shown;
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      // Names are read again each time: a console gets its title after it
      // is shown.
      for (const std::string& id : visibleWindows())
        if (!before.count(id)) shown[id] = windowName(id);
      if (!title.empty())
        for (const auto& [id, name] : shown)
          if (name == title) return shown;
      if (start.finished()) break;
      std::this_thread::sleep_for(50ms);
    }
    return shown;
  }

  TempDir dir;
  std::set<std::string> before;
};

TEST_F(Explorer, ASuccessShowsNoWindowAndEndsWithStatus0) {
  copySampleTree(folder());
  const Merge reference = mergeSampleTree(KNIT_PROGRAM_PATH);
  ASSERT_EQ(reference.status, 0);
  MapWatch maps(dir / "maps.log");
  ExplorerStart start(folder());
  const auto shown = watch(start, 120s);
  EXPECT_EQ(start.waitForEnd(10s), 0) << start.log();
  maps.stop();
  EXPECT_TRUE(shown.empty()) << shown.begin()->second;
  if (maps.watching()) {
    EXPECT_EQ(maps.maps(), 0) << "a window was shown, if only for a moment";
  }
  EXPECT_EQ(readBytes(folder() / "gmp2.s"), reference.merged);
}

struct FailureCase {
  const char* what;
  void (*setUp)(const fs::path& folder);
};

// The window stays while no key comes; one key that is not Enter ends the
// run, so the console reads without line input.
TEST_F(Explorer, AFailureShowsTheTitledWindowUntilOneKey) {
  const std::vector<FailureCase> cases = {
      {"no sources at all", [](const fs::path&) {}},
      {"the fourth source missing",
       [](const fs::path& folder) {
         copySampleTree(folder);
         fs::remove(inputPath(folder, 3));
       }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directory(folder());
    c.setUp(folder());
    MapWatch maps(dir / "maps.log");
    ExplorerStart start(folder());
    const auto shown = watch(start, 120s, keyWaitTitle);
    std::string window;
    for (const auto& [id, name] : shown)
      if (name == keyWaitTitle) window = id;
    ASSERT_NE(window, "") << "no window titled \"" << keyWaitTitle << "\"; "
                          << (shown.empty() ? "none shown" : "shown: " + shown.begin()->second) << "; "
                          << start.outcome() << start.log();
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(start.finished()) << "the window must wait for a key";
    EXPECT_TRUE(visibleWindows().count(window));
    CommandResult key = run("xdotool windowfocus --sync " + window + " key k");
    EXPECT_EQ(key.status, 0) << key.output;
    EXPECT_EQ(start.waitForEnd(30s), 255) << start.log();
    EXPECT_FALSE(visibleWindows().count(window)) << "the window closes with the program";
    // The watch that sees no window on success sees this one.
    if (maps.watching()) {
      EXPECT_GE(maps.maps(), 1);
    }
    // The message went to the console window, not to any stream of Wine's.
    EXPECT_EQ(start.log().find("knitSources"), std::string::npos) << start.log();
    // The gmp2.s that this run created went with the program.
    EXPECT_FALSE(fs::exists(folder() / "gmp2.s"));
  }
}

// Ctrl+C in the failure window counts as the key: the run still ends
// with -1, not with the status of a process that Ctrl+C ended.
TEST_F(Explorer, CtrlCInTheFailureWindowEndsTheRunWithMinusOne) {
  ExplorerStart start(folder());  // no sources at all
  const auto shown = watch(start, 120s, keyWaitTitle);
  std::string window;
  for (const auto& [id, name] : shown)
    if (name == keyWaitTitle) window = id;
  ASSERT_NE(window, "") << "no window titled \"" << keyWaitTitle << "\"; " << start.outcome() << start.log();
  std::this_thread::sleep_for(1500ms);
  ASSERT_FALSE(start.finished()) << "the window must wait for a key";
  CommandResult key = run("xdotool windowfocus --sync " + window + " key ctrl+c");
  EXPECT_EQ(key.status, 0) << key.output;
  EXPECT_EQ(start.waitForEnd(30s), 255) << start.log();
}

}  // namespace
