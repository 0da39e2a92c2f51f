// `BufWriter`: collects small writes and passes them on in large blocks.
// Bytes in the buffer have already been reported as written; dropping the
// writer passes them on and loses any error doing so.
#pragma once

#include <cstring>

#include "tarn/core/option.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

// `into_inner` could not flush: the error and the writer, buffer intact.
template <class W>
class IntoInnerError {
 public:
  IntoInnerError(W w, Error e) : writer_(static_cast<W&&>(w)), error_(static_cast<Error&&>(e)) {}
  const Error& error() const { return error_; }
  Error into_error() { return static_cast<Error&&>(error_); }
  W into_inner() { return static_cast<W&&>(writer_); }
  W& writer() { return writer_; }

 private:
  W writer_;
  Error error_;
};

template <class W>
class BufWriter : public Write<BufWriter<W>> {
 public:
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, static_cast<W&&>(inner)) {}
  BufWriter(usize capacity, W inner)
      : inner_(hold(static_cast<W&&>(inner))), buf_(Vec<u8>::with_capacity(capacity)) {}
  static BufWriter with_capacity(usize capacity, W inner) {
    return BufWriter(capacity, static_cast<W&&>(inner));
  }
  BufWriter(BufWriter&& o) noexcept
      : inner_(static_cast<Option<W>&&>(o.inner_)),
        buf_(static_cast<Vec<u8>&&>(o.buf_)),
        panicked_(o.panicked_) {
    o.inner_.reset();
  }
  BufWriter& operator=(BufWriter&&) = delete;
  // A writer that unwound mid-call is not flushed again: its bytes may be
  // half written already.
  ~BufWriter() noexcept(false) {
    if (inner_.is_some() && !panicked_) (void)flush_buf();
  }

  // Passes every buffered byte on; on any exit the buffer keeps exactly the
  // bytes not yet taken.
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

  // Never grows the buffer.
  usize write_to_buf(Bytes data) {
    usize spare = buf_.capacity() - buf_.len();
    usize n = data.len() < spare ? data.len() : spare;
    buf_.extend_from_slice(data.to(n));
    return n;
  }

  const W& get_ref() const { return inner_.unwrap(); }
  W& get_mut() { return inner_.unwrap(); }
  Bytes buffer() const { return buf_.as_slice(); }
  usize capacity() const { return buf_.capacity(); }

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
  bool is_write_vectored() const { return get_ref().is_write_vectored(); }
  Result<Unit> flush() {
    TARN_TRY(flush_buf());
    return get_mut().flush();
  }

  // Flushes and hands back the writer; on failure the error comes with this
  // writer, buffer intact.
  ::tarn::Result<W, IntoInnerError<BufWriter>> into_inner() {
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
