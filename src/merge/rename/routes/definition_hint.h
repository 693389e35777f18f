// The definition lines' hint: the label pass recorded the definitions in
// file order, and the second pass meets their lines in the same order, so
// that the label a definition line begins with is known without a
// look-up.  Only a hint: a piece is taken as that label only where its
// bytes are the label's, and the place in the definitions moves on at
// every line that defines the next one, whatever its piece, so that one
// line the hint cannot serve does not leave the rest unserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/rename_rule.h"

namespace merge {

class DefinitionHint {
 public:
  // Back to the first definition, for the second pass of a source.
  void restart() { next_ = 0; }
  // How many definitions the lines so far have passed.
  std::size_t place() const { return next_; }

  // Takes the next definition where `line` (without its line end) defines
  // its label: it begins with the label, then ':' and a non-word byte or
  // the end.  Such a line is that definition's own: every line before it
  // that did so was an earlier definition.  If so, `label` is its id, the
  // place moves on and the answer is true.
  bool takeIfDefinesNext(const LabelSet& labels, std::string_view line, std::uint32_t& label) {
    const std::vector<std::uint32_t>& definitions = labels.definitions();
    if (next_ >= definitions.size()) return false;
    const std::uint32_t id = definitions[next_];
    const std::size_t length = labels.length(id);
    if (line.size() <= length || line[length] != ':' || !isBoundary(line, length + 1) ||
        std::memcmp(labels.label(id).data(), line.data(), length) != 0)
      return false;
    ++next_;
    label = id;
    return true;
  }

 private:
  std::size_t next_ = 0;
};

}  // namespace merge
