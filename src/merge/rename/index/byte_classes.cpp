#include "merge/rename/index/byte_classes.h"

#include <string_view>

#include "merge/rename/rename_rule.h"

namespace merge {

void ByteClasses::build(const LabelSet& labels) {
  bool held[256] = {};
  // Eight bytes a round, as the label bytes are many and each costs only a
  // store.
  const std::string_view all = labels.allBytes();
  std::size_t at = 0;
  for (; at + 8 <= all.size(); at += 8)
    for (std::size_t k = 0; k < 8; ++k) held[static_cast<unsigned char>(all[at + k])] = true;
  for (; at < all.size(); ++at) held[static_cast<unsigned char>(all[at])] = true;
  for (int byte = 0; byte < 256; ++byte)
    class_[byte] = static_cast<std::uint8_t>((byte == 'L' ? classL : 0) |
                                             (held[byte] ? (wordChars[byte] ? classWordInLabels : classOtherInLabels) : 0));
}

}  // namespace merge
