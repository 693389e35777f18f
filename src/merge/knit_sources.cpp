#include "merge/knit_sources.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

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
// after the bytes before it (the renamer's emit), and the line end goes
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

// The second pass: every line, rewritten, to the output.  The lines of a
// buffer are all readied before any is written, so that their look-ups'
// misses overlap (Renamer::ready); whole lines without an 'L' come, and
// go out, together.  A failed read stops the run before the line it cut
// short is passed on, and the first failed write stops it before anything
// more is written.
void copyRewritten(textio::Reader& input, const std::string& path, Renamer& renamer, textio::Writer& output) {
  textio::InOperation step(rewriting);
  // A line that lies whole in the buffer is handed in there, and stays
  // until the buffer is drained; a line longer than the buffer, read out
  // whole, comes alone between two drains.
  struct Take {
    const Renamer& renamer;
    // Room for the lines of a buffer, grown as a buffer ends more lines.
    std::vector<ReadyLine> lines = std::vector<ReadyLine>(64);
    std::size_t count = 0;

    ReadyLine& next() {
      if (count == lines.size()) lines.resize(2 * count);
      return lines[count++];
    }
    void operator()(std::string_view body, bool ended, std::size_t firstL, std::size_t secondL) {
      ReadyLine& line = next();
      line.text = body;
      line.ended = ended;
      line.firstL = firstL;
      line.oneL = firstL != std::string_view::npos && secondL == std::string_view::npos;
      line.plain = false;
      renamer.ready(line);
    }
    void operator()(std::string_view plainLines) {
      ReadyLine& line = next();
      line = ReadyLine{};
      line.text = plainLines;
      line.plain = true;
    }
  } take{renamer};
  auto drain = [&] {
    std::vector<ReadyLine>& lines = take.lines;
    const std::size_t count = take.count;
    const std::span<ReadyLine> ready(lines.data(), count);
    renamer.startLookAhead(ready);
    for (std::size_t k = 0; k < count; ++k) {
      renamer.lookAhead(ready, k);
      const ReadyLine& line = lines[k];
      if (line.plain) {
        textio::writeLines(output, line.text);
      } else {
        try {
          renamer.rewrite(line, LineOut{output, line.ended});
        } catch (const PieceTooLong&) {
          cantRename();
        }
      }
      if (textio::hasFailed(output)) cantWrite(textio::fileName(output));
    }
    take.count = 0;
  };
  if (!textio::forEachLine(input, 'L', take, drain)) cantRead(path);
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
                           Renamer& renamer) {
  textio::Reader* input = textio::openText(path, textio::modeReadText);
  if (input == nullptr) cantOpen(path);

  renamer.clear();
  {
    textio::InOperation step(collecting);
    collectDefinitions(*input, renamer.labels());
  }
  if (textio::hasFailed(*input)) cantRead(path);
  if (!textio::rewind(*input)) textio::fatal("knitSources: seek failed");

  const std::int64_t found = static_cast<std::int64_t>(renamer.labels().definitions().size());
  {
    textio::InOperation step(numbering);
    renamer.prepareSecondPass(labelCounter);
  }
  copyRewritten(*input, path, renamer, output);
  // The second pass read up to the size taken at open without falling
  // short; a file of another size now was cut or grown in between.
  if (!textio::keptItsSize(*input)) cantRead(path);
  if (!textio::closeText(*input)) cantRead(path);
  return labelCounter + found;
}

void knitSources(std::span<const std::string> paths, std::string_view outputName) {
  Renamer renamer;
  knitSources(paths, outputName, renamer);
}

void knitSources(std::span<const std::string> paths, std::string_view outputName, Renamer& renamer) {
  textio::Writer* output = textio::openText(outputName, textio::modeAppendText);
  if (output == nullptr) cantOpen(outputName);
  refuseOutputAmongInputs(paths, outputName);
  std::int64_t labelCounter = 0;
  for (const std::string& path : paths) labelCounter = processSource(path, labelCounter, *output, renamer);
  if (!textio::closeText(*output)) cantWrite(outputName);
}

}  // namespace merge
