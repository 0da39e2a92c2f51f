// Readers and writers over memory and behind a box: byte-slice views, and
// the dynamic writer interface with its owned box.
#pragma once

#include <cstring>

#include "tarn/std/error.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

/// A reader over a byte view, read from the front: `rest` shrinks as it is
/// read. Never an error but the short `read_exact`.
/// @snippet io.cpp slices
class SliceReader : public Read<SliceReader>, public BufRead<SliceReader> {
 public:
  /// A reader of the bytes of `b`, which must outlive it.
  explicit SliceReader(Bytes b) : rest(b) {}
  /// Copies as much as fits and drops it from the front of `rest`.
  Result<usize> read(Slice<u8> out) {
    usize n = out.len() < rest.len() ? out.len() : rest.len();
    if (n == 1)
      out.ptr[0] = rest.ptr[0];
    else if (n)
      ::memcpy(out.ptr, rest.ptr, n);
    rest = rest.from(n);
    return Ok(n);
  }
  /// Reads into the slices in order.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (IoSliceMut& b : bufs) {
      if (rest.is_empty()) break;
      total += read(b.as_mut_slice()).value();
    }
    return Ok(total);
  }
  /// Buffers are not zeroed.
  Initializer initializer() const { return Initializer::nop(); }
  /// Fills all of `out`; when fewer bytes are left, the `UnexpectedEof` error
  /// "failed to fill whole buffer", with the rest consumed and `out` unchanged.
  Result<Unit> read_exact(Slice<u8> out) {
    if (out.len() > rest.len()) {
      rest = rest.from(rest.len());
      return Err(detail::fill_whole_error());
    }
    (void)read(out);
    return Ok();
  }
  /// The bytes not yet read.
  Result<Bytes> fill_buf() { return Ok(rest); }
  /// Drops `n` bytes from the front.
  void consume(usize n) { rest = rest.from(n); }

  /// The bytes not yet read.
  Bytes rest;
};

/// A writer into a fixed byte view, filled from the front: `rest` shrinks
/// past what was written. For formatting into a stack buffer.
/// @snippet io.cpp slices
class SliceWriter : public Write<SliceWriter> {
 public:
  /// A writer into `b`, which must outlive it.
  explicit SliceWriter(Slice<u8> b) : rest(b) {}
  /// Copies as much as fits; 0 once the view is full.
  Result<usize> write(Bytes data) {
    usize n = data.len() < rest.len() ? data.len() : rest.len();
    if (n) ::memcpy(rest.ptr, data.ptr, n);
    rest = rest.from(n);
    return Ok(n);
  }
  /// Writes the slices in order until the view is full.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) {
      usize n = write(b.as_slice()).value();
      total += n;
      if (n == 0) break;
    }
    return Ok(total);
  }
  /// Writes all of `data`, or the `WriteZero` error "failed to write whole
  /// buffer" when it does not fit; the part that fits stays written.
  Result<Unit> write_all(Bytes data) {
    if (write(data).value() < data.len()) return Err(detail::write_whole_error());
    return Ok();
  }
  /// Does nothing.
  Result<Unit> flush() { return Ok(); }

  /// The room not yet written.
  Slice<u8> rest;
};

/// A writer behind a virtual interface, for a sink chosen at run time (a
/// file or a socket behind one pointer). Derive from it, or wrap a writer
/// with `DynWriteOf`; `BoxWrite` owns one.
/// @snippet io.cpp dyn_write
class DynWrite {
 public:
  /// Destroys the writer through the interface.
  virtual ~DynWrite() = default;
  /// Writes some of `data`; returns how much.
  virtual Result<usize> write(Bytes data) = 0;
  /// Writes the first non-empty slice.
  virtual Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return default_write_vectored(*this, bufs);
  }
  /// False: `write_vectored` is not one system call.
  virtual bool is_write_vectored() const { return false; }
  /// Passes buffered bytes on.
  virtual Result<Unit> flush() = 0;
  /// Writes all of `data`; the `WriteZero` error "failed to write whole
  /// buffer" when a write takes nothing.
  virtual Result<Unit> write_all(Bytes data) { return default_write_all(*this, data); }
  /// Writes all the slices; it may change them.
  virtual Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(*this, bufs);
  }
  /// Formats into the writer; returns the first I/O error.
  virtual Result<Unit> write_fmt(const core::fmt::Arguments& args) {
    return default_write_fmt(*this, args);
  }
};

/// A writer `W` seen through the interface `Base` (by default `DynWrite`):
/// each operation calls the same operation of `inner`.
template <class W, class Base = DynWrite>
class DynWriteOf : public Base {
 public:
  /// Builds `inner` from the arguments.
  template <class... A>
  explicit DynWriteOf(A&&... a) : inner(static_cast<A&&>(a)...) {}
  /// `inner.write`.
  Result<usize> write(Bytes data) override { return inner.write(data); }
  /// `inner.write_vectored`.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return inner.write_vectored(bufs);
  }
  /// `inner.is_write_vectored`.
  bool is_write_vectored() const override { return inner.is_write_vectored(); }
  /// `inner.flush`.
  Result<Unit> flush() override { return inner.flush(); }
  /// `inner.write_all`.
  Result<Unit> write_all(Bytes data) override { return inner.write_all(data); }
  /// `inner.write_all_vectored`.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) override {
    return inner.write_all_vectored(bufs);
  }
  /// `inner.write_fmt`.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) override {
    return inner.write_fmt(args);
  }
  /// The writer.
  W inner;
};

/// An owned boxed writer: each operation calls the boxed one. It passes as
/// a writer by value where a template wants one.
template <class I = DynWrite>
class BoxWrite {
 public:
  /// Takes over the box.
  explicit BoxWrite(BoxDyn<I> b) : box(static_cast<BoxDyn<I>&&>(b)) {}
  /// Writes some of `data` through the box.
  Result<usize> write(Bytes data) { return box->write(data); }
  /// Writes slices through the box.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) { return box->write_vectored(bufs); }
  /// Whether the boxed writer writes slices in one call.
  bool is_write_vectored() const { return box->is_write_vectored(); }
  /// Flushes the boxed writer.
  Result<Unit> flush() { return box->flush(); }
  /// Writes all of `data` through the box.
  Result<Unit> write_all(Bytes data) { return box->write_all(data); }
  /// Writes all the slices through the box; it may change them.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) { return box->write_all_vectored(bufs); }
  /// Formats through the box.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return box->write_fmt(args); }
  /// The boxed writer.
  BoxDyn<I> box;
};

}  // namespace tarn::std::io
