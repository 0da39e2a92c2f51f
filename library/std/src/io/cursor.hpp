// `Cursor`: a byte container with a 64-bit position, readable, seekable and,
// over a vector, writable. Writing past the end pads with zero bytes.
#pragma once

#include <cstring>
#include <type_traits>

#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

namespace detail {
inline Error past_max_vec_len() {
  return Error::new_(ErrorKind::InvalidInput, "cursor position exceeds maximum possible vector length");
}
}  // namespace detail

// Writes `data` at `*pos`, zero-filling up to the position first and
// overwriting before appending; takes all of `data` or, when the vector
// cannot grow that far, nothing. The room is reserved before anything
// changes, so a failed write leaves the vector and the position as they were.
inline Result<usize> vec_write(u64& pos, Vec<u8>& vec, Bytes data) {
  if (pos > static_cast<u64>(static_cast<usize>(-1))) return Err(detail::past_max_vec_len());
  usize p = static_cast<usize>(pos);
  usize end;
  if (__builtin_add_overflow(p, data.len(), &end)) return Err(detail::past_max_vec_len());
  usize len = vec.len();
  if (end > len) {
    auto room = vec.try_reserve(end - len);
    if (room.is_err()) {
      if (room.error().is_capacity_overflow()) return Err(detail::past_max_vec_len());
      return Err(Error::new_(ErrorKind::Other, "out of memory growing the vector to the cursor position"));
    }
  }
  if (len < p) {
    ::memset(vec.as_ptr() + len, 0, p - len);
    vec.set_len(p);
    len = p;
  }
  usize overwrite = data.len() < len - p ? data.len() : len - p;
  if (overwrite) ::memmove(vec.as_ptr() + p, data.ptr, overwrite);
  vec.extend_from_slice(data.from(overwrite));
  pos = end;
  return Ok(data.len());
}

/// Reads, writes and seeks in memory: a byte container with a 64-bit
/// position. `T` is `Vec<u8>` (owned), `Vec<u8>*` (a vector the cursor
/// borrows) or `Bytes` (read-only: writing is a compile error). Reads stop
/// at the end of the data; writes overwrite from the position, append past
/// the end and fill a gap left by seeking beyond the end with zero bytes.
/// @snippet io.cpp cursor
template <class T>
class Cursor : public Read<Cursor<T>>, public BufRead<Cursor<T>>, public Write<Cursor<T>> {
 public:
  /// A cursor at position 0 over `inner`.
  explicit Cursor(T inner) : inner_(static_cast<T&&>(inner)), pos_(0) {}
  /// Hands back the container.
  T into_inner() { return static_cast<T&&>(inner_); }
  /// The container.
  const T& get_ref() const { return inner_; }
  /// The container, to change; the position stays as it is.
  T& get_mut() { return inner_; }
  /// The position: the offset of the next read or write.
  u64 position() const { return pos_; }
  /// Moves to `p`, also beyond the end.
  void set_position(u64 p) { pos_ = p; }

  /// All the bytes of the container, whatever the position.
  Bytes bytes() const {
    if constexpr (::std::is_same_v<T, Vec<u8>>)
      return inner_.as_slice();
    else if constexpr (::std::is_same_v<T, Vec<u8>*>)
      return inner_->as_slice();
    else
      return inner_;
  }

  /// The bytes from the position to the end (empty beyond the end); never an
  /// error.
  Result<Bytes> fill_buf() {
    Bytes b = bytes();
    // Compared in 64 bits before narrowing, so a position past the end yields an empty slice.
    usize start = pos_ < b.len() ? static_cast<usize>(pos_) : b.len();
    return Ok(b.from(start));
  }
  /// Moves the position on by `n`.
  void consume(usize n) { pos_ += n; }
  /// Copies from the position as much as fits in `out` and moves on; 0 at or
  /// beyond the end. Never an error.
  Result<usize> read(Slice<u8> out) {
    // `fill_buf` has no error path here, so `value()` always finds a slice.
    Bytes avail = fill_buf().value();
    usize n = out.len() < avail.len() ? out.len() : avail.len();
    if (n) ::memcpy(out.ptr, avail.ptr, n);
    pos_ += n;
    return Ok(n);
  }
  /// Reads into the slices in order until one is left short.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (IoSliceMut& b : bufs) {
      usize n = read(b.as_mut_slice()).value();
      total += n;
      // A slice left partly unfilled means the data has run out.
      if (n < b.len()) break;
    }
    return Ok(total);
  }
  /// Buffers are not zeroed: the cursor only writes into them.
  Initializer initializer() const { return Initializer::nop(); }

  /// Moves the position and returns it. A target before 0 or beyond the
  /// 64-bit range is the `InvalidInput` error "invalid seek to a negative or
  /// overflowing position", and the position stays.
  Result<u64> seek(SeekFrom style) {
    u64 base;
    i64 off;
    switch (style.tag) {
      case SeekFrom::Start:
        // An absolute position is taken as it is, even past the end.
        pos_ = style.start;
        return Ok(pos_);
      case SeekFrom::End: base = bytes().len(); off = style.offset; break;
      default: base = pos_; off = style.offset; break;
    }
    u64 target;
    bool overflow;
    if (off >= 0) {
      overflow = __builtin_add_overflow(base, static_cast<u64>(off), &target);
    } else {
      // For the smallest i64, off + 1 negates to 2^63 - 1 and the final 1 is added unsigned,
      // giving 2^63.
      u64 back = static_cast<u64>(-(off + 1)) + 1;  // |off| without overflow
      // From the end of 10 bytes, -3 gives 7, while -11 is refused because 11 exceeds 10; the
      // wrapped `target` is then never used.
      overflow = back > base;
      target = base - back;
    }
    if (overflow)
      return Err(Error::new_(ErrorKind::InvalidInput,
                             "invalid seek to a negative or overflowing position"));
    // Stored only after the check, so a failed seek leaves the position where it was.
    pos_ = target;
    return Ok(pos_);
  }

  /// Writes all of `data` at the position (see the class) and moves past it;
  /// not for `Cursor<Bytes>`. A position beyond the end grows the vector up
  /// to it. When the vector cannot grow that far, nothing is written and the
  /// position stays: an end beyond the largest vector is the `InvalidInput`
  /// error "cursor position exceeds maximum possible vector length", memory
  /// the allocator refuses the `Other` error "out of memory growing the
  /// vector to the cursor position".
  Result<usize> write(Bytes data)
    requires(!::std::is_same_v<T, Bytes>)
  {
    return vec_write(pos_, vec(), data);
  }
  /// Writes the slices in order, as `write` does. A slice that cannot be
  /// written ends the call: with the count of the slices before it, or its
  /// error when it is the first.
  Result<usize> write_vectored(Slice<const IoSlice> bufs)
    requires(!::std::is_same_v<T, Bytes>)
  {
    usize total = 0;
    for (const IoSlice& b : bufs) {
      Result<usize> n = vec_write(pos_, vec(), b.as_slice());
      if (n.is_err()) {
        if (total == 0) return n;
        break;
      }
      total += n.value();
    }
    return Ok(total);
  }
  /// Does nothing.
  Result<Unit> flush() { return Ok(); }

 private:
  // The body doesn't fit `Bytes`, but a template member is compiled only when used, and the
  // `requires` clauses on both callers keep that case out.
  Vec<u8>& vec() {
    if constexpr (::std::is_same_v<T, Vec<u8>*>)
      return *inner_;
    else
      return inner_;
  }
  T inner_;
  u64 pos_;
};

}  // namespace tarn::std::io
