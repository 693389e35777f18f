/*
 * Stands between the tests' table order and the renamer, which records definitions in the order
 * they are met: a list is walked backwards wherever one becomes the other.
 */
#include "support/renaming.h"

#include <algorithm>

#include "merge/label_scan.h"

namespace testing_support {

merge::Renamer numberLabels(const std::vector<std::string>& ordered, std::int64_t first, std::uint64_t hashBase) {
  // Labels in table order are the definitions read backwards: the last
  // definition comes first among those of one length.
  merge::Renamer table(hashBase);
  for (auto label = ordered.rbegin(); label != ordered.rend(); ++label) table.labels().define(*label);
  table.prepareSecondPass(first);
  return table;
}

std::vector<plain::RenamePair> pairsOf(const merge::Renamer& table) {
  const merge::LabelSet& labels = table.labels();
  std::vector<std::string> definitions;
  for (auto id = labels.definitions().rbegin(); id != labels.definitions().rend(); ++id)
    definitions.emplace_back(labels.label(*id));
  // The plain rule numbers the whole list first; the loop below then overwrites the slot of each
  // label's first pair with what the table holds, so a wrong place or mark shows up as a
  // difference from the plain list.
  std::vector<plain::RenamePair> pairs = plain::numberLabels(plain::orderLabels(definitions), table.index().order.firstNumber());
  merge::MarkText mark;
  for (std::uint32_t id = 0; id < labels.size(); ++id) {
    const std::uint32_t k = table.index().order.firstPair(id);
    // An index past the plain rule's pairs gives an empty list instead of a write beyond the end.
    if (k >= pairs.size()) return {};
    pairs[k] = {std::string(labels.label(id)), std::string(labels.label(id)) + std::string(mark.of(table.index().order.numberOf(k)))};
  }
  return pairs;
}

std::string rewritten(const std::string& line, merge::Renamer& table) {
  std::string out;
  table.rewrite(line, [&](std::string_view bytes) { out += bytes; });
  return out;
}

std::vector<std::string> collectLabels(textio::Reader& file) {
  merge::LabelSet labels;
  merge::collectDefinitions(file, labels);
  std::vector<std::string> found;
  for (auto id = labels.definitions().rbegin(); id != labels.definitions().rend(); ++id)
    found.emplace_back(labels.label(*id));
  return found;
}

}  // namespace testing_support
