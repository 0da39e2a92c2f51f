// `BufWriter`: collects small writes and passes them on in large blocks.
// Bytes in the buffer have already been reported as written; dropping the
// writer passes them on and loses any error doing so.
#pragma once

#include <cstring>

#include "tarn/core/option.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

/// The error of `BufWriter::into_inner`: the flush failed. It holds the
/// error and the whole writer, its unwritten bytes still in the buffer.
/// @snippet io.cpp into_inner
template <class W>
class IntoInnerError {
 public:
  /// Pairs a writer with the error that stopped it.
  IntoInnerError(W w, Error e) : writer_(static_cast<W&&>(w)), error_(static_cast<Error&&>(e)) {}
  /// The error of the failed flush.
  const Error& error() const { return error_; }
  /// Takes the error; the writer is dropped with this value.
  Error into_error() { return static_cast<Error&&>(error_); }
  /// Takes the writer back, its buffer intact.
  W into_inner() { return static_cast<W&&>(writer_); }
  /// The writer, to retry or inspect.
  W& writer() { return writer_; }

 private:
  W writer_;
  Error error_;
};

/// A writer that collects small writes in a buffer (8 KiB by default) and
/// passes them on in large blocks. A write that does not fit flushes the
/// buffer first; one at least as large as the buffer goes straight to the
/// inner writer. Bytes in the buffer count as written: dropping the writer
/// passes them on and ignores any error doing so (not when it was dropped
/// while unwinding out of the inner writer), so call `flush` to see it. `W`
/// is the writer itself or a reference to one (`BufWriter<const
/// net::TcpStream&>`).
/// @snippet io.cpp bufwriter
template <class W>
class BufWriter : public Write<BufWriter<W>> {
 public:
  /// Takes over `inner` with a buffer of `DEFAULT_BUF_SIZE` bytes.
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, static_cast<W&&>(inner)) {}
  /// Takes over `inner` with a buffer of `capacity` bytes.
  BufWriter(usize capacity, W inner)
      : inner_(hold(static_cast<W&&>(inner))), buf_(Vec<u8>::with_capacity(capacity)) {}
  /// The same as the two-argument constructor.
  static BufWriter with_capacity(usize capacity, W inner) {
    return BufWriter(capacity, static_cast<W&&>(inner));
  }
  /// Moves the writer and the buffered bytes; the moved-from value writes
  /// nothing when dropped.
  BufWriter(BufWriter&& o) noexcept
      : inner_(static_cast<Option<W>&&>(o.inner_)),
        buf_(static_cast<Vec<u8>&&>(o.buf_)),
        panicked_(o.panicked_) {
    o.inner_.reset();
  }
  /// Not assignable: the old value's buffer would need a flush that could fail.
  BufWriter& operator=(BufWriter&&) = delete;
  /// Passes the buffered bytes on, ignoring any error. A writer that unwound
  /// out of the inner writer is not flushed again: its bytes may be half
  /// written already.
  ~BufWriter() noexcept(false) {
    if (inner_.is_some() && !panicked_) (void)flush_buf();
  }

  /// Passes every buffered byte to the inner writer, without flushing it.
  /// `Interrupted` is retried; an inner write of 0 bytes is the `WriteZero`
  /// error "failed to write the buffered data". On any exit the buffer keeps
  /// exactly the bytes not yet taken.
  Result<Unit> flush_buf() {
    struct BufGuard {
      Vec<u8>& buffer;
      usize written = 0;
      ~BufGuard() {
        if (written == 0) return;
        usize rest = buffer.len() - written;
        if (rest) ::memmove(buffer.as_ptr(), buffer.as_ptr() + written, rest);
        buffer.set_len(rest);
      }
    } g{buf_};
    W& w = inner_.unwrap();
    while (g.written < buf_.len()) {
      panicked_ = true;
      Result<usize> r = w.write(Bytes(buf_.as_ptr() + g.written, buf_.len() - g.written));
      panicked_ = false;
      if (r.is_ok()) {
        if (r.value() == 0)
          return Err(Error::new_(ErrorKind::WriteZero, "failed to write the buffered data"));
        g.written += r.value();
      } else if (r.error().kind() != ErrorKind::Interrupted) {
        return Err(static_cast<Result<usize>&&>(r).error());
      }
    }
    return Ok();
  }

  /// Copies as much of `data` as fits into the spare room of the buffer, never
  /// growing it or writing to the inner writer; returns the count.
  usize write_to_buf(Bytes data) {
    usize spare = buf_.capacity() - buf_.len();
    usize n = data.len() < spare ? data.len() : spare;
    buf_.extend_from_slice(data.to(n));
    return n;
  }

  /// The inner writer. Writing to it directly goes ahead of the buffered bytes.
  const W& get_ref() const { return inner_.unwrap(); }
  /// The inner writer, to change; writing to it directly goes ahead of the
  /// buffered bytes.
  W& get_mut() { return inner_.unwrap(); }
  /// The bytes written but not yet passed on.
  Bytes buffer() const { return buf_.as_slice(); }
  /// The size of the buffer.
  usize capacity() const { return buf_.capacity(); }

  /// Buffers `data` (all of it), flushing the buffer first when `data` does
  /// not fit; data at least as large as the buffer is one write of the inner
  /// writer, whose count is returned. Errors are those of `flush_buf` and of
  /// the inner writer.
  Result<usize> write(Bytes data) {
    if (buf_.len() + data.len() > buf_.capacity()) TARN_TRY(flush_buf());
    if (data.len() >= buf_.capacity()) {
      panicked_ = true;
      Result<usize> r = get_mut().write(data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok(data.len());
  }
  /// Writes all of `data`: into the buffer, or, when at least as large as
  /// the buffer, straight to the inner writer.
  Result<Unit> write_all(Bytes data) {
    if (buf_.len() + data.len() > buf_.capacity()) TARN_TRY(flush_buf());
    if (data.len() >= buf_.capacity()) {
      panicked_ = true;
      Result<Unit> r = write_all_to(get_mut(), data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok();
  }
  /// Buffers all the slices, or, when together at least as large as the
  /// buffer, hands them to the inner writer's `write_vectored`.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    if (buf_.len() + total > buf_.capacity()) TARN_TRY(flush_buf());
    if (total >= buf_.capacity()) {
      panicked_ = true;
      Result<usize> r = get_mut().write_vectored(bufs);
      panicked_ = false;
      return r;
    }
    for (const IoSlice& b : bufs) buf_.extend_from_slice(b.as_slice());
    return Ok(total);
  }
  /// Whether the inner writer writes slices in one call.
  bool is_write_vectored() const { return get_ref().is_write_vectored(); }
  /// Passes the buffered bytes on (`flush_buf`), then flushes the inner writer.
  Result<Unit> flush() {
    TARN_TRY(flush_buf());
    return get_mut().flush();
  }

  /// Flushes the buffer and hands back the inner writer (without flushing
  /// it). When the flush fails, the `IntoInnerError` holds the error and this
  /// whole writer, its unwritten bytes still buffered.
  ::tarn::Result<W, IntoInnerError<BufWriter>> into_inner() {
    static_assert(!::std::is_reference_v<W>,
                  "into_inner() hands back an owned writer; a BufWriter over a reference: call flush()");
    Result<Unit> r = flush_buf();
    if (r.is_err())
      return Err(IntoInnerError<BufWriter>(static_cast<BufWriter&&>(*this),
                                           static_cast<Result<Unit>&&>(r).error()));
    W w = static_cast<Option<W>&&>(inner_).unwrap();
    inner_.reset();
    return Ok(static_cast<W&&>(w));
  }

 private:
  void append(Bytes data) {
    // Small appends are the hot path of line-at-a-time output.
    if (data.is_empty()) return;
    usize len = buf_.len();
    // memmove: `data` may be a view of this buffer taken before a flush
    // emptied it, and then overlaps where it goes.
    ::memmove(buf_.as_ptr() + len, data.ptr, data.len());
    buf_.set_len(len + data.len());
  }
  // A stream written through a const reference has `write` but not the
  // mixin's non-const `write_all`.
  template <class T>
  static Result<Unit> write_all_to(T& w, Bytes data) {
    if constexpr (requires { w.write_all(data); })
      return w.write_all(data);
    else
      return default_write_all(w, data);
  }
  template <class>
  friend class LineWriterShim;

  // `W` may be a reference (`const TcpStream&`, `File&`): the writer then
  // borrows the stream, so one descriptor serves a reader and a writer.
  static Option<W> hold(W&& w) {
    if constexpr (::std::is_reference_v<W>)
      return SomeRef(w);
    else
      return Some(static_cast<W&&>(w));
  }

  Option<W> inner_;
  Vec<u8> buf_;
  bool panicked_ = false;
};

}  // namespace tarn::std::io
