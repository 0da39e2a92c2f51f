// `Cursor`: a byte container with a 64-bit position, readable, seekable and,
// over a vector, writable. Writing past the end pads with zero bytes.
#pragma once

#include <cstring>
#include <type_traits>

#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

// Writes `data` at `*pos`, zero-filling up to the position first and
// overwriting before appending; always takes all of `data`.
inline Result<usize> vec_write(u64& pos, Vec<u8>& vec, Bytes data) {
  if (pos > static_cast<u64>(static_cast<usize>(-1)))
    return Err(Error::new_(ErrorKind::InvalidInput,
                           "cursor position exceeds maximum possible vector length"));
  usize p = static_cast<usize>(pos);
  usize len = vec.len();
  if (len < p) {
    vec.reserve(p - len);
    ::memset(vec.as_ptr() + len, 0, p - len);
    vec.set_len(p);
    len = p;
  }
  usize overwrite = data.len() < len - p ? data.len() : len - p;
  if (overwrite) ::memmove(vec.as_ptr() + p, data.ptr, overwrite);
  vec.extend_from_slice(data.from(overwrite));
  pos = pos + data.len();
  return Ok(data.len());
}

// `T` is `Vec<u8>` (owned), `Vec<u8>*` (an exclusive reference) or `Bytes`.
template <class T>
class Cursor : public Read<Cursor<T>>, public BufRead<Cursor<T>>, public Write<Cursor<T>> {
 public:
  explicit Cursor(T inner) : inner_(static_cast<T&&>(inner)), pos_(0) {}
  T into_inner() { return static_cast<T&&>(inner_); }
  const T& get_ref() const { return inner_; }
  T& get_mut() { return inner_; }
  u64 position() const { return pos_; }
  void set_position(u64 p) { pos_ = p; }

  Bytes bytes() const {
    if constexpr (::std::is_same_v<T, Vec<u8>>)
      return inner_.as_slice();
    else if constexpr (::std::is_same_v<T, Vec<u8>*>)
      return inner_->as_slice();
    else
      return inner_;
  }

  Result<Bytes> fill_buf() {
    Bytes b = bytes();
    usize start = pos_ < b.len() ? static_cast<usize>(pos_) : b.len();
    return Ok(b.from(start));
  }
  void consume(usize n) { pos_ += n; }
  Result<usize> read(Slice<u8> out) {
    Bytes avail = fill_buf().value();
    usize n = out.len() < avail.len() ? out.len() : avail.len();
    if (n) ::memcpy(out.ptr, avail.ptr, n);
    pos_ += n;
    return Ok(n);
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (IoSliceMut& b : bufs) {
      usize n = read(b.as_mut_slice()).value();
      total += n;
      if (n < b.len()) break;
    }
    return Ok(total);
  }
  Initializer initializer() const { return Initializer::nop(); }

  Result<u64> seek(SeekFrom style) {
    u64 base;
    i64 off;
    switch (style.tag) {
      case SeekFrom::Start:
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
      u64 back = static_cast<u64>(-(off + 1)) + 1;  // |off| without overflow
      overflow = back > base;
      target = base - back;
    }
    if (overflow)
      return Err(Error::new_(ErrorKind::InvalidInput,
                             "invalid seek to a negative or overflowing position"));
    pos_ = target;
    return Ok(pos_);
  }

  Result<usize> write(Bytes data)
    requires(!::std::is_same_v<T, Bytes>)
  {
    return vec_write(pos_, vec(), data);
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs)
    requires(!::std::is_same_v<T, Bytes>)
  {
    usize total = 0;
    for (const IoSlice& b : bufs) total += TARN_TRY(vec_write(pos_, vec(), b.as_slice()));
    return Ok(total);
  }
  Result<Unit> flush() { return Ok(); }

 private:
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
