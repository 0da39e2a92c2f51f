// The byte-stream contracts: `Read`, `Write`, `BufRead`, `Seek`, with the
// operations every implementation gets for free.
//
// Each contract is a concept for generic code (static calls, no virtual
// dispatch) and a mixin base (`io::Read<Self>` ...) that supplies the provided
// operations; an implementation overrides one by declaring a member of the
// same name. `DynWrite`/`DynRead` are the dynamic forms, for writers chosen at
// run time (the captured output sinks).
#pragma once

#include <concepts>
#include <cstring>
#include <type_traits>

#include "tarn/alloc/string.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/str/validations.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/sys/unix/io.hpp"
#include "tarn/core/str/converts.hpp"

namespace tarn::std::io {

using sys::unix_::iov::IoSlice;
using sys::unix_::iov::IoSliceMut;

inline constexpr usize DEFAULT_BUF_SIZE = 8 * 1024;

// Whether a reader needs its buffer zeroed before it gets it.
class Initializer {
 public:
  static constexpr Initializer zeroing() { return Initializer(true); }
  // Only for readers that never read from the buffer they are given.
  static constexpr Initializer nop() { return Initializer(false); }
  constexpr bool should_initialize() const { return zero_; }
  void initialize(Slice<u8> buf) const {
    if (zero_ && buf.len()) ::memset(buf.ptr, 0, buf.len());
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("Initializer").field(zero_).finish();
  }

 private:
  explicit constexpr Initializer(bool z) : zero_(z) {}
  bool zero_;
};

struct SeekFrom {
  enum Tag : u8 { Start, End, Current } tag;
  union {
    u64 start;
    i64 offset;  // End and Current
  };
  static SeekFrom from_start(u64 n) {
    SeekFrom s{Start, {}};
    s.start = n;
    return s;
  }
  static SeekFrom from_end(i64 n) {
    SeekFrom s{End, {}};
    s.offset = n;
    return s;
  }
  static SeekFrom current(i64 n) {
    SeekFrom s{Current, {}};
    s.offset = n;
    return s;
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    if (tag == Start) return f.debug_tuple("Start").field(start).finish();
    return f.debug_tuple(tag == End ? Str("End") : Str("Current")).field(offset).finish();
  }
};

template <class R>
concept IsRead = requires(R& r, Slice<u8> buf) {
  { r.read(buf) } -> ::std::same_as<Result<usize>>;
};
template <class W>
concept IsWrite = requires(W& w, Bytes data) {
  { w.write(data) } -> ::std::same_as<Result<usize>>;
  { w.flush() } -> ::std::same_as<Result<Unit>>;
};
template <class B>
concept IsBufRead = IsRead<B> && requires(B& b, usize n) {
  { b.fill_buf() } -> ::std::same_as<Result<Bytes>>;
  b.consume(n);
};
template <class S>
concept IsSeek = requires(S& s, SeekFrom pos) {
  { s.seek(pos) } -> ::std::same_as<Result<u64>>;
};

// Drops the leading slices that `n` bytes cover and moves the start of the
// next one; returns what remains. A slice ending exactly at `n` goes too.
template <class S>
Slice<S> advance_slices(Slice<S> bufs, usize n) {
  usize removed = 0, total = 0;
  for (const S& b : bufs) {
    if (total + b.len() > n) break;
    total += b.len();
    ++removed;
  }
  Slice<S> rest = bufs.from(removed);
  if (!rest.is_empty()) rest.ptr[0].advance(n - total);
  return rest;
}

namespace detail {
inline Error fill_whole_error() {
  return Error::new_(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
}
inline Error write_whole_error() {
  return Error::new_(ErrorKind::WriteZero, "failed to write whole buffer");
}
inline bool interrupted(const Error& e) { return e.kind() == ErrorKind::Interrupted; }
}  // namespace detail

// Reads until end of stream straight into the vector's spare capacity. The
// guard keeps the length at what was really read, also when `read` panics.
template <class R>
Result<usize> default_read_to_end(R& r, Vec<u8>& buf) {
  struct Guard {
    Vec<u8>& buf;
    usize len;
    ~Guard() { buf.set_len(len); }
  };
  usize start = buf.len();
  Guard g{buf, start};
  for (;;) {
    if (g.len == buf.len()) {
      buf.reserve(32);
      usize cap = buf.capacity();
      buf.set_len(cap);
      r.initializer().initialize(Slice<u8>(buf.as_ptr() + g.len, cap - g.len));
    }
    Result<usize> n = r.read(Slice<u8>(buf.as_ptr() + g.len, buf.len() - g.len));
    if (n.is_ok()) {
      if (n.value() == 0) return Ok(g.len - start);
      g.len += n.value();
    } else if (!detail::interrupted(n.error())) {
      return n;
    }
  }
}

namespace detail {
// Short lines, mostly ASCII, are answered inline; longer text goes to the
// vector validator, which clears ASCII many times faster than words do.
inline bool is_utf8(Bytes b) {
  if (b.len() >= 64) return core::str::run_utf8_validation(b).is_ok();
  usize i = 0;
  for (; i + 8 <= b.len(); i += 8) {
    u64 w;
    ::memcpy(&w, b.ptr + i, 8);
    if (w & 0x8080808080808080ull) return core::str::from_utf8(b).is_ok();
  }
  for (; i < b.len(); ++i)
    if (b.ptr[i] & 0x80) return core::str::from_utf8(b).is_ok();
  return true;
}
}  // namespace detail

// Runs `f` to append bytes to `text`, then checks that they are UTF-8; if
// not, the text gets its old content back.
template <class F>
Result<usize> append_to_string(String& text, F&& f) {
  Vec<u8>& v = text.as_mut_vec();
  usize old = v.len();
  Result<usize> ret = f(v);
  if (!detail::is_utf8(Bytes(v.as_ptr() + old, v.len() - old))) {
    v.truncate(old);
    if (ret.is_err()) return ret;
    return Err(Error::new_(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return ret;
}

template <class R>
Result<usize> default_read_to_string(R& r, String& text) {
  return append_to_string(text, [&r](Vec<u8>& v) { return r.read_to_end(v); });
}

template <class R>
Result<Unit> default_read_exact(R& r, Slice<u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> n = r.read(buf);
    if (n.is_ok()) {
      if (n.value() == 0) break;
      buf = buf.from(n.value());
    } else if (!detail::interrupted(n.error())) {
      return Err(static_cast<Result<usize>&&>(n).error());
    }
  }
  if (!buf.is_empty()) return Err(detail::fill_whole_error());
  return Ok();
}

// Without a vector form of its own, a reader fills the first non-empty slice.
template <class R>
Result<usize> default_read_vectored(R& r, Slice<IoSliceMut> bufs) {
  for (IoSliceMut& b : bufs)
    if (b.len()) return r.read(b.as_mut_slice());
  return r.read(Slice<u8>());
}

template <class W>
Result<usize> default_write_vectored(W& w, Slice<const IoSlice> bufs) {
  for (const IoSlice& b : bufs)
    if (b.len()) return w.write(b.as_slice());
  return w.write(Bytes());
}

template <class W>
Result<Unit> default_write_all(W& w, Bytes data) {
  while (!data.is_empty()) {
    Result<usize> n = w.write(data);
    if (n.is_ok()) {
      if (n.value() == 0) return Err(detail::write_whole_error());
      data = data.from(n.value());
    } else if (!detail::interrupted(n.error())) {
      return Err(static_cast<Result<usize>&&>(n).error());
    }
  }
  return Ok();
}

// May change the caller's slices.
template <class W>
Result<Unit> default_write_all_vectored(W& w, Slice<IoSlice> bufs) {
  bufs = advance_slices(bufs, 0);
  while (!bufs.is_empty()) {
    Result<usize> n = w.write_vectored(Slice<const IoSlice>(bufs));
    if (n.is_ok()) {
      if (n.value() == 0) return Err(detail::write_whole_error());
      bufs = advance_slices(bufs, n.value());
    } else if (!detail::interrupted(n.error())) {
      return Err(static_cast<Result<usize>&&>(n).error());
    }
  }
  return Ok();
}

// Formatted output: the engine writes through `write_all`. The first I/O
// error is kept and returned; a failure without one was the formatting of a
// value itself.
template <class W>
Result<Unit> default_write_fmt(W& w, const core::fmt::Arguments& args) {
  struct Adaptor {
    W& inner;
    Option<Error> error;
    core::fmt::Result write_str(Str s) {
      Result<Unit> r = inner.write_all(s.as_bytes());
      if (r.is_ok()) return core::fmt::OK;
      error = Some(static_cast<Result<Unit>&&>(r).error());
      return core::fmt::ERR;
    }
  } out{w, None};
  if (core::fmt::write(core::fmt::DynWrite(out), args).is_ok()) return Ok();
  if (out.error.is_some()) return Err(static_cast<Option<Error>&&>(out.error).unwrap());
  return Err(Error::new_(ErrorKind::Other, "formatter error"));
}

template <class B>
Result<usize> read_until(B& r, u8 delim, Vec<u8>& out) {
  usize read = 0;
  for (;;) {
    bool done;
    usize used;
    {
      Result<Bytes> avail = r.fill_buf();
      if (avail.is_err()) {
        if (detail::interrupted(avail.error())) continue;
        return Err(static_cast<Result<Bytes>&&>(avail).error());
      }
      Bytes b = avail.value();
      const void* hit = b.len() ? ::memchr(b.ptr, delim, b.len()) : nullptr;
      if (hit) {
        used = static_cast<usize>(static_cast<const u8*>(hit) - b.ptr) + 1;
        out.extend_from_slice(b.to(used));
        done = true;
      } else {
        out.extend_from_slice(b);
        used = b.len();
        done = false;
      }
    }
    r.consume(used);
    read += used;
    if (done || used == 0) return Ok(read);
  }
}

// Copies until end of stream through one stack buffer; returns the count.
template <class R, class W>
Result<u64> copy(R& reader, W& writer) {
  u8 buf[DEFAULT_BUF_SIZE];
  u64 written = 0;
  for (;;) {
    Result<usize> n = reader.read(Slice<u8>(buf, sizeof buf));
    if (n.is_err()) {
      if (detail::interrupted(n.error())) continue;
      return Err(static_cast<Result<usize>&&>(n).error());
    }
    if (n.value() == 0) return Ok(written);
    TARN_TRY(writer.write_all(Bytes(buf, n.value())));
    written += n.value();
  }
}

// Mixin bases supplying the provided operations.
template <class Self>
class Read {
 public:
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) { return default_read_vectored(self(), bufs); }
  Initializer initializer() const { return Initializer::zeroing(); }
  Result<usize> read_to_end(Vec<u8>& buf) { return default_read_to_end(self(), buf); }
  Result<usize> read_to_string(String& text) { return default_read_to_string(self(), text); }
  Result<Unit> read_exact(Slice<u8> buf) { return default_read_exact(self(), buf); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

template <class Self>
class Write {
 public:
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return default_write_vectored(self(), bufs);
  }
  bool is_write_vectored() const { return false; }
  Result<Unit> write_all(Bytes data) { return default_write_all(self(), data); }
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(self(), bufs);
  }
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(self(), args); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

template <class Self>
class BufRead {
 public:
  Result<usize> read_until(u8 delim, Vec<u8>& out) { return io::read_until(self(), delim, out); }
  Result<usize> read_line(String& text) {
    return append_to_string(text, [this](Vec<u8>& v) { return io::read_until(self(), '\n', v); });
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace tarn::std::io
