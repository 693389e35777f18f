#include "textio/process/console.h"

#include <cstdint>

#include "textio/process/process_state.h"

namespace textio {

namespace {

void writeAll(Handle handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    std::uint32_t chunk = count > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(count);
    std::uint32_t put = 0;
    if (!sys().writeFile(handle, bytes, chunk, put) || put == 0) return;  // a lost message
    bytes += put;
    count -= put;
  }
}

void refetch(Handle& handle, StdStream stream) {
  if (handle == noHandle) handle = sys().stdHandle(stream);
}
}  // namespace

void ensureConsole() {
  ProcessState& state = processState();
  if (state.consoleReady) return;
  sys().allocConsole();
  // Streams the starter attached stay in use; only missing ones are fetched.
  refetch(state.standardInput, StdStream::input);
  refetch(state.standardOutput, StdStream::output);
  refetch(state.standardError, StdStream::error);
  state.consoleReady = true;
}

namespace {
// The bytes as they are to `handle`, the stream `stream`; a windowed program
// that has none takes its starter's console.
void answerOn(Handle& handle, StdStream stream, std::string_view text) {
  if (handle == noHandle && sys().attachParentConsole()) handle = sys().stdHandle(stream);
  if (handle != noHandle) writeAll(handle, text.data(), text.size());
}
}  // namespace

void writeAnswer(std::string_view text) { answerOn(processState().standardOutput, StdStream::output, text); }

void writeRefusal(std::string_view text) { answerOn(processState().standardError, StdStream::error, text); }

void writeConsole(Handle handle, std::string_view bytes) {
  ensureConsole();
  if (handle == noHandle) return;  // no console to be had: the message is lost
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    writeAll(handle, bytes.data() + start, i - start);
    writeAll(handle, "\r", 1);
    start = i;  // the LF begins the next run
  }
  writeAll(handle, bytes.data() + start, bytes.size() - start);
}

void waitForKey() {
  sys().setConsoleTitle(keyWaitTitle);
  Handle input = processState().standardInput;
  std::uint32_t mode = 0;
  bool changed = false;
  if (input != noHandle && sys().getConsoleMode(input, mode)) {
    changed = sys().setConsoleMode(input, mode & ~(consoleLineInput | consoleEchoInput));
  }
  char key;
  std::uint32_t got;
  if (input != noHandle) sys().readFile(input, &key, 1, got);
  if (changed) sys().setConsoleMode(input, mode);
  sys().endKeyWait();
}

}  // namespace textio
