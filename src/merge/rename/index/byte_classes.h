// Which bytes the labels of one source hold: a stretch that is a label
// holds only such bytes, so a line falls into pieces of them.  Each byte's
// class tells, in one look, whether labels hold it, whether it is a word
// byte and whether it is an 'L', as the scan of a piece asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "merge/rename/labels/label_set.h"

namespace merge {

class ByteClasses {
 public:
  static constexpr std::uint8_t classL = 1, classWordInLabels = 2, classOtherInLabels = 4;
  static constexpr std::uint8_t inLabels = classWordInLabels | classOtherInLabels;

  void build(const LabelSet& labels);
  const std::uint8_t* table() const { return class_; }
  bool inSomeLabel(unsigned char byte) const { return (class_[byte] & inLabels) != 0; }

  // The end of the piece that begins at the 'L' bytes[from]: the first place
  // after it whose byte labels do not hold, or size.  `seen` gets the
  // classes of the bytes in between, which tell whether the piece holds
  // another 'L' or a non-word byte.  A byte at a time: the pieces that
  // come here are few (a short one is found in short_labels.h).
  std::size_t pieceEnd(const char* bytes, std::size_t from, std::size_t size, std::uint8_t& seen) const {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t to = from + 1;
    std::uint8_t classes = 0;
    for (; to < size; ++to) {
      const std::uint8_t c = class_[text[to]];
      if ((c & inLabels) == 0) break;
      classes |= c;
    }
    seen = classes;
    return to;
  }

 private:
  std::uint8_t class_[256] = {};
};

}  // namespace merge
