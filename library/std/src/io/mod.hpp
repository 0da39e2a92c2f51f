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
#include "tarn/core/iter.hpp"
#include "tarn/core/str/validations.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/sys/unix/io.hpp"
#include "tarn/core/str/converts.hpp"

namespace tarn::std::io {

using sys::unix_::iov::IoSlice;
using sys::unix_::iov::IoSliceMut;

/// The buffer size of `BufReader`, `BufWriter` and `copy`: 8 KiB.
inline constexpr usize DEFAULT_BUF_SIZE = 8 * 1024;

/// Whether a reader needs its buffer zeroed before it gets it (`read_to_end`
/// asks); readers of the library never read the buffer they are given.
class Initializer {
 public:
  /// Zero the buffer first: the safe default.
  static constexpr Initializer zeroing() { return Initializer(true); }
  /// Only for readers that never read from the buffer they are given.
  static constexpr Initializer nop() { return Initializer(false); }
  /// Whether buffers are zeroed.
  constexpr bool should_initialize() const { return zero_; }
  /// Zeroes `buf` when needed.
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

/// Where `seek` moves to: an offset from the start, from the end or from the
/// current position.
struct SeekFrom {
  /// Which origin.
  enum Tag : u8 { Start, End, Current } tag;  ///< The origin of this position.
  union {
    /// The offset from the start.
    u64 start;
    /// The offset from the end or the current position (may be negative).
    i64 offset;  // End and Current
  };
  /// `n` bytes after the start.
  static SeekFrom from_start(u64 n) {
    SeekFrom s{Start, {}};
    s.start = n;
    return s;
  }
  /// `n` bytes from the end (negative: before it).
  static SeekFrom from_end(i64 n) {
    SeekFrom s{End, {}};
    s.offset = n;
    return s;
  }
  /// `n` bytes from the current position.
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

/// A reader: `read(Slice<u8>)` returning `io::Result<usize>`.
template <class R>
concept IsRead = requires(R& r, Slice<u8> buf) {
  { r.read(buf) } -> ::std::same_as<Result<usize>>;
};
/// A writer: `write(Bytes)` returning `io::Result<usize>`, and `flush()`.
template <class W>
concept IsWrite = requires(W& w, Bytes data) {
  { w.write(data) } -> ::std::same_as<Result<usize>>;
  { w.flush() } -> ::std::same_as<Result<Unit>>;
};
/// A buffered reader: a reader with `fill_buf()` and `consume(n)`.
template <class B>
concept IsBufRead = IsRead<B> && requires(B& b, usize n) {
  { b.fill_buf() } -> ::std::same_as<Result<Bytes>>;
  b.consume(n);
};
/// A seekable stream: `seek(SeekFrom)` returning the new offset.
template <class S>
concept IsSeek = requires(S& s, SeekFrom pos) {
  { s.seek(pos) } -> ::std::same_as<Result<u64>>;
};

/// Drops the leading slices that `n` bytes cover and moves the start of the
/// next one; returns what remains. A slice ending exactly at `n` goes too.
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

/// The provided `read_to_end`: reads until end of stream straight into the
/// vector's spare capacity, keeping the length at what was really read, also
/// when `read` panics; `Interrupted` is retried.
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

/// Runs `f` to append bytes to `text`, then checks that they are UTF-8; if
/// not, the text gets its old content back and the result is the
/// `InvalidData` error "stream did not contain valid UTF-8".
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

/// The provided `read_to_string`: `read_to_end`, then the UTF-8 check.
template <class R>
Result<usize> default_read_to_string(R& r, String& text) {
  return append_to_string(text, [&r](Vec<u8>& v) { return r.read_to_end(v); });
}

/// The provided `read_exact`: fills all of `buf`, or the `UnexpectedEof` error
/// "failed to fill whole buffer".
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

/// The provided `read_vectored`: fills the first non-empty slice.
template <class R>
Result<usize> default_read_vectored(R& r, Slice<IoSliceMut> bufs) {
  for (IoSliceMut& b : bufs)
    if (b.len()) return r.read(b.as_mut_slice());
  return r.read(Slice<u8>());
}

/// The provided `write_vectored`: writes the first non-empty slice.
template <class W>
Result<usize> default_write_vectored(W& w, Slice<const IoSlice> bufs) {
  for (const IoSlice& b : bufs)
    if (b.len()) return w.write(b.as_slice());
  return w.write(Bytes());
}

/// The provided `write_all`: writes until all of `data` is gone, retrying
/// `Interrupted`; a write of 0 bytes is the `WriteZero` error "failed to write
/// whole buffer".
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

/// The provided `write_all_vectored`; it may change the caller's slices.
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

/// The provided `write_fmt`: formats through `write_all` and returns the first
/// I/O error; a failing `fmt_display` of a value gives the `Other` error
/// "formatter error".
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

/// Appends bytes up to and including `delim` (or to the end) to `out`;
/// returns the count, 0 at the end of the stream.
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

/// Copies `reader` into `writer` until end of stream through one stack
/// buffer; returns the bytes copied.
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

/// The provided operations of a reader, as a base: `class Mine : public
/// io::Read<Mine>` declares `read` and gets the rest; declaring a member of the
/// same name overrides one.
/// @snippet io.cpp read_write
///
/// A reader whose own `read` is const (a socket, a file: the kernel keeps the
/// state) gets each provided operation through a const reference too, so that
/// one stream can feed a reader while a writer shares it.
// The const forms are templates so that their constraint is checked at the
// call, where `Self` is complete (Clang 14 checks a plain member's at the
// base class, where it is not).
template <class Self>
class Read {
 public:
  /// Reads into the first non-empty slice.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) { return default_read_vectored(self(), bufs); }
  /// `read_vectored` through a const reference, where `read` is const.
  template <class S = Self>
    requires IsRead<const S>
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) const {
    return default_read_vectored(static_cast<const S&>(*this), bufs);
  }
  /// Buffers are zeroed before `read` gets them.
  Initializer initializer() const { return Initializer::zeroing(); }
  /// Appends everything up to the end of the stream to `buf`; returns the count.
  Result<usize> read_to_end(Vec<u8>& buf) { return default_read_to_end(self(), buf); }
  /// `read_to_end` through a const reference, where `read` is const.
  template <class S = Self>
    requires IsRead<const S>
  Result<usize> read_to_end(Vec<u8>& buf) const {
    return default_read_to_end(static_cast<const S&>(*this), buf);
  }
  /// Appends the rest of the stream to `text`; the `InvalidData` error "stream
  /// did not contain valid UTF-8" (and `text` unchanged) when it is not text.
  Result<usize> read_to_string(String& text) { return default_read_to_string(self(), text); }
  /// `read_to_string` through a const reference, where `read` is const.
  template <class S = Self>
    requires IsRead<const S>
  Result<usize> read_to_string(String& text) const {
    return default_read_to_string(static_cast<const S&>(*this), text);
  }
  /// Fills all of `buf`; the `UnexpectedEof` error "failed to fill whole buffer"
  /// when the stream ends first.
  Result<Unit> read_exact(Slice<u8> buf) { return default_read_exact(self(), buf); }
  /// `read_exact` through a const reference, where `read` is const.
  template <class S = Self>
    requires IsRead<const S>
  Result<Unit> read_exact(Slice<u8> buf) const {
    return default_read_exact(static_cast<const S&>(*this), buf);
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

/// The provided operations of a writer, as a base: `class Mine : public
/// io::Write<Mine>` declares `write` and `flush` and gets the rest. Where
/// `write` and `flush` are const (a socket, a file), so is each provided
/// operation: `tarn::write(stream, ...)` works on a `const TcpStream&`.
template <class Self>
class Write {
 public:
  /// Writes the first non-empty slice.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return default_write_vectored(self(), bufs);
  }
  /// `write_vectored` through a const reference, where `write` is const.
  template <class S = Self>
    requires IsWrite<const S>
  Result<usize> write_vectored(Slice<const IoSlice> bufs) const {
    return default_write_vectored(static_cast<const S&>(*this), bufs);
  }
  /// False: `write_vectored` is not one system call here.
  bool is_write_vectored() const { return false; }
  /// Writes all of `data`, retrying short writes and `Interrupted`; the
  /// `WriteZero` error "failed to write whole buffer" when a write takes nothing.
  Result<Unit> write_all(Bytes data) { return default_write_all(self(), data); }
  /// `write_all` through a const reference, where `write` is const.
  template <class S = Self>
    requires IsWrite<const S>
  Result<Unit> write_all(Bytes data) const {
    return default_write_all(static_cast<const S&>(*this), data);
  }
  /// Writes all slices; it may change them.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(self(), bufs);
  }
  /// `write_all_vectored` through a const reference, where `write` is const.
  template <class S = Self>
    requires IsWrite<const S>
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) const {
    return default_write_all_vectored(static_cast<const S&>(*this), bufs);
  }
  /// Formats into the writer:
  /// `w.write_fmt(tarn::format_args("{} {}\n", a, b))`. Returns the first
  /// I/O error.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(self(), args); }
  /// `write_fmt` through a const reference, where `write` is const.
  template <class S = Self>
    requires IsWrite<const S>
  Result<Unit> write_fmt(const core::fmt::Arguments& args) const {
    return default_write_fmt(static_cast<const S&>(*this), args);
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

template <class B>
class Lines;
template <class B>
class Split;

/// The provided operations of a buffered reader, as a base.
template <class Self>
class BufRead {
 public:
  /// Appends bytes up to and including `delim` (or to the end) to `out`;
  /// returns the count, 0 at the end.
  Result<usize> read_until(u8 delim, Vec<u8>& out) { return io::read_until(self(), delim, out); }
  /// Appends one line, its "\n" included, to `text`; returns the count, 0 at the
  /// end. The `InvalidData` error when the line is not UTF-8.
  Result<usize> read_line(String& text) {
    return append_to_string(text, [this](Vec<u8>& v) { return io::read_until(self(), '\n', v); });
  }
  /// The lines of the stream, each an `io::Result<String>` without its "\n"
  /// or "\r\n": `for (auto line : reader.lines())`. The iterator borrows
  /// this reader; called on a temporary it takes the reader over.
  /// @snippet io.cpp lines
  Lines<Self&> lines() & { return Lines<Self&>(self()); }
  /// The lines of a reader taken over: `io::BufReader(file).lines()`.
  Lines<Self> lines() && { return Lines<Self>(static_cast<Self&&>(self())); }
  /// The pieces of the stream between the bytes `delim`, each an
  /// `io::Result<Vec<u8>>` without the delimiter; the iterator borrows this
  /// reader.
  Split<Self&> split(u8 delim) & { return Split<Self&>(self(), delim); }
  /// The pieces of a reader taken over.
  Split<Self> split(u8 delim) && { return Split<Self>(static_cast<Self&&>(self()), delim); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

namespace detail {
// The line or piece that `read_until` gathered in `pending`, handed out with
// its delimiter removed. The gathering buffer is kept for the next one; a
// long piece takes it along rather than being copied.
inline Vec<u8> take_piece(Vec<u8>& pending, u8 delim) {
  if (pending.last().is_some() && *pending.last() == delim) (void)pending.pop();
  if (pending.capacity() >= 16 * DEFAULT_BUF_SIZE) return static_cast<Vec<u8>&&>(pending);
  Vec<u8> piece = Vec<u8>::from_slice(pending.as_slice());
  pending.clear();
  return piece;
}

// What `Lines` and `Split` hold: a pointer to the reader they borrow, or
// the reader they took over in an `Option`, whose assignment rebuilds it in
// place; either way the iterator can be moved (into a `std::views`
// pipeline), also over a reader that cannot be assigned, such as a lock.
template <class B>
class HeldReader {
 public:
  explicit HeldReader(B&& b) : b_(Some(static_cast<B&&>(b))) {}
  B& get() { return *b_; }

 private:
  Option<B> b_;
};
template <class B>
class HeldReader<B&> {
 public:
  explicit HeldReader(B& b) : b_(&b) {}
  B& get() { return *b_; }

 private:
  B* b_;
};
}  // namespace detail

/// The lines of a buffered reader (`reader.lines()`): each item is an
/// `io::Result<String>`, the line without its "\n" or "\r\n" (a lone "\r"
/// stays); the last line needs no "\n", and the iteration ends at the end of
/// the stream. A line that is not UTF-8 is the `InvalidData` error "stream
/// did not contain valid UTF-8", and the lines after it follow. An error
/// ends nothing: the next step reads on, and the bytes of a line read
/// before a read error are kept for it (a socket's time-out loses no part
/// of a line), so stop on an error unless it can pass. `B` is the reader
/// (taken over) or a reference to it (borrowed).
/// @snippet io.cpp lines
template <class B>
class Lines : public core::iter::Iterator<Lines<B>> {
 public:
  /// The lines of `reader`.
  explicit Lines(B reader) : reader_(static_cast<B&&>(reader)) {}
  /// Moves the walk: the reader (or the borrow of it) and any part line.
  Lines(Lines&&) = default;
  /// Moves the walk.
  Lines& operator=(Lines&&) = default;
  /// The next line, an error, or `None` at the end of the stream.
  Option<Result<String>> next() {
    Result<usize> n = reader_.get().read_until(u8('\n'), pending_);
    if (n.is_err()) return Some(Result<String>(Err(static_cast<Result<usize>&&>(n).error())));
    if (pending_.is_empty()) return None;
    bool nl = *pending_.last() == u8('\n');
    Vec<u8> line = detail::take_piece(pending_, u8('\n'));
    if (nl && line.last().is_some() && *line.last() == u8('\r')) (void)line.pop();
    if (!detail::is_utf8(line.as_slice()))
      return Some(Result<String>(
          Err(Error::new_(ErrorKind::InvalidData, "stream did not contain valid UTF-8"))));
    return Some(Result<String>(Ok(String::from_utf8_unchecked(static_cast<Vec<u8>&&>(line)))));
  }
  /// The reader, to look at what is left in its buffer.
  ::std::remove_reference_t<B>& get_mut() { return reader_.get(); }

 private:
  detail::HeldReader<B> reader_;
  Vec<u8> pending_;
};

/// The pieces of a buffered reader between the bytes `delim`
/// (`reader.split(',')`): each item is an `io::Result<Vec<u8>>` without the
/// delimiter; the last piece needs none, and the iteration ends at the end
/// of the stream ("a,,b," gives "a", "", "b"). Errors are items as in
/// `Lines`: nothing ends, and a piece interrupted by a read error is
/// completed by the next steps. `B` is the reader (taken over) or a
/// reference to it (borrowed).
template <class B>
class Split : public core::iter::Iterator<Split<B>> {
 public:
  /// The pieces of `reader` between the bytes `delim`.
  Split(B reader, u8 delim) : reader_(static_cast<B&&>(reader)), delim_(delim) {}
  /// Moves the walk: the reader (or the borrow of it) and any part piece.
  Split(Split&&) = default;
  /// Moves the walk.
  Split& operator=(Split&&) = default;
  /// The next piece, an error, or `None` at the end of the stream.
  Option<Result<Vec<u8>>> next() {
    Result<usize> n = reader_.get().read_until(delim_, pending_);
    if (n.is_err()) return Some(Result<Vec<u8>>(Err(static_cast<Result<usize>&&>(n).error())));
    if (pending_.is_empty()) return None;
    return Some(Result<Vec<u8>>(Ok(detail::take_piece(pending_, delim_))));
  }
  /// The reader, to look at what is left in its buffer.
  ::std::remove_reference_t<B>& get_mut() { return reader_.get(); }

 private:
  detail::HeldReader<B> reader_;
  Vec<u8> pending_;
  u8 delim_;
};

}  // namespace tarn::std::io
