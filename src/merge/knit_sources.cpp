#include "merge/knit_sources.h"

#include <array>
#include <bit>

#include "merge/label_scan.h"
#include "merge/rename/rename.h"
#include "textio/process/fatal_stop.h"
#include "textio/process/process_state.h"

namespace merge {

namespace {

// The steps of the merge, as running out of memory inside one names it.
constexpr textio::Operation listingInputs{false, "knitSources: inputPaths: out of memory"};
constexpr textio::Operation collecting{false, "knitSources: collectLabels: out of memory"};
constexpr textio::Operation numbering{false, "knitSources: numberLabels: out of memory"};
constexpr textio::Operation rewriting{false, "knitSources: rewriteLine: out of memory"};

[[noreturn]] void cantOpen(std::string_view name) {
  textio::fatal("knitSources: can't open file " + std::string(name));
}
[[noreturn]] void cantRead(const std::string& path) { textio::fatal("knitSources: can't read file " + path); }
[[noreturn]] void cantRename() { textio::fatal("knitSources: rewriteLine: line too long to rename"); }
[[noreturn]] void cantWrite(std::string_view outputName) {
  textio::fatal("knitSources: can't write file " + std::string(outputName));
}

// A rewritten line's way to the output: each mark is put in place right
// after the bytes before it (RenameTable's emit), and the line end goes
// with the last bytes.
struct LineOut {
  textio::Writer& output;
  bool ended;  // whether the line had a line end

  void operator()(std::string_view bytes) const { textio::writeBytes(output, bytes); }
  char* withRoom(std::string_view bytes, std::size_t more) const {
    return textio::writeBytesWithRoom(output, bytes, more);
  }
  void placed(const char* end) const { textio::placed(output, end); }
  void finish(std::string_view rest) const {
    if (ended) {
      textio::writeLine(output, rest);
    } else {
      textio::writeBytes(output, rest);
    }
  }
};

// The second pass: every line, rewritten, to the output.  A failed read
// stops the run before the line it cut short is passed on, and the first
// failed write stops it before anything more is written.
void copyRewritten(textio::Reader& input, const std::string& path, RenameTable& table,
                   textio::Writer& output) {
  textio::InOperation step(rewriting);
  // The renaming of a line with an 'L' is a call of its own, so that the
  // lines without one, copied in the loop, do not pay for its registers.
  auto renameLine = [&](std::string_view body, bool ended, std::size_t firstL) KNIT_NEVER_INLINE {
    try {
      table.rewrite(body, LineOut{output, ended}, firstL);
    } catch (const PieceTooLong&) {
      cantRename();
    }
  };
  auto rewriteLine = [&](std::string_view body, bool ended, std::size_t firstL) KNIT_ALWAYS_INLINE {
    // Only a line that holds an 'L' can hold a label.
    if (firstL == std::string_view::npos) {
      LineOut{output, ended}.finish(body);
    } else {
      renameLine(body, ended, firstL);
    }
    if (textio::hasFailed(output)) cantWrite(textio::fileName(output));
  };
  // A line that lies whole in the input's buffer is renamed there; a longer
  // one is read out whole first, and its new text goes straight to the
  // output, never held.
  if (!table.looksAhead()) {
    if (!textio::forEachLine(input, 'L', rewriteLine)) cantRead(path);
    return;
  }
  // Each readied line is rewritten once LookAhead::depth more lines are
  // readied after it, the lines between (definitions, lines without an
  // 'L', which have nothing to ready) held with it up to `room`; every
  // line held is rewritten before the reader moves on.  Counting only the
  // readied lines keeps a look-up's steps apart by the work of lines that
  // look up, where definitions come between them.
  struct Held {
    std::string_view body;
    bool ended;
    std::size_t firstL;
  };
  constexpr std::size_t depth = LookAhead::depth, room = 32;  // a power of two: no division a line
  std::array<Held, room> held{};
  std::size_t taken = 0, done = 0;
  auto rewriteHeld = [&] {
    const Held& line = held[done++ % room];
    rewriteLine(line.body, line.ended, line.firstL);
  };
  // Readying pays where many lines name a label; where few do (a quarter,
  // say, or where most are definitions, which the hint serves and expect
  // leaves alone), holding every line costs more than the misses it hides.
  // So a buffer is read ahead only where more than a third of the lines of
  // the one before held an 'L' after their first byte.  (A half left most
  // buffers of a source that defines and names each label once unreadied:
  // at 320,000 labels a source, 1.73 x the time, 11 pairs.)
  bool ahead = true;
  std::size_t lines = 0, linesWithL = 0;
  auto hold = [&](std::string_view body, bool ended, std::size_t firstL) {
    ++lines;
    linesWithL += firstL != std::string_view::npos && firstL != 0;
    if (!ahead) return rewriteLine(body, ended, firstL);
    table.expect(body, firstL);
    while (table.readiedWaiting() > depth || taken - done == room) rewriteHeld();
    held[taken++ % room] = {body, ended, firstL};
  };
  auto drain = [&] {
    while (done < taken) rewriteHeld();
    ahead = 3 * linesWithL > lines;
    lines = linesWithL = 0;
  };
  if (!textio::forEachLine(input, 'L', hold, drain)) cantRead(path);
}

// Refuses an output that is one of the inputs under another name (a link),
// before anything is written into it.  An input that cannot be looked at
// is refused later, at its open.
void refuseOutputAmongInputs(std::span<const std::string> paths, std::string_view outputName) {
  textio::FileIdentity output;
  if (!textio::fileIdentity(outputName, output)) cantOpen(outputName);
  for (const std::string& path : paths) {
    textio::FileIdentity input;
    if (textio::fileIdentity(path, input) && input == output) cantOpen(path);
  }
}

}  // namespace

std::array<std::string, 7> inputPaths() {
  textio::InOperation step(listingInputs);
  std::array<std::string, 7> paths;
  for (std::size_t k = 0; k < paths.size(); ++k) paths[k] = std::string(InputPrefix) + std::string(InputNames[k]);
  return paths;
}

std::int64_t processSource(const std::string& path, std::int64_t labelCounter, textio::Writer& output,
                           SourceWork& work) {
  textio::Reader* input = textio::openText(path, textio::modeReadText);
  if (input == nullptr) cantOpen(path);

  work.table.clear();
  {
    textio::InOperation step(collecting);
    collectDefinitions(*input, work.table.labels());
  }
  if (textio::hasFailed(*input)) cantRead(path);
  if (!textio::rewind(*input)) textio::fatal("knitSources: seek failed");

  const std::int64_t found = static_cast<std::int64_t>(work.table.labels().definitions().size());
  {
    textio::InOperation step(numbering);
    work.table.number(labelCounter);
  }
  copyRewritten(*input, path, work.table, output);
  // The second pass read up to the size taken at open without falling
  // short; a file of another size now was cut or grown in between.
  if (!textio::keptItsSize(*input)) cantRead(path);
  if (!textio::closeText(*input)) cantRead(path);
  return labelCounter + found;
}

void knitSources(std::span<const std::string> paths, std::string_view outputName) {
  SourceWork work;
  knitSources(paths, outputName, work);
}

void knitSources(std::span<const std::string> paths, std::string_view outputName, SourceWork& work) {
  textio::Writer* output = textio::openText(outputName, textio::modeAppendText);
  if (output == nullptr) cantOpen(outputName);
  refuseOutputAmongInputs(paths, outputName);
  std::int64_t labelCounter = 0;
  for (const std::string& path : paths) labelCounter = processSource(path, labelCounter, *output, work);
  if (!textio::closeText(*output)) cantWrite(outputName);
}

}  // namespace merge
