// Internal: the hash table under `HashMap` and `HashSet`.
// The open-addressing table under `HashMap`: a power-of-two array of slots
// with one control byte each (EMPTY, DELETED, or the top 7 bits of the
// element's hash), probed 16 control bytes at a time with SSE2 compares.
// The table never hashes or compares by itself: callers pass the hash and
// an equality test, and a hasher for growth. A panicking hasher during
// growth leaves the old table as it was; nothing here loses an element.
#pragma once

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/alloc/raw_vec.hpp"
#include "tarn/core/ptr.hpp"
#include "tarn/core/result.hpp"

namespace tarn::std::collections::hash::table {

inline constexpr u8 EMPTY = 0xFF;
inline constexpr u8 DELETED = 0x80;
inline constexpr usize GROUP_WIDTH = 16;

// The control bytes of an empty table that owns no memory.
alignas(16) inline constexpr u8 EMPTY_GROUP[GROUP_WIDTH] = {EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY,
                                                            EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY};

// Sixteen control bytes; each match is a bit mask, bit i for byte i.
struct Group {
  typedef char V16 __attribute__((vector_size(16)));
  V16 v;

  static Group load(const u8* p) {
    Group g;
    ::memcpy(&g.v, p, GROUP_WIDTH);
    return g;
  }
  static u32 movemask(V16 x) { return static_cast<u32>(__builtin_ia32_pmovmskb128(x)); }
  u32 match_byte(u8 b) const {
    V16 splat = V16{} + static_cast<char>(b);
    return movemask((V16)(v == splat));
  }
  u32 match_empty() const { return match_byte(EMPTY); }
  // EMPTY and DELETED are the bytes with the top bit set.
  u32 match_empty_or_deleted() const { return movemask(v); }
  u32 match_full() const { return ~match_empty_or_deleted() & 0xFFFF; }
};

inline u8 h2(u64 hash) { return static_cast<u8>(hash >> 57); }
inline bool is_full(u8 c) { return (c & 0x80) == 0; }

// Buckets hold 7/8 of their count (all but one below 8).
inline usize bucket_mask_to_capacity(usize mask) { return mask < 8 ? mask : (mask + 1) / 8 * 7; }
inline bool capacity_to_buckets(usize cap, usize* out) {
  if (cap < 8) {
    *out = cap < 4 ? 4 : 8;
    return true;
  }
  if (cap > ~usize(0) / 8) return false;
  usize adjusted = cap * 8 / 7;
  if (adjusted > (usize(1) << 62)) return false;
  *out = ::std::bit_ceil(adjusted);
  return true;
}

template <class T>
class RawTable {
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<T>;

 public:
  RawTable() : ctrl_(const_cast<u8*>(EMPTY_GROUP)), bucket_mask_(0), items_(0), growth_left_(0) {}
  RawTable(RawTable&& o) noexcept
      : ctrl_(o.ctrl_), bucket_mask_(o.bucket_mask_), items_(o.items_), growth_left_(o.growth_left_) {
    o.forget_buckets();
  }
  RawTable& operator=(RawTable&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      RawTable dead(static_cast<RawTable&&>(*this));
      ctrl_ = o.ctrl_;
      bucket_mask_ = o.bucket_mask_;
      items_ = o.items_;
      growth_left_ = o.growth_left_;
      o.forget_buckets();
    }
    return *this;
  }
  RawTable(const RawTable&) = delete;
  ~RawTable() noexcept(NOTHROW_DROP) { clear_and_free(); }

  usize len() const { return items_; }
  usize buckets() const { return is_singleton() ? 0 : bucket_mask_ + 1; }
  usize capacity() const { return items_ + growth_left_; }
  T* slot(usize i) const { return slots() + i; }

  // The bucket whose element `eq` accepts, among those whose hash shares
  // the top 7 bits; false when none.
  //
  // In a large table the control bytes and the slot are two cache misses;
  // the element is most often in the first slots of the group, so with
  // `EARLY_SLOT` its line is requested at once instead of after the control
  // bytes arrive. That halves the wait of a hit but sends every miss on a
  // useless trip to memory. Behind a slow hash (SipHash) few lookups are in
  // flight at once and the shorter wait wins; behind a cheap one many are,
  // and the wasted trips cost more than the hits gain (measured on 10^6
  // keys with the fast hasher: hits 6% faster, misses 35% slower).
  template <bool EARLY_SLOT = true, class Eq>
  bool find(u64 hash, Eq&& eq, usize* out) const {
    u8 tag = h2(hash);
    usize pos = static_cast<usize>(hash) & bucket_mask_;
    // (A prefetch never faults, even for the empty table's shared group.
    // The address is formed as an integer: for that group it lies before
    // the array, which compilers that fold a constant key would report.)
    if constexpr (EARLY_SLOT)
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<usize>(ctrl_) -
                                                       ctrl_offset(bucket_mask_ + 1) + pos * sizeof(T)));
    usize stride = 0;
    for (;;) {
      Group g = Group::load(ctrl_ + pos);
      for (u32 m = g.match_byte(tag); m != 0; m &= m - 1) {
        usize i = (pos + static_cast<usize>(::std::countr_zero(m))) & bucket_mask_;
        if (eq(*slot(i))) [[likely]] {
          *out = i;
          return true;
        }
      }
      if (g.match_empty() != 0) [[likely]]
        return false;
      stride += GROUP_WIDTH;
      pos = (pos + stride) & bucket_mask_;
    }
  }

  // Makes room for `additional` more elements, rehashing with `hasher`.
  template <class Hash>
  Result<Unit, TryReserveError> try_reserve(usize additional, Hash&& hasher) {
    if (additional <= growth_left_) [[likely]]
      return Ok();
    usize new_items;
    if (__builtin_add_overflow(items_, additional, &new_items)) return Err(TryReserveError::capacity_overflow());
    usize full = bucket_mask_to_capacity(bucket_mask_);
    // Mostly tombstones: the same size again clears them.
    if (!is_singleton() && new_items <= full / 2) return resize(full, hasher);
    return resize(new_items > full + 1 ? new_items : full + 1, hasher);
  }
  template <class Hash>
  void reserve(usize additional, Hash&& hasher) {
    ::tarn::alloc::raw_vec::handle_reserve(try_reserve(additional, hasher));
  }

  // Moves `*value` into a free slot for `hash`; room must have been made.
  usize insert_no_grow(u64 hash, T* value) {
    usize i = find_insert_slot(hash);
    u8 old = ctrl_[i];
    growth_left_ -= old == EMPTY;
    set_ctrl(i, h2(hash));
    core::ptr::relocate(slot(i), value);
    ++items_;
    return i;
  }

  // Moves the element of bucket `i` out into `*out`.
  void erase(usize i, T* out) {
    usize before = (i - GROUP_WIDTH) & bucket_mask_;
    u32 empty_before = Group::load(ctrl_ + before).match_empty();
    u32 empty_after = Group::load(ctrl_ + i).match_empty();
    // A probe that found this group full went on; a DELETED mark keeps it
    // going. Where no probe can have passed, the slot is EMPTY again.
    usize leading = empty_before == 0 ? GROUP_WIDTH : static_cast<usize>(::std::countl_zero(empty_before << 16));
    usize trailing = empty_after == 0 ? GROUP_WIDTH : static_cast<usize>(::std::countr_zero(empty_after));
    u8 c;
    if (leading + trailing >= GROUP_WIDTH) {
      c = DELETED;
    } else {
      c = EMPTY;
      ++growth_left_;
    }
    set_ctrl(i, c);
    --items_;
    core::ptr::relocate(out, slot(i));
  }

  // Full buckets in order.
  class FullBuckets {
   public:
    FullBuckets() = default;
    FullBuckets(const u8* ctrl, usize items)
        : ctrl_(ctrl), pos_(0), left_(items),
          bits_(items ? Group::load(ctrl).match_full() : 0) {}
    bool next(usize* out) {
      if (left_ == 0) return false;
      while (bits_ == 0) {
        pos_ += GROUP_WIDTH;
        bits_ = Group::load(ctrl_ + pos_).match_full();
      }
      *out = pos_ + static_cast<usize>(::std::countr_zero(bits_));
      bits_ &= bits_ - 1;
      --left_;
      return true;
    }
    usize len() const { return left_; }

   private:
    const u8* ctrl_ = EMPTY_GROUP;
    usize pos_ = 0, left_ = 0;
    u32 bits_ = 0;
  };
  FullBuckets full_buckets() const { return FullBuckets(ctrl_, items_); }

  // Drops every element, keeping the memory.
  void clear() noexcept(NOTHROW_DROP) {
    drop_elements();
    if (!is_singleton()) {
      ::memset(ctrl_, EMPTY, bucket_mask_ + 1 + GROUP_WIDTH);
      growth_left_ = bucket_mask_to_capacity(bucket_mask_);
    }
  }

  // Gives up the buckets without touching elements (they moved elsewhere).
  void free_buckets() {
    if (!is_singleton()) Global::dealloc(reinterpret_cast<u8*>(slots()), layout_for(bucket_mask_ + 1));
    forget_buckets();
  }

 private:
  bool is_singleton() const { return ctrl_ == EMPTY_GROUP; }
  void forget_buckets() {
    ctrl_ = const_cast<u8*>(EMPTY_GROUP);
    bucket_mask_ = 0;
    items_ = 0;
    growth_left_ = 0;
  }
  static usize ctrl_offset(usize buckets) { return (buckets * sizeof(T) + GROUP_WIDTH - 1) & ~(GROUP_WIDTH - 1); }
  static Layout layout_for(usize buckets) {
    usize align = alignof(T) > GROUP_WIDTH ? alignof(T) : GROUP_WIDTH;
    return Layout::from_size_align_unchecked(ctrl_offset(buckets) + buckets + GROUP_WIDTH, align);
  }
  T* slots() const {
    return ::std::launder(reinterpret_cast<T*>(ctrl_ - ctrl_offset(bucket_mask_ + 1)));
  }

  void set_ctrl(usize i, u8 c) {
    ctrl_[i] = c;
    ctrl_[((i - GROUP_WIDTH) & bucket_mask_) + GROUP_WIDTH] = c;
  }
  usize find_insert_slot(u64 hash) const {
    usize pos = static_cast<usize>(hash) & bucket_mask_;
    usize stride = 0;
    for (;;) {
      u32 m = Group::load(ctrl_ + pos).match_empty_or_deleted();
      if (m != 0) {
        usize i = (pos + static_cast<usize>(::std::countr_zero(m))) & bucket_mask_;
        // In a table smaller than a group the match may have wrapped onto
        // a full bucket; the first group has a free one then.
        if (is_full(ctrl_[i])) [[unlikely]]
          i = static_cast<usize>(::std::countr_zero(Group::load(ctrl_).match_empty_or_deleted()));
        return i;
      }
      stride += GROUP_WIDTH;
      pos = (pos + stride) & bucket_mask_;
    }
  }

  // A fresh table for at least `cap` elements, or the reason there is none.
  static Result<RawTable, TryReserveError> with_capacity(usize cap) {
    usize buckets;
    if (!capacity_to_buckets(cap, &buckets) || buckets > (static_cast<usize>(INTPTR_MAX) - 2 * GROUP_WIDTH) / (sizeof(T) + 1))
      return Err(TryReserveError::capacity_overflow());
    Layout l = layout_for(buckets);
    u8* base = Global::alloc(l);
    if (!base) return Err(TryReserveError::alloc_error(l));
    RawTable t;
    t.ctrl_ = base + ctrl_offset(buckets);
    t.bucket_mask_ = buckets - 1;
    t.growth_left_ = bucket_mask_to_capacity(t.bucket_mask_);
    ::memset(t.ctrl_, EMPTY, buckets + GROUP_WIDTH);
    return Ok(static_cast<RawTable&&>(t));
  }

  // Moves every element into a new table. Hashes are all taken before the
  // first element moves, so a panicking hasher leaves this table whole.
  template <class Hash>
  Result<Unit, TryReserveError> resize(usize cap, Hash& hasher) {
    usize want = cap > items_ ? cap : items_;
    auto made = with_capacity(want);
    if (made.is_err()) return Err(made.error());
    RawTable fresh = static_cast<RawTable&&>(made.value());
    // Until the moves are done, `fresh` holds no elements, whatever its
    // control bytes say.
    struct FreeOnly {
      RawTable* t;
      ~FreeOnly() { t->free_buckets(); }
    } guard{&fresh};
    if constexpr (::std::is_trivially_copyable_v<T>) {
      // Copies are bits: the originals stay valid until the swap.
      FullBuckets it = full_buckets();
      usize i;
      while (it.next(&i)) {
        u64 h = hasher(static_cast<const T&>(*slot(i)));
        usize j = fresh.find_insert_slot(h);
        fresh.set_ctrl(j, h2(h));
        ::memcpy(static_cast<void*>(fresh.slot(j)), static_cast<const void*>(slot(i)), sizeof(T));
      }
    } else {
      ::tarn::alloc::raw_vec::RawVec<usize> targets = ::tarn::alloc::raw_vec::RawVec<usize>::with_capacity(items_);
      FullBuckets it = full_buckets();
      usize i, k = 0;
      while (it.next(&i)) {
        u64 h = hasher(static_cast<const T&>(*slot(i)));
        usize j = fresh.find_insert_slot(h);
        fresh.set_ctrl(j, h2(h));
        targets.ptr()[k++] = j;
      }
      it = full_buckets();
      k = 0;
      while (it.next(&i)) core::ptr::relocate(fresh.slot(targets.ptr()[k++]), slot(i));
    }
    fresh.items_ = items_;
    fresh.growth_left_ -= items_;
    // `fresh` takes the old buckets, which the guard then frees.
    swap_with(fresh);
    return Ok();
  }

  void swap_with(RawTable& o) {
    RawTable tmp;
    tmp.ctrl_ = ctrl_, tmp.bucket_mask_ = bucket_mask_, tmp.items_ = items_, tmp.growth_left_ = growth_left_;
    ctrl_ = o.ctrl_, bucket_mask_ = o.bucket_mask_, items_ = o.items_, growth_left_ = o.growth_left_;
    o.ctrl_ = tmp.ctrl_, o.bucket_mask_ = tmp.bucket_mask_, o.items_ = tmp.items_, o.growth_left_ = tmp.growth_left_;
    tmp.forget_buckets();
  }

  void drop_elements() noexcept(NOTHROW_DROP) {
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      // One panicking destructor still lets the others run.
      struct Rest {
        FullBuckets it;
        RawTable* t;
        ~Rest() {
          usize i;
          while (it.next(&i)) t->slot(i)->~T();
        }
      } rest{full_buckets(), this};
      usize i;
      while (rest.it.next(&i)) slot(i)->~T();
    }
    items_ = 0;
  }
  void clear_and_free() noexcept(NOTHROW_DROP) {
    struct Free {
      RawTable* t;
      ~Free() { t->free_buckets(); }
    } f{this};
    drop_elements();
  }

  u8* ctrl_;
  usize bucket_mask_;
  usize items_;
  usize growth_left_;
};

}  // namespace tarn::std::collections::hash::table
