// Which bytes the labels of one source hold: a stretch that is a label
// holds only such bytes, so a line falls into pieces of them.  Each byte's
// class tells, in one look, whether labels hold it, whether it is a word
// byte and whether it is an 'L', as the scan of a piece asks.
#pragma once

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

 private:
  std::uint8_t class_[256] = {};
};

}  // namespace merge
