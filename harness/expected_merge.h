// The merge as it must come out, worked out from the rule itself and
// sharing no code with the program: the oracle of every test that looks at
// a whole run's output.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testing_support {

// The lines of a source as the text layer hands them out: CR LF and a lone
// LF end a line as one LF; a last line without a line end keeps none.
std::vector<std::string> textLines(const std::string& text);

// The labels that a source's definition lines define, last definition first.
std::vector<std::string> definedLabels(const std::vector<std::string>& lines);

// The seven sources merged, in the order of their names, with every LF
// written as CR LF:
// what a complete run appends to gmp2.s.
std::string expectedMerge(const std::array<std::string, 7>& inputs);

}  // namespace testing_support
