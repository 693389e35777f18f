/*
 * Tries each long label's prefixes from the longest down and links the first that is itself a
 * label.
 */
#include "merge/rename/index/prefix_links.h"

#include "merge/rename/rename_rule.h"

namespace merge {

void PrefixLinks::build(const LabelSet& labels, const LabelLengths& lengths) {
  prefix_.clear();
  for (std::uint32_t id = 0; id < labels.size(); ++id) {
    const std::string_view label = labels.label(id);
    if (label.size() <= 16) continue;
    LineHashes hashes(labels.hash(), label, prefixHashes_);
    for (std::size_t q = label.size() - 1; q >= 1; --q) {
      // Both tests come before the hash and the look-up, sparing them for most cuts that cannot
      // match.
      if (wordChars[static_cast<unsigned char>(label[q])] || !lengths.has(q)) continue;
      const std::uint32_t found = labels.find(label.data(), q, hashes.of(0, q));
      if (found != LabelSet::none) {
        // Filled at the first link, so an empty prefix_ lets beginsWith answer false at once.
        if (prefix_.empty()) prefix_.assign(labels.size(), LabelSet::none);
        prefix_[id] = found;
        break;
      }
    }
  }
}

}  // namespace merge
