// Running the built program in a temporary directory and looking at what it
// left: its streams, its status and the files.
//
// KNIT_PROGRAM names the program to run (default: the native build) and
// KNIT_RUNNER an optional command to run it with, such as a Windows
// emulator; KNIT_WINDOWS=1 says that the program is the Windows build.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "knit-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// In a child that runs a merge in-process: works in `dir`, reads nothing
// from standard input and writes its standard output and error to the files
// "stdout" and "stderr" in `logs`.  False when it cannot enter `dir`.
inline bool enterMergeChild(const fs::path& dir, const fs::path& logs) {
  if (::chdir(dir.c_str()) != 0) return false;
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open((logs / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = ::open((logs / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  return true;
}

inline const std::array<std::string, 7>& inputNames() {
  static const std::array<std::string, 7> names = {"add_n.s", "addmul_1.s", "lshift.s", "mul_1.s",
                                                   "rshift.s", "sub_n.s",   "submul_1.s"};
  return names;
}

inline fs::path inputPath(const fs::path& dir, std::size_t k) {
  return dir / "gmp-2.0.2" / "mpn" / ("tmp-" + inputNames()[k]);
}

inline std::string literalInputPath(std::size_t k) { return "gmp-2.0.2\\mpn\\tmp-" + inputNames()[k]; }

inline void writeInputs(const fs::path& dir, const std::array<std::string, 7>& inputs) {
  for (std::size_t k = 0; k < inputs.size(); ++k) writeBytes(inputPath(dir, k), inputs[k]);
}

inline std::array<std::string, 7> sampleInputs() {
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(KNIT_SAMPLE_TREE, k));
  return inputs;
}

inline bool runsWindowsBuild() {
  const char* flag = std::getenv("KNIT_WINDOWS");
  return flag != nullptr && std::string(flag) == "1";
}

struct RunOptions {
  std::string input;               // standard input bytes (a file)
  bool closeStandardInput = false;  // start with no standard input at all
  std::optional<rlim_t> fileSizeLimit;
  std::optional<rlim_t> addressSpaceLimit;  // bytes of address space
};

struct RunResult {
  int status = -1;  // exit status, or 1000 + signal number
  std::string out, err;
};

struct Started {
  pid_t pid = -1;
  int keyboard = -1;  // write end of the child's standard input
};

inline std::vector<std::string> commandLine() {
  std::vector<std::string> args;
  if (const char* runner = std::getenv("KNIT_RUNNER"); runner != nullptr && *runner) {
    std::istringstream words(runner);
    for (std::string word; words >> word;) args.push_back(word);
  }
  const char* program = std::getenv("KNIT_PROGRAM");
  args.push_back(program != nullptr && *program ? program : KNIT_PROGRAM_PATH);
  return args;
}

// In a child process: becomes the program (or its runner).
[[noreturn]] inline void execProgram() {
  std::vector<std::string> args = commandLine();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(122);
}

// Starts the program in `dir` with the given standard input descriptor and
// standard output and error going to files in `logs`.
inline pid_t spawn(const fs::path& dir, const fs::path& logs, int inputFd, const RunOptions& options) {
  std::string out = (logs / "stdout").string(), err = (logs / "stderr").string();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(120);
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o < 0 || e < 0) ::_exit(121);
  ::dup2(o, 1);
  ::dup2(e, 2);
  // Last, so that no descriptor opened here can land on a closed 0.
  if (options.closeStandardInput) ::close(0);
  else if (inputFd >= 0) ::dup2(inputFd, 0);
  ::setsid();  // no controlling terminal: nothing may reach one
  if (options.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.addressSpaceLimit) {
    rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  execProgram();
}

inline int waitFor(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// Runs to the end with standard input read from a file holding options.input.
inline RunResult runIn(const fs::path& dir, const RunOptions& options = {}) {
  TempDir logs;
  writeBytes(logs / "stdin", options.input);
  int in = ::open((logs / "stdin").c_str(), O_RDONLY);
  RunResult result;
  result.status = waitFor(spawn(dir, logs.path(), in, options));
  ::close(in);
  result.out = readBytes(logs / "stdout");
  result.err = readBytes(logs / "stderr");
  return result;
}

// Starts the program with a pipe as standard input, for a caller that
// decides when the key is pressed.
class Interactive {
 public:
  explicit Interactive(const fs::path& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = spawn(dir, logs_.path(), fds[0], {});
    ::close(fds[0]);
    keyboard_ = fds[1];
  }
  ~Interactive() {
    if (keyboard_ >= 0) ::close(keyboard_);
    if (pid_ > 0 && !finished_) waitFor(pid_);
  }
  bool running() {
    int raw;
    if (finished_) return false;
    if (::waitpid(pid_, &raw, WNOHANG) == 0) return true;
    finished_ = true;
    return false;
  }
  // Waits until the program has written its message, and so reached the
  // key wait; false if it ended or 60 seconds passed first.
  bool waitForMessage() {
    for (int tries = 0; tries < 6000; ++tries) {
      if (!readBytes(logs_ / "stdout").empty() || !readBytes(logs_ / "stderr").empty()) return running();
      if (!running()) return false;
      ::usleep(10000);
    }
    return false;
  }
  void pressKey() {
    [[maybe_unused]] auto n = ::write(keyboard_, "k", 1);
  }
  RunResult finish() {
    RunResult result;
    result.status = waitFor(pid_);
    finished_ = true;
    result.out = readBytes(logs_ / "stdout");
    result.err = readBytes(logs_ / "stderr");
    return result;
  }

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  int keyboard_ = -1;
  bool finished_ = false;
};

// The merge as it must come out, worked out here from the rule itself:
// lines split as the text layer splits them, labels found on definition
// lines, renamed with `rewrite`, and every LF written as CR LF.
template <typename Rewrite>
std::string expectedMergeWith(const std::array<std::string, 7>& inputs, Rewrite rewrite) {
  std::string merged;
  long long counter = 0;
  for (const std::string& text : inputs) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF ends it
      line += text[i];
      if (text[i] == '\n') lines.push_back(std::move(line)), line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    std::vector<std::string> labels;  // last definition first
    for (const std::string& l : lines) {
      if (l.size() < 3 || l[0] != 'L') continue;
      for (std::size_t c = 1; c < l.size(); ++c) {
        unsigned char next = c + 1 < l.size() ? static_cast<unsigned char>(l[c + 1]) : ' ';
        if (l[c] == ':' && !std::isalnum(next)) {
          labels.insert(labels.begin(), l.substr(0, c));
          break;
        }
      }
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& l : lines) {
      std::string out = rewrite(l, labels, counter);
      for (char c : out) {
        if (c == '\n') merged += '\r';
        merged += c;
      }
    }
    counter += static_cast<long long>(labels.size());
  }
  return merged;
}

}  // namespace testing_support
