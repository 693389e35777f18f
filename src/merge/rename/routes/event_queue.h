// A queue of items taken smallest key first, where no key pushed is below
// the last one taken (a radix heap): the completing piece's events, whose
// keys are (pair, boundary), are pushed only at or after the event being
// taken (point 5: an event waits for a pair not before the one whose run
// made it).  An item lies in the bucket of the highest bit in which its key
// differs from the last key taken, and moves to a lower bucket only when
// its bucket is emptied: each push costs O(1), each item moves at most 64
// times, and the buckets are read and written in order, which a binary
// heap of millions of events is not.
//
// Memory: the items, in 65 vectors; while a bucket is emptied its items
// are held twice.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merge {

template <typename Item>
class EventQueue {
 public:
  void clear() {
    for (std::vector<Item>& bucket : buckets_) bucket.clear();
    last_ = 0;
    size_ = 0;
  }
  bool empty() const { return size_ == 0; }

  void push(const Item& item) {
    assert(item.key() >= last_);
    buckets_[static_cast<std::size_t>(std::bit_width(item.key() ^ last_))].push_back(item);
    ++size_;
  }
  // Takes an item of the smallest key (not empty()).
  Item pop() {
    assert(size_ > 0);
    if (buckets_[0].empty()) {
      std::size_t b = 1;
      while (buckets_[b].empty()) ++b;
      std::vector<Item>& bucket = buckets_[b];
      std::uint64_t least = bucket[0].key();
      for (const Item& item : bucket) least = item.key() < least ? item.key() : least;
      last_ = least;
      // Every item of the bucket differs from the new last key below bit
      // b - 1: each goes to a lower bucket.
      for (const Item& item : bucket) buckets_[static_cast<std::size_t>(std::bit_width(item.key() ^ last_))].push_back(item);
      // A large bucket's room is given back: the items have moved on, and
      // every bucket keeping its largest room would hold several times the
      // queue.
      if (bucket.capacity() > 4096) {
        std::vector<Item>().swap(bucket);
      } else {
        bucket.clear();
      }
    }
    const Item item = buckets_[0].back();
    buckets_[0].pop_back();
    --size_;
    return item;
  }

 private:
  std::array<std::vector<Item>, 65> buckets_;
  std::uint64_t last_ = 0;  // the key last taken
  std::size_t size_ = 0;
};

}  // namespace merge
