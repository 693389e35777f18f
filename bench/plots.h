// The benchmark's figures as pictures: SVG drawn by gnuplot, where it is
// installed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// One tree's ratio to the design floor: the median of the pairs and
// their range.
struct RatioPoint {
  std::string shape;  // the tree's shape, one line of the plot each
  double labels;      // per source
  double median, low, high;
};

// One family's time at each size it ran to.
struct FamilySeries {
  std::string name;
  std::vector<double> bytes;    // the family's sources, in all
  std::vector<double> seconds;  // the program's best time at that size
};

// Whether gnuplot can be run from PATH.
bool havePlotter();

// Writes `dir`/bench-ratio.svg (the ratio to the floor against the labels
// per source, a line for each shape, log x) when `ratios` holds any, and
// `dir`/bench-families.svg (the time per byte against the bytes, log-log, a
// panel for each kind of family, so that a linear family is flat) when
// `families` does, each beside the gnuplot script that drew it
// (bench-ratio.gp, bench-families.gp, the data inline), so that a plot can
// be drawn again in another format.  Returns
// false, after a message, when a plot could not be drawn.
bool writePlots(const std::filesystem::path& dir, const std::vector<RatioPoint>& ratios,
                const std::vector<FamilySeries>& families);

}  // namespace bench
