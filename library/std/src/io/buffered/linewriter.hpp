// `LineWriter` passes complete lines on as soon as they are written and
// buffers the partial line after them. The rules live in `LineWriterShim`, a
// view over a `BufWriter` that standard output also uses directly. Each shim
// call makes at most one new call into the inner writer.
#pragma once

#include <cstring>

#include "tarn/std/io/buffered/bufwriter.hpp"

namespace tarn::std::io {

namespace detail {
// Gives the index of the last newline, so "ab\ncd" yields 2 and an empty slice yields None.
inline Option<usize> memrchr_nl(Bytes b) {
  // Printed pieces are mostly a few bytes: a plain loop beats the call.
  if (b.len() <= 16) {
    // The test runs before the decrement, so `i` goes from len - 1 down to 0 and the body never
    // sees a wrapped index.
    for (usize i = b.len(); i-- > 0;)
      if (b.ptr[i] == '\n') return Some(i);
    return None;
  }
  const void* p = ::memrchr(b.ptr, '\n', b.len());
  if (!p) return None;
  return Some(static_cast<usize>(static_cast<const u8*>(p) - b.ptr));
}
}  // namespace detail

/// The line-buffering rules of `LineWriter`, as a view over a `BufWriter`:
/// complete lines go to the inner writer at once, the partial line after
/// the last "\n" waits in the buffer. Standard output writes through one.
/// Each call makes at most one new write to the inner writer, so a short
/// count means only part of the data was taken; the rest is for the caller
/// to write again.
template <class W>
class LineWriterShim {
 public:
  /// A view over `b` for the length of a call.
  explicit LineWriterShim(BufWriter<W>& b) : buffer_(b) {}

  /// Data without "\n" is buffered (after flushing a completed line waiting
  /// in the buffer). Otherwise the buffer is flushed, the data up to the last
  /// "\n" is one inner write, and what follows it is buffered as far as it
  /// fits; returns the bytes taken.
  Result<usize> write(Bytes data) {
    Option<usize> nl = detail::memrchr_nl(data);
    if (nl.is_none()) {
      TARN_TRY(flush_if_completed_line());
      return buffer_.write(data);
    }
    usize lines_end = *nl + 1;
    // Older bytes must leave before the new lines go straight to the inner writer, or the output
    // would change order.
    TARN_TRY(buffer_.flush_buf());
    usize flushed = TARN_TRY(buffer_.get_mut().write(data.to(lines_end)));
    if (flushed == 0) return Ok(usize(0));
    Bytes tail;
    // All lines went out, so only the partial line after the last newline is left to buffer.
    if (flushed >= lines_end) {
      tail = data.from(flushed);
    } else if (lines_end - flushed <= buffer_.capacity()) {
      // Only the unsent rest of the lines is kept, without the partial line behind it. With
      // capacity 8, "abc\ndef\ngh" and 3 bytes taken, "\ndef\n" is buffered and 8 returned; the
      // buffer then ends in a newline, which makes the next call flush it first.
      tail = data.sub(flushed, lines_end);
    } else {
      Bytes rest = data.from(flushed);
      // Too much is left to buffer, so look for a newline within the first capacity bytes and cut
      // there. With capacity 4 and "ab\ncdef\n" left, the scan covers "ab\nc" and "ab\n" is kept;
      // without a newline the whole scan is kept.
      Bytes scan = rest.to(rest.len() < buffer_.capacity() ? rest.len() : buffer_.capacity());
      Option<usize> last = detail::memrchr_nl(scan);
      tail = last.is_some() ? scan.to(*last + 1) : scan;
    }
    usize buffered = buffer_.write_to_buf(tail);
    return Ok(flushed + buffered);
  }

  /// `write` for slices: the slices up to the last one holding "\n" are one
  /// inner `write_vectored`, the rest is buffered. Where the inner writer has
  /// no vectored write, only the first non-empty slice is written.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    if (!buffer_.is_write_vectored()) {
      // Without real vectored output, only the first non-empty slice is offered, and the count
      // returned refers to that slice alone.
      for (const IoSlice& b : bufs)
        if (b.len()) return write(b.as_slice());
      return Ok(usize(0));
    }
    // `k` equal to the slice count means that no slice holds a newline.
    usize k = bufs.len();
    for (usize i = bufs.len(); i-- > 0;) {
      Bytes b = bufs[i].as_slice();
      if (b.len() && ::memchr(b.ptr, '\n', b.len())) {
        k = i;
        break;
      }
    }
    if (k == bufs.len()) {
      TARN_TRY(flush_if_completed_line());
      return buffer_.write_vectored(bufs);
    }
    TARN_TRY(buffer_.flush_buf());
    // The split falls between slices, not at the newline: for "a\n", "b\nc", "d" the first two go
    // out directly, "c" included, and only "d" is buffered.
    Slice<const IoSlice> lines = bufs.to(k + 1), tail = bufs.from(k + 1);
    usize flushed = TARN_TRY(buffer_.get_mut().write_vectored(lines));
    if (flushed == 0) return Ok(usize(0));
    usize lines_len = 0;
    for (const IoSlice& b : lines) lines_len += b.len();
    // After a short write nothing is buffered, since the tail may not overtake the unsent lines.
    if (flushed < lines_len) return Ok(flushed);
    usize buffered = 0;
    for (const IoSlice& b : tail) {
      if (b.len() == 0) continue;
      usize n = buffer_.write_to_buf(b.as_slice());
      // A slice that fits only in part fills the buffer, so the next non-empty one gets 0 and
      // stops the loop. The count thus covers an unbroken run of bytes.
      if (n == 0) break;
      buffered += n;
    }
    return Ok(flushed + buffered);
  }

  /// Writes all of `data`: the complete lines reach the inner writer before
  /// it returns, the partial line after them stays buffered.
  Result<Unit> write_all(Bytes data) {
    Option<usize> nl = detail::memrchr_nl(data);
    if (nl.is_none()) {
      TARN_TRY(flush_if_completed_line());
      return buffer_.write_all(data);
    }
    Bytes lines = data.to(*nl + 1), tail = data.from(*nl + 1);
    if (buffer_.buffer().is_empty()) {
      TARN_TRY(BufWriter<W>::write_all_to(buffer_.get_mut(), lines));
    } else {
      // Lines that fit behind the buffered bytes leave in the same call.
      TARN_TRY(buffer_.write_all(lines));
      TARN_TRY(buffer_.flush_buf());
    }
    return buffer_.write_all(tail);
  }

  /// Writes all the slices; it may change them.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(*this, bufs);
  }
  /// Flushes the buffer and the inner writer.
  Result<Unit> flush() { return buffer_.flush(); }
  /// Whether the inner writer writes slices in one call.
  bool is_write_vectored() const { return buffer_.is_write_vectored(); }
  /// Formats through `write_all`; returns the first I/O error.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }

 private:
  // A completed line waiting in the buffer goes before more partial data.
  Result<Unit> flush_if_completed_line() {
    Bytes b = buffer_.buffer();
    if (!b.is_empty() && b.ptr[b.len() - 1] == '\n') return buffer_.flush_buf();
    return Ok();
  }
  BufWriter<W>& buffer_;
};

/// A writer that passes complete lines on as soon as they are written and
/// buffers the partial line after the last "\n" (1 KiB by default). Suits
/// output read by people or by line-oriented programs. Like `BufWriter`,
/// dropping it passes the buffered bytes on and ignores any error.
/// @snippet io.cpp linewriter
template <class W>
class LineWriter : public Write<LineWriter<W>> {
 public:
  /// Takes over `inner` with a buffer of 1024 bytes.
  explicit LineWriter(W inner) : inner_(1024, static_cast<W&&>(inner)) {}
  /// Takes over `inner` with a buffer of `capacity` bytes.
  LineWriter(usize capacity, W inner) : inner_(capacity, static_cast<W&&>(inner)) {}
  /// The same as the two-argument constructor.
  static LineWriter with_capacity(usize capacity, W inner) {
    return LineWriter(capacity, static_cast<W&&>(inner));
  }
  /// Moves the writer and the buffered bytes.
  LineWriter(LineWriter&&) = default;

  /// The inner writer.
  const W& get_ref() const { return inner_.get_ref(); }
  /// The inner writer, to change; writing to it directly goes ahead of the
  /// buffered partial line.
  W& get_mut() { return inner_.get_mut(); }
  /// The buffering writer underneath, for its `buffer` or `into_inner`.
  BufWriter<W>& buf_writer() { return inner_; }

  /// Complete lines go to the inner writer at once, the rest is buffered; see
  /// `LineWriterShim::write`.
  Result<usize> write(Bytes data) { return LineWriterShim<W>(inner_).write(data); }
  /// `write` for slices; see `LineWriterShim::write_vectored`.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return LineWriterShim<W>(inner_).write_vectored(bufs);
  }
  /// Writes all of `data`; the complete lines have reached the inner writer
  /// when it returns.
  Result<Unit> write_all(Bytes data) { return LineWriterShim<W>(inner_).write_all(data); }
  /// Whether the inner writer writes slices in one call.
  bool is_write_vectored() const { return inner_.is_write_vectored(); }
  /// Passes the partial line on and flushes the inner writer.
  Result<Unit> flush() { return inner_.flush(); }

  /// Passes the buffered partial line on and hands back the inner writer
  /// (without flushing it). When that fails, the `IntoInnerError` holds the
  /// error and this whole line writer, its unwritten bytes still buffered.
  ::tarn::Result<W, IntoInnerError<LineWriter>> into_inner() {
    static_assert(!::std::is_reference_v<W>,
                  "into_inner() hands back an owned writer; a LineWriter over a reference: call flush()");
    auto r = inner_.into_inner();
    if (r.is_ok()) return Ok(static_cast<decltype(r)&&>(r).value());
    IntoInnerError<BufWriter<W>> e = static_cast<decltype(r)&&>(r).error();
    LineWriter back(e.into_inner());
    return Err(IntoInnerError<LineWriter>(static_cast<LineWriter&&>(back), e.into_error()));
  }

 private:
  explicit LineWriter(BufWriter<W>&& b) : inner_(static_cast<BufWriter<W>&&>(b)) {}
  BufWriter<W> inner_;
};

}  // namespace tarn::std::io
