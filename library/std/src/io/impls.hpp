// Readers and writers over memory and behind a box: byte-slice views, and
// the dynamic writer interface with its owned box.
#pragma once

#include <cstring>

#include "tarn/std/error.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

// A byte slice read from the front; the view shrinks as it is read.
class SliceReader : public Read<SliceReader>, public BufRead<SliceReader> {
 public:
  explicit SliceReader(Bytes b) : rest(b) {}
  Result<usize> read(Slice<u8> out) {
    usize n = out.len() < rest.len() ? out.len() : rest.len();
    if (n == 1)
      out.ptr[0] = rest.ptr[0];
    else if (n)
      ::memcpy(out.ptr, rest.ptr, n);
    rest = rest.from(n);
    return Ok(n);
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (IoSliceMut& b : bufs) {
      if (rest.is_empty()) break;
      total += read(b.as_mut_slice()).value();
    }
    return Ok(total);
  }
  Initializer initializer() const { return Initializer::nop(); }
  Result<Unit> read_exact(Slice<u8> out) {
    if (out.len() > rest.len()) {
      rest = rest.from(rest.len());
      return Err(detail::fill_whole_error());
    }
    (void)read(out);
    return Ok();
  }
  Result<Bytes> fill_buf() { return Ok(rest); }
  void consume(usize n) { rest = rest.from(n); }

  Bytes rest;
};

// A writable byte view filled from the front; the view shrinks past what was
// written. Used to format into fixed stack buffers.
class SliceWriter : public Write<SliceWriter> {
 public:
  explicit SliceWriter(Slice<u8> b) : rest(b) {}
  Result<usize> write(Bytes data) {
    usize n = data.len() < rest.len() ? data.len() : rest.len();
    if (n) ::memcpy(rest.ptr, data.ptr, n);
    rest = rest.from(n);
    return Ok(n);
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) {
      usize n = write(b.as_slice()).value();
      total += n;
      if (n == 0) break;
    }
    return Ok(total);
  }
  // One copy; what fits stays written.
  Result<Unit> write_all(Bytes data) {
    if (write(data).value() < data.len()) return Err(detail::write_whole_error());
    return Ok();
  }
  Result<Unit> flush() { return Ok(); }

  Slice<u8> rest;
};

// A writer behind a virtual interface, for sinks chosen at run time.
class DynWrite {
 public:
  virtual ~DynWrite() = default;
  virtual Result<usize> write(Bytes data) = 0;
  virtual Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return default_write_vectored(*this, bufs);
  }
  virtual bool is_write_vectored() const { return false; }
  virtual Result<Unit> flush() = 0;
  virtual Result<Unit> write_all(Bytes data) { return default_write_all(*this, data); }
  virtual Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(*this, bufs);
  }
  virtual Result<Unit> write_fmt(const core::fmt::Arguments& args) {
    return default_write_fmt(*this, args);
  }
};

// Any static writer seen through `DynWrite`.
template <class W, class Base = DynWrite>
class DynWriteOf : public Base {
 public:
  template <class... A>
  explicit DynWriteOf(A&&... a) : inner(static_cast<A&&>(a)...) {}
  Result<usize> write(Bytes data) override { return inner.write(data); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return inner.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return inner.is_write_vectored(); }
  Result<Unit> flush() override { return inner.flush(); }
  Result<Unit> write_all(Bytes data) override { return inner.write_all(data); }
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) override {
    return inner.write_all_vectored(bufs);
  }
  Result<Unit> write_fmt(const core::fmt::Arguments& args) override {
    return inner.write_fmt(args);
  }
  W inner;
};

// An owned boxed writer that forwards every operation to the boxed value.
template <class I = DynWrite>
class BoxWrite {
 public:
  explicit BoxWrite(BoxDyn<I> b) : box(static_cast<BoxDyn<I>&&>(b)) {}
  Result<usize> write(Bytes data) { return box->write(data); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) { return box->write_vectored(bufs); }
  bool is_write_vectored() const { return box->is_write_vectored(); }
  Result<Unit> flush() { return box->flush(); }
  Result<Unit> write_all(Bytes data) { return box->write_all(data); }
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) { return box->write_all_vectored(bufs); }
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return box->write_fmt(args); }
  BoxDyn<I> box;
};

}  // namespace tarn::std::io
