// A queue of items taken smallest key first, where no key pushed is below
// the last one taken (a radix heap): the completing piece's events, whose
// keys are (pair, boundary), are pushed only at or after the event being
// taken (point 5: an event waits for a pair not before the one whose mark
// made it).  An item lies in the bucket of the highest bit in which its key
// differs from the last key taken, and moves to a lower bucket only when
// its bucket is emptied: each push costs O(1), each item moves at most 64
// times, and the buckets are read and written in order, which a binary
// heap of millions of events is not.
//
// Up to a few thousand items it is a binary heap, quicker for them.
//
// Memory: the items, in 65 vectors; while a bucket is emptied its items
// are held twice.
#pragma once

#include <algorithm>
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
    heap_.clear();
    radix_ = false;
    for (std::vector<Item>& bucket : buckets_) bucket.clear();
    last_ = 0;
    size_ = 0;
    filled_ = 0;
  }
  bool empty() const { return size_ == 0; }

  void push(const Item& item) {
    assert(item.key() >= last_);
    ++size_;
    if (radix_) return place(item);
    heap_.push_back(item);
    std::push_heap(heap_.begin(), heap_.end(), later);
    if (heap_.size() > heapMost) spill();
  }
  // Takes an item of the smallest key (not empty()).
  Item pop() {
    assert(size_ > 0);
    if (!radix_) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      const Item item = heap_.back();
      heap_.pop_back();
      --size_;
      last_ = item.key();
      return item;
    }
    if (buckets_[0].empty()) {
      // The lowest bucket that holds items, from the mask of them.
      assert(filled_ != 0);
      const auto b = static_cast<std::size_t>(std::countr_zero(filled_)) + 1;
      filled_ &= filled_ - 1;
      std::vector<Item>& bucket = buckets_[b];
      std::uint64_t least = bucket[0].key();
      for (const Item& item : bucket) least = item.key() < least ? item.key() : least;
      last_ = least;
      // Every item of the bucket differs from the new last key below bit
      // b - 1: each goes to a lower bucket.
      for (const Item& item : bucket) place(item);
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
  // Too many for a heap that stays in the caches: into the buckets, for
  // good (every item is at or after the last key taken).  Apart, so that
  // push stays small enough to be inlined where events are made.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  void spill() {
    for (const Item& queued : heap_) place(queued);
    heap_.clear();
    radix_ = true;
  }

  // A few thousand items, a piece of ordinary length's, are quicker in a binary heap,
  // which moves an item log2(n) times where the buckets may move it up to 64.
  static constexpr std::size_t heapMost = 4096;
  static bool later(const Item& a, const Item& b) { return a.key() > b.key(); }

  void place(const Item& item) {
    const auto b = static_cast<std::size_t>(std::bit_width(item.key() ^ last_));
    buckets_[b].push_back(item);
    if (b > 0) filled_ |= std::uint64_t{1} << (b - 1);
  }

  std::vector<Item> heap_;
  bool radix_ = false;  // the items are in the buckets, not the heap
  std::array<std::vector<Item>, 65> buckets_;
  std::uint64_t filled_ = 0;  // bit b - 1: bucket b holds items
  std::uint64_t last_ = 0;  // the key last taken
  std::size_t size_ = 0;
};

}  // namespace merge
