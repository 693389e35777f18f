/*
 * Turns benchmark results into gnuplot scripts and runs gnuplot on each to draw an SVG beside it.
 * writePlots is the way in: it looks for gnuplot on PATH, has ratioScript or familiesScript build
 * the whole script as a string, and passes that to draw, which saves it and starts the child
 * process. The data travels inside the script as named blocks, so a script can be run again by
 * itself. Both builders scan their points for the axis ranges first, then write settings, data
 * blocks and plot commands in that order, since a block has to exist before a plot names it.
 */
#include "plots.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/child.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// Returns the first executable match in PATH order, searching /usr/bin and /bin when PATH is
// unset. An empty result means there is none, which is what havePlotter tests; a PATH that is set
// but empty gives that at once.
std::string findPlotter() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    // An empty entry, as between the colons of "/bin::/opt", stands for the current directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/gnuplot";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs gnuplot on `script` in its own directory; whether it succeeded.
bool plot(const fs::path& script) {
  // The scripts name their output by file name alone, so the child has to run in the script's
  // directory for the SVG to land beside it.
  const std::string plotter = findPlotter(), dir = script.parent_path().string(), file = script.filename().string();
  harness::ChildSetUp setUp;
  setUp.dir = dir;
  return harness::waitFor(harness::startChild(setUp, [&] { harness::execute({plotter, file}); })) == 0;
}

// A gnuplot string: single quotes, a quote doubled.
std::string gnuplotString(const std::string& text) {
  // Inside single quotes gnuplot leaves backslashes alone, so the quote is the one character to
  // treat: it's becomes 'it''s'.
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// 1280000 as "1.28M", 20000 as "20k".
std::string countName(double n) {
  char text[32];
  if (n >= 1e6) {
    std::snprintf(text, sizeof text, "%gM", n / 1e6);
  } else if (n >= 1e3) {
    std::snprintf(text, sizeof text, "%gk", n / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%g", n);
  }
  return text;
}

// 65536 as "64 KiB", in powers of 2.
std::string bytesName(double bytes) {
  char text[32];
  if (bytes >= 1 << 20) {
    std::snprintf(text, sizeof text, "%g MiB", bytes / (1 << 20));
  } else {
    // Sizes below 1 KiB come out as fractions, 512 as "0.5 KiB".
    std::snprintf(text, sizeof text, "%g KiB", bytes / 1024);
  }
  return text;
}

const char* const header =
    "set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'\n"
    "set grid xtics ytics lc '#dddddd'\n"
    "set key inside left top box opaque\n";

std::string ratioScript(const fs::path& svg, const std::vector<RatioPoint>& ratios) {
  std::ostringstream s;
  s << header << "set output " << gnuplotString(svg.filename().string()) << "\n"
    << "set title 'time over the design floor: median of paired runs on one core, bars the range'\n"
    << "set logscale x\nset xlabel 'labels per source'\nset ylabel 'time / design floor'\n";
  // Shapes in order of first appearance; the index here names the data block and picks the colour
  // further down.
  std::vector<std::string> shapes;
  for (const RatioPoint& r : ratios)
    if (std::find(shapes.begin(), shapes.end(), r.shape) == shapes.end()) shapes.push_back(r.shape);
  // The starting values lose to any real point, so at least one ratio is needed for a usable
  // range; writePlots skips this plot when there are none.
  double least = 1e300, most = 0, highest = 0;
  for (const RatioPoint& r : ratios) {
    least = std::min(least, r.labels);
    most = std::max(most, r.labels);
    highest = std::max(highest, r.high);
  }
  // Room above the highest bar for the key.
  s << "set yrange [0:" << std::max(highest, 3.0) * 1.45 << "]\n";
  // The x axis is logarithmic, so the margin is a factor on each side. It also keeps the range
  // open when a single count was measured: 20000 alone gives 12500 to 32000.
  s << "set xrange [" << least / 1.6 << ":" << most * 1.6 << "]\n";
  // A tic at each count measured.
  std::vector<double> counts;
  for (const RatioPoint& r : ratios)
    if (std::find(counts.begin(), counts.end(), r.labels) == counts.end()) counts.push_back(r.labels);
  std::sort(counts.begin(), counts.end());
  s << "set xtics (";
  for (std::size_t i = 0; i < counts.size(); ++i) s << (i ? ", " : "") << gnuplotString(countName(counts[i])) << " " << counts[i];
  s << ")\n";
  // Each row holds the count, the median, the low and the high, the column order that yerrorlines
  // reads with "using 1:2:3:4".
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    s << "$shape" << i << " << EOD\n";
    for (const RatioPoint& r : ratios)
      if (r.shape == shapes[i]) s << r.labels << " " << r.median << " " << r.low << " " << r.high << "\n";
    s << "EOD\n";
  }
  // All curves belong to one plot command, so the shapes below are appended with commas and the
  // line ends only after the last.
  s << "plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', "
       "3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x'";
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // With more than four shapes the colours repeat: the fifth is drawn in the first one's.
    static const char* const colours[] = {"#1f5fbf", "#8e3ab0", "#3a8e8e", "#b05a1f"};
    s << ", $shape" << i << " using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '" << colours[i % 4] << "' title "
      << gnuplotString(shapes[i]);
  }
  s << "\n";
  return s.str();
}

// The families by kind, a panel each, so that no panel holds more lines
// than its styles tell apart.  A family named in no kind (one added to the
// table since) goes to the panels of the others.
struct Kind {
  const char* title;
  std::vector<std::string_view> names;
};

// Order matters twice: panels appear in this order, and a family's place among those that ran
// picks its line style. Keep each kind to panelLines names, as the style tables are indexed
// without a check.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"long lines and long labels", {"jumptable", "lline", "llabel", "longlabel", "longline", "widenumbers"}},
      {"definitions, prefixes and continuations", {"manydefs", "distinct", "prefix", "nested", "continuation"}},
      {"many labels: keys that collide or not", {"collide", "random8", "tops8", "tops16", "random16"}},
      {"new names that complete or are held", {"completes", "overlaps", "longcompletable", "longholder", "manyholders"}},
      {"dotted labels: near misses and chains", {"dotz", "dotzlines", "dotzheld", "dotchain"}},
      {"dotted chains held, and the automaton", {"dotchainheld", "dotchainallheld", "automaton"}},
  };
  return all;
}

// As many lines as a panel tells apart: a colour (Okabe and Ito's, which
// stay apart for colour-blind readers too), a point and a dash each.
constexpr std::size_t panelLines = 6;
const char* const lineColours[panelLines] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#000000"};
const int linePoints[panelLines] = {7, 5, 9, 11, 13, 3};
const int lineDashes[panelLines] = {1, 2, 4, 5, 3, 1};

std::string familiesScript(const fs::path& svg, const std::vector<FamilySeries>& families) {
  // The panels: each kind that ran, in the table's order, then the rest in
  // panels of at most panelLines.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> panels;
  // Marks the series that already have a panel, so that none is drawn twice and the leftovers can
  // be found afterwards.
  std::vector<bool> placed(families.size(), false);
  for (const Kind& kind : kinds()) {
    std::vector<std::size_t> members;
    for (std::string_view name : kind.names)
      for (std::size_t i = 0; i < families.size(); ++i)
        if (!placed[i] && families[i].name == name) {
          members.push_back(i);
          placed[i] = true;
        }
    if (!members.empty()) panels.emplace_back(kind.title, members);
  }
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (placed[i]) continue;
    // A new panel is opened when the last one belongs to a kind or is full, so eight leftover
    // families make a panel of six and one of two.
    if (panels.empty() || panels.back().first != "other families" || panels.back().second.size() == panelLines)
      panels.emplace_back("other families", std::vector<std::size_t>{});
    panels.back().second.push_back(i);
  }

  // Nanoseconds per byte: 0.002 s over 1000000 bytes is 2. Sizes and times must be above zero,
  // because both axes are logarithmic and the y tics start from a log10 of the lowest value. Each
  // series needs as many seconds as bytes.
  double least = 1e300, most = 0, lowest = 1e300, highest = 0;
  for (const FamilySeries& f : families)
    for (std::size_t i = 0; i < f.bytes.size(); ++i) {
      least = std::min(least, f.bytes[i]);
      most = std::max(most, f.bytes[i]);
      const double perByte = f.seconds[i] * 1e9 / f.bytes[i];
      lowest = std::min(lowest, perByte);
      highest = std::max(highest, perByte);
    }
  // Two columns unless there is a single panel, with the rows rounded up: five panels take three
  // rows, and so a height of 140 + 330 * 3 = 1130.
  const std::size_t columns = panels.size() == 1 ? 1 : 2, rows = (panels.size() + columns - 1) / columns;
  std::ostringstream s;
  s << "set terminal svg size " << (columns == 1 ? 720 : 1260) << "," << 140 + 330 * rows
    << " dynamic font 'sans,12' background '#ffffff'\n"
    << "set output " << gnuplotString(svg.filename().string()) << "\n"
    << "set grid xtics ytics mytics lc '#dddddd', lc '#f0f0f0'\n"
    << "set key outside right top vertical Left reverse samplen 2 font ',11'\n"
    // Room on the right for the longest name, the same in every panel, so
    // that the panels line up.
    << "set lmargin 9\nset rmargin 24\n"
    << "set logscale xy\nset format y '%g'\n"
    << "set xlabel 'bytes of the sources'\nset ylabel 'ns per byte'\n";
  // The same axes in every panel, so that panels compare.  A tic at every
  // power of 4 from 1 KiB that the sizes span.
  s << "set xtics (";
  // Tics below the range are skipped, so the comma depends on whether one has been written, not on
  // the loop's position.
  bool first = true;
  for (double tic = 1024; tic <= most * 1.5; tic *= 4) {
    if (tic < least / 1.5) continue;
    s << (first ? "" : ", ") << gnuplotString(bytesName(tic)) << " " << tic;
    first = false;
  }
  s << ") rotate by -30 font ',10'\n";
  s << "set xrange [" << least / 1.5 << ":" << most * 1.5 << "]\n"
    << "set yrange [" << lowest / 1.5 << ":" << highest * 1.5 << "]\n";
  // A tic at 1, 2 and 5 of each power of 10 that the times span.
  s << "set ytics (";
  first = true;
  // Rounding the exponent down starts at or below the lower edge, so no tic is missed. With times
  // from 4.5 to 40 the range is 3 to 60: decade 1 gives only 5, decade 10 gives 10, 20 and 50, and
  // 100 ends the loop.
  for (double decade = std::pow(10, std::floor(std::log10(lowest / 1.5))); decade <= highest * 1.5; decade *= 10)
    for (double step : {1.0, 2.0, 5.0}) {
      const double tic = decade * step;
      if (tic < lowest / 1.5 || tic > highest * 1.5) continue;
      s << (first ? "" : ", ") << tic;
      first = false;
    }
  s << ")\n";

  // The blocks hold raw bytes and seconds; the plot command does the division, so the script keeps
  // the measurements themselves.
  for (std::size_t i = 0; i < families.size(); ++i) {
    s << "$family" << i << " << EOD\n";
    for (std::size_t j = 0; j < families[i].bytes.size(); ++j)
      s << families[i].bytes[j] << " " << families[i].seconds[j] << "\n";
    s << "EOD\n";
  }
  // Two lines of title: gnuplot reads \n as a line end in double quotes.
  s << "set multiplot layout " << rows << "," << columns
    << " title \"the families: the program's time per byte of its sources, against their bytes\\n"
       "a flat line grows linearly, one that rises 4 x per 4 x of bytes as a square; "
       "at the left, the process's start-up is most of the time\" font ',13'\n";
  for (const auto& [title, members] : panels) {
    s << "set title " << gnuplotString(title) << "\nplot ";
    for (std::size_t k = 0; k < members.size(); ++k) {
      // Two indices are at work: i is the family's place in the whole list and names its data
      // block, while k is its place in the panel and picks colour, point and dash.
      const std::size_t i = members[k];
      s << (k ? ", " : "") << "$family" << i << " using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '"
        << lineColours[k] << "' pt " << linePoints[k] << " dt " << lineDashes[k] << " title "
        << gnuplotString(families[i].name);
    }
    s << "\n";
  }
  s << "unset multiplot\n";
  return s.str();
}

bool draw(const fs::path& svg, const fs::path& script, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the script is completely on
  // disk before gnuplot opens it.
  std::ofstream(script) << text;
  if (plot(script)) {
    std::printf("plot written: %s\n", svg.string().c_str());
    return true;
  }
  std::printf("gnuplot could not draw %s\n", svg.string().c_str());
  return false;
}

}  // namespace

bool havePlotter() { return !findPlotter().empty(); }

// Returns false only when gnuplot was run and a drawing failed. A machine without gnuplot, or a
// call with nothing measured, counts as success.
bool writePlots(const fs::path& dir, const std::vector<RatioPoint>& ratios, const std::vector<FamilySeries>& families) {
  if (!havePlotter()) {
    std::printf("gnuplot is not installed: the plots are left out\n");
    return true;
  }
  // The error is dropped here because a directory that could not be made shows up when the drawing
  // fails.
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  // The results are joined with &=, which does not short-circuit, so the second plot is tried even
  // after the first has failed.
  bool drawn = true;
  if (!ratios.empty())
    drawn &= draw(dir / "bench-ratio.svg", dir / "bench-ratio.gp", ratioScript(dir / "bench-ratio.svg", ratios));
  // Families without a measurement are left out before the script is built, so they take no place
  // in a panel or its key.
  std::vector<FamilySeries> ran;
  for (const FamilySeries& f : families)
    if (!f.bytes.empty()) ran.push_back(f);
  if (!ran.empty())
    drawn &= draw(dir / "bench-families.svg", dir / "bench-families.gp", familiesScript(dir / "bench-families.svg", ran));
  return drawn;
}

}  // namespace bench
