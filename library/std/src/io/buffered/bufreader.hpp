// `BufReader`: reads the inner reader in large blocks and serves small reads
// from memory. Reads at least as large as the buffer bypass it when it is
// empty, so large transfers are not copied twice.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "tarn/alloc/boxed.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

/// A reader that reads its inner reader in large blocks (8 KiB by default)
/// and serves small reads, lines and `fill_buf` from memory. A read at least
/// as large as the buffer skips it when it is empty. `R` is the reader
/// itself, moved in (`BufReader<fs::File>`), or a reference to one
/// (`BufReader<const net::TcpStream&>`). Dropping it loses the bytes read
/// ahead.
/// @snippet io.cpp bufreader
template <class R>
class BufReader : public Read<BufReader<R>>, public BufRead<BufReader<R>> {
 public:
  /// Takes over `inner` with a buffer of `DEFAULT_BUF_SIZE` bytes.
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, static_cast<R&&>(inner)) {}
  /// Takes over `inner` with a buffer of `capacity` bytes. With a capacity of 0
  /// `fill_buf` and the line readers see the end of the stream at once.
  BufReader(usize capacity, R inner) : inner_(static_cast<R&&>(inner)), pos_(0), cap_(0) {
    Vec<u8> v = inner_.initializer().should_initialize() ? Vec<u8>::zeroed(capacity)
                                                        : Vec<u8>::with_capacity(capacity);
    v.set_len(capacity);
    buf_ = v.into_boxed_slice();
  }
  /// The same as the two-argument constructor.
  static BufReader with_capacity(usize capacity, R inner) {
    return BufReader(capacity, static_cast<R&&>(inner));
  }
  /// Moves the reader, its buffer and the bytes in it.
  BufReader(BufReader&&) = default;
  /// Moves the reader, its buffer and the bytes in it.
  BufReader& operator=(BufReader&&) = default;

  /// The inner reader. Reading from it directly skips the buffered bytes.
  const R& get_ref() const { return inner_; }
  /// The inner reader, to change; reading from it directly skips the buffered
  /// bytes.
  R& get_mut() { return inner_; }
  /// Hands back the inner reader; the bytes read ahead are lost.
  R into_inner() { return static_cast<R&&>(inner_); }
  /// The bytes read ahead and not yet consumed.
  Bytes buffer() const { return Bytes(buf_.begin() + pos_, cap_ - pos_); }
  /// The size of the buffer.
  usize capacity() const { return buf_.len(); }

  /// The inner reader's `initializer`.
  Initializer initializer() const { return inner_.initializer(); }

  /// The buffered bytes, reading one block from the inner reader first when
  /// none is left; empty at the end of the stream. The inner reader's error is
  /// returned as it is.
  Result<Bytes> fill_buf() {
    if (pos_ >= cap_) {
      cap_ = TARN_TRY(inner_.read(buf_.as_mut_slice()));
      pos_ = 0;
    }
    return Ok(buffer());
  }
  /// Marks `n` bytes of `fill_buf` as used (at most what is buffered).
  void consume(usize n) { pos_ = pos_ + n < cap_ ? pos_ + n : cap_; }

  /// Reads from the buffer, filling it first when it is empty; the inner
  /// reader's error as it is.
  Result<usize> read(Slice<u8> out) {
    if (pos_ == cap_ && out.len() >= buf_.len()) {
      discard_buffer();
      return inner_.read(out);
    }
    Bytes avail = TARN_TRY(fill_buf());
    usize n = out.len() < avail.len() ? out.len() : avail.len();
    if (n == 1)
      out.ptr[0] = avail.ptr[0];
    else if (n)
      ::memcpy(out.ptr, avail.ptr, n);
    consume(n);
    return Ok(n);
  }

  /// Reads into the slices in order, as `read` does.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (const IoSliceMut& b : bufs) total += b.len();
    if (pos_ == cap_ && total >= buf_.len()) {
      discard_buffer();
      return inner_.read_vectored(bufs);
    }
    Bytes avail = TARN_TRY(fill_buf());
    usize done = 0;
    for (IoSliceMut& b : bufs) {
      if (done == avail.len()) break;
      usize n = b.len() < avail.len() - done ? b.len() : avail.len() - done;
      if (n) ::memcpy(b.as_mut_slice().ptr, avail.ptr + done, n);
      done += n;
    }
    consume(done);
    return Ok(done);
  }

  /// Appends the bytes up to and including `delim` (or to the end) to `out`;
  /// returns the count, 0 at the end. `Interrupted` is retried; on another
  /// error the bytes read so far stay in `out`.
  Result<usize> read_until(u8 delim, Vec<u8>& out) {
    usize read = 0;
    for (;;) {
      if (pos_ >= cap_) {
        Result<usize> n = inner_.read(buf_.as_mut_slice());
        if (n.is_err()) {
          if (n.error().kind() == ErrorKind::Interrupted) continue;
          return n;
        }
        cap_ = n.value();
        pos_ = 0;
      }
      const u8* p = buf_.begin() + pos_;
      usize avail = cap_ - pos_;
      const void* hit = avail ? ::memchr(p, delim, avail) : nullptr;
      usize used = hit ? static_cast<usize>(static_cast<const u8*>(hit) - p) + 1 : avail;
      out.extend_from_slice(Bytes(p, used));
      pos_ += used;
      read += used;
      if (hit || used == 0) return Ok(read);
    }
  }
  /// @private
  // The newline in p[0, n) (or n), noting bytes outside ASCII before it.
  // Most lines end within 32 bytes: two SSE2 compares answer those here,
  // before the call that picks the widest vector scan.
  static usize find_newline(const u8* p, usize n, bool* non_ascii) {
    if (n >= 32) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      __m128i nl = _mm_set1_epi8('\n');
      u32 hits = u32(_mm_movemask_epi8(_mm_cmpeq_epi8(a, nl))) | u32(_mm_movemask_epi8(_mm_cmpeq_epi8(b, nl))) << 16;
      if (hits != 0) {
        unsigned at = unsigned(__builtin_ctz(hits));
        u32 high = u32(_mm_movemask_epi8(a)) | u32(_mm_movemask_epi8(b)) << 16;
        u32 upto = at == 31 ? ~u32(0) : (u32(2) << at) - 1;
        if (high & upto) *non_ascii = true;
        return at;
      }
    }
    return core::str::find_noting_non_ascii(Bytes(p, n), u8('\n'), non_ascii);
  }

  /// Appends one line, its "\n" included, to `text`; returns the count, 0 at
  /// the end of the stream. A line that is not UTF-8 is the `InvalidData`
  /// error "stream did not contain valid UTF-8", and `text` keeps its old
  /// content.
  // One pass per buffer fill finds the newline and notes any byte outside
  // ASCII; only a line holding one is then checked as UTF-8.
  Result<usize> read_line(String& text) {
    Vec<u8>& v = text.as_mut_vec();
    const usize old = v.len();
    bool non_ascii = false;
    Result<usize> ret = Ok(usize(0));
    usize read = 0;
    for (;;) {
      if (pos_ >= cap_) {
        Result<usize> n = inner_.read(buf_.as_mut_slice());
        if (n.is_err()) {
          if (n.error().kind() == ErrorKind::Interrupted) continue;
          ret = static_cast<Result<usize>&&>(n);
          break;
        }
        cap_ = n.value();
        pos_ = 0;
      }
      const u8* p = buf_.begin() + pos_;
      usize avail = cap_ - pos_;
      usize at = find_newline(p, avail, &non_ascii);
      bool hit = at < avail;
      usize used = hit ? at + 1 : avail;
      v.extend_from_slice(Bytes(p, used));
      pos_ += used;
      read += used;
      if (hit || used == 0) {
        ret = Ok(read);
        break;
      }
    }
    if (non_ascii && !core::str::run_utf8_validation(Bytes(v.as_ptr() + old, v.len() - old)).is_ok()) {
      v.truncate(old);
      if (ret.is_err()) return ret;
      return Err(Error::new_(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    }
    return ret;
  }

  /// Appends the buffered bytes and then the rest of the stream to `out`;
  /// returns the count.
  Result<usize> read_to_end(Vec<u8>& out) {
    Bytes held = buffer();
    out.extend_from_slice(held);
    discard_buffer();
    usize n = TARN_TRY(inner_.read_to_end(out));
    return Ok(held.len() + n);
  }
  /// Appends the rest of the stream to `text`; the `InvalidData` error "stream
  /// did not contain valid UTF-8" (and `text` unchanged) when it is not text.
  Result<usize> read_to_string(String& text) {
    return append_to_string(text, [this](Vec<u8>& v) { return read_to_end(v); });
  }

  /// Moves by `offset` bytes from the current position. Within the buffered
  /// bytes nothing is read or discarded; otherwise it is a `seek`. Only where
  /// `R` can seek.
  Result<Unit> seek_relative(i64 offset)
    requires IsSeek<R>
  {
    i64 pos = static_cast<i64>(pos_);
    if (offset < 0 ? -offset <= pos : offset <= static_cast<i64>(cap_ - pos_)) {
      pos_ = static_cast<usize>(pos + offset);
      return Ok();
    }
    TARN_TRY(seek(SeekFrom::current(offset)));
    return Ok();
  }

  /// Seeks the inner reader and returns the new position, counted as the
  /// caller sees it (the bytes read ahead do not count). A move from the
  /// current position that stays inside the buffer keeps it; any other seek
  /// discards it. Only where `R` can seek.
  Result<u64> seek(SeekFrom to)
    requires IsSeek<R>
  {
    usize remainder = cap_ - pos_;
    if (to.tag == SeekFrom::Current) {
      i64 off = to.offset;
      i64 pos = static_cast<i64>(pos_);
      if (off < 0 ? -off <= pos : off <= static_cast<i64>(remainder)) {
        u64 inner_pos = TARN_TRY(inner_.seek(SeekFrom::current(0)));
        pos_ = static_cast<usize>(pos + off);
        return Ok(inner_pos - static_cast<u64>(cap_ - pos_));
      }
      // The inner reader is `remainder` bytes ahead of the caller.
      i64 adjusted;
      if (__builtin_sub_overflow(off, static_cast<i64>(remainder), &adjusted)) {
        TARN_TRY(inner_.seek(SeekFrom::current(-static_cast<i64>(remainder))));
        discard_buffer();
        return inner_.seek(SeekFrom::current(off));
      }
      u64 r = TARN_TRY(inner_.seek(SeekFrom::current(adjusted)));
      discard_buffer();
      return Ok(r);
    }
    u64 r = TARN_TRY(inner_.seek(to));
    discard_buffer();
    return Ok(r);
  }

 private:
  void discard_buffer() { pos_ = cap_ = 0; }
  R inner_;
  Box<u8[]> buf_;
  usize pos_;
  usize cap_;
};

}  // namespace tarn::std::io
