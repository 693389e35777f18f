// The labels one source defines: each distinct label once, in one block of
// bytes, found by its hash in an open-addressing table, and the list of the
// source's definitions in file order.
//
// Memory is a few words per distinct label and one per definition, besides
// the label bytes themselves: a source of millions of definitions, or of
// one huge label, costs about as much again as its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_hash.h"

namespace merge {

class LabelSet {
 public:
  static constexpr std::uint32_t none = 0xffffffffu;

  explicit LabelSet(std::uint64_t hashBase = LabelHash::randomBase()) : hash_(hashBase) {}

  // Empties the set for the next source, keeping the blocks it holds.
  void clear();

  // Records one definition of `label` (not empty), after those recorded so far.
  void define(std::string_view label);

  std::size_t size() const { return starts_.size() - 1; }  // distinct labels
  std::string_view label(std::uint32_t id) const {
    return {bytes_.data() + starts_[id], static_cast<std::size_t>(starts_[id + 1] - starts_[id])};
  }
  std::size_t length(std::uint32_t id) const { return starts_[id + 1] - starts_[id]; }
  // The label id of each definition, in file order.
  const std::vector<std::uint32_t>& definitions() const { return definitions_; }
  std::size_t longest() const { return longest_; }

  // The id of the label that is text[0 .. count), whose hash is `h`, or none.
  std::uint32_t find(const char* text, std::size_t count, std::uint64_t h) const;
  std::uint32_t find(std::string_view text) const { return find(text.data(), text.size(), hash_.of(text)); }

  const LabelHash& hash() const { return hash_; }
  LabelHash& hash() { return hash_; }

 private:
  struct Slot {
    std::uint32_t ref = 0;  // id + 1; 0 for a free slot
    std::uint32_t tag = 0;  // the hash's low bits
  };
  std::size_t home(std::uint64_t h) const {
    // The high bits of a mixed hash, scaled to the table's size.
    const std::uint64_t mixed = (h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(((mixed >> 32) * slots_.size()) >> 32);
  }
  void grow();
  void place(std::uint32_t id, std::uint64_t h);

  LabelHash hash_;
  std::string bytes_;                       // the distinct labels, one after another
  std::vector<std::uint32_t> starts_{0};    // label id's bytes begin at starts_[id]
  std::vector<Slot> slots_;                 // at most two thirds full
  std::vector<std::uint32_t> definitions_;  // a label id per definition line
  std::size_t longest_ = 0;
};

}  // namespace merge
