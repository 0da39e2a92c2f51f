/*
 * Writes the punctuation around values that arrive as an untyped pointer and a `FormatFn`, so one
 * compiled body serves many value types. A builder holds the outcome so far in `result_`; once
 * that is an error, later calls skip their writes and pass it on. In the alternate form a value is
 * written through a `PadAdapter` made on the stack over the formatter's sink, while opening and
 * closing brackets go to the formatter itself and so stay one level further out.
 */
#include "tarn/core/fmt/builders.hpp"

#include "tarn/core/panicking.hpp"
#include "tarn/core/slice/memchr.hpp"

namespace tarn::core::fmt {

PadAdapter::PadAdapter(DynWrite buf, PadAdapterState& state) : root_(buf), parent_(nullptr), state_(&state) {
  // The vtable address identifies a sink that is itself an adapter, which makes the cast valid.
  // The parent is kept for its line state, so it must outlive this adapter.
  if (buf.vtable() == &WRITE_VTABLE<PadAdapter>) {
    parent_ = static_cast<PadAdapter*>(buf.object());
    root_ = parent_->root_;
  }
}

// As if each level indented what the level inside it wrote: every level at
// the start of a line owes four spaces before the next piece of text, and
// after it every level is at the start of a line exactly when the piece
// ended one.
Result PadAdapter::write_str(Str s) {
  static constexpr char SPACES[] =
      "                                                                "
      "                                                                ";
  constexpr usize SPACES_LEN = sizeof SPACES - 1;
  const u8* p = s.as_ptr();
  usize n = s.len();
  while (n > 0) {
    usize indent = 0;
    // Levels add up: a field of a struct inside a struct finds two adapters at a line start and
    // gets eight spaces.
    for (PadAdapter* a = this; a != nullptr; a = a->parent_)
      if (a->state_->at_line_start) indent += 4;
    for (; indent > 0;) {
      usize k = indent < SPACES_LEN ? indent : SPACES_LEN;
      if (root_.write_str(Str(SPACES, k)).is_err()) return ERR;
      indent -= k;
    }
    // A piece ends with its line feed, so "a\nb" goes out as "a\n" and "b". After a final line
    // feed no indentation is written until more text comes, which lets a closing bracket stand
    // further out.
    Option<usize> nl = core::slice::memchr::memchr('\n', Bytes(p, n));
    usize chunk = nl.is_some() ? *nl + 1 : n;
    // The text goes straight to the root and bypasses the outer adapters, so their state has to be
    // updated here too.
    for (PadAdapter* a = this; a != nullptr; a = a->parent_) a->state_->at_line_start = nl.is_some();
    if (root_.write_str(Str(p, chunk)).is_err()) return ERR;
    p += chunk;
    n -= chunk;
  }
  return OK;
}

namespace {

// Formats one value through a fresh indenting writer, then `tail`.
Result pretty(Formatter& f, PadAdapterState& state, const void* value, FormatFn fn, Str tail) {
  // The caller owns `state`, so a map can carry the line position from a key to its value.
  PadAdapter pad(f.sink(), state);
  Formatter inner = f.wrap_buf(DynWrite(pad));
  if (fn(value, &inner).is_err()) return ERR;
  return inner.write_str(tail);
}

}  // namespace

// ---------------------------------------------------------------------------

DebugStruct::DebugStruct(Formatter& f, Str name)
    : fmt_(&f), result_(f.write_str(name)), has_fields_(false) {}

DebugStruct& DebugStruct::field_dyn(Str name, const void* value, FormatFn fn) {
  if (result_.is_ok()) {
    if (fmt_->alternate()) {
      // The brace waits for the first field, because a struct without fields prints only its name.
      if (!has_fields_ && fmt_->write_str(" {\n").is_err()) {
        result_ = ERR;
      } else {
        // A fresh state starts at a line start, which holds here: the text before it ended with "
        // {\n" or ",\n".
        PadAdapterState state;
        PadAdapter pad(fmt_->sink(), state);
        Formatter inner = fmt_->wrap_buf(DynWrite(pad));
        result_ = Result::from_failed(inner.write_str(name).is_err() || inner.write_str(": ").is_err() ||
                                      fn(value, &inner).is_err() || inner.write_str(",\n").is_err());
      }
    } else {
      result_ = Result::from_failed(fmt_->write_str(has_fields_ ? Str(", ") : Str(" { ")).is_err() ||
                                    fmt_->write_str(name).is_err() || fmt_->write_str(": ").is_err() ||
                                    fn(value, fmt_).is_err());
    }
  }
  has_fields_ = true;
  return *this;
}

Result DebugStruct::finish() {
  // Without fields no brace was opened. In the alternate form the last field already ended its
  // line, so the brace needs no space.
  if (has_fields_ && result_.is_ok())
    result_ = fmt_->write_str(fmt_->alternate() ? Str("}") : Str(" }"));
  return result_;
}

Result DebugStruct::finish_non_exhaustive() {
  if (result_.is_ok()) {
    if (fmt_->alternate()) {
      // The dots count as content, so the brace is opened here even when no field was added.
      if (!has_fields_ && fmt_->write_str(" {\n").is_err()) {
        result_ = ERR;
        return result_;
      }
      PadAdapterState state;
      PadAdapter pad(fmt_->sink(), state);
      result_ = Result::from_failed(pad.write_str("..\n").is_err() || fmt_->write_str("}").is_err());
    } else {
      result_ = Result::from_failed(
          fmt_->write_str(has_fields_ ? Str(", ..") : Str(" { ..")).is_err() ||
          fmt_->write_str(" }").is_err());
    }
  }
  return result_;
}

// ---------------------------------------------------------------------------

DebugTuple::DebugTuple(Formatter& f, Str name)
    : fmt_(&f), fields_(0), result_(f.write_str(name)), empty_name_(name.is_empty()) {}

DebugTuple& DebugTuple::field_dyn(const void* value, FormatFn fn) {
  if (result_.is_ok()) {
    if (fmt_->alternate()) {
      if (fields_ == 0 && fmt_->write_str("(\n").is_err()) {
        result_ = ERR;
      } else {
        PadAdapterState state;
        result_ = pretty(*fmt_, state, value, fn, ",\n");
      }
    } else {
      result_ = Result::from_failed(fmt_->write_str(fields_ == 0 ? Str("(") : Str(", ")).is_err() ||
                                    fn(value, fmt_).is_err());
    }
  }
  ++fields_;
  return *this;
}

Result DebugTuple::finish() {
  if (fields_ > 0 && result_.is_ok()) {
    // The comma tells "(1,)" from a parenthesised value; a named "Foo(1)" needs none, and the
    // alternate form already wrote one after the field.
    if (fields_ == 1 && empty_name_ && !fmt_->alternate() && fmt_->write_str(",").is_err()) {
      result_ = ERR;
      return result_;
    }
    result_ = fmt_->write_str(")");
  }
  return result_;
}

// ---------------------------------------------------------------------------

void DebugInner::entry(const void* value, FormatFn fn) {
  if (result_.is_ok()) {
    if (fmt_->alternate()) {
      // The bracket is already out, so only the line feed waits for the first entry; an empty list
      // stays "[]".
      if (!has_fields_ && fmt_->write_str("\n").is_err()) {
        result_ = ERR;
      } else {
        PadAdapterState state;
        result_ = pretty(*fmt_, state, value, fn, ",\n");
      }
    } else {
      result_ = Result::from_failed((has_fields_ && fmt_->write_str(", ").is_err()) ||
                                    fn(value, fmt_).is_err());
    }
  }
  has_fields_ = true;
}

Result DebugInner::close(Str closing) {
  if (result_.is_err()) return ERR;
  result_ = fmt_->write_str(closing);
  return result_;
}

DebugList::DebugList(Formatter& f) : inner_(f, f.write_str("[")) {}
Result DebugList::finish() { return inner_.close("]"); }
DebugSet::DebugSet(Formatter& f) : inner_(f, f.write_str("{")) {}
Result DebugSet::finish() { return inner_.close("}"); }

// ---------------------------------------------------------------------------

DebugMap::DebugMap(Formatter& f)
    : fmt_(&f), result_(f.write_str("{")), has_fields_(false), has_key_(false), state_() {}

DebugMap& DebugMap::key_dyn(const void* k, FormatFn fn) {
  if (result_.is_ok()) {
    if (has_key_) core::panicking::panic("attempted to begin a new map entry without completing the previous one");
    if (fmt_->alternate()) {
      if (!has_fields_ && fmt_->write_str("\n").is_err()) {
        result_ = ERR;
        return *this;
      }
      state_.at_line_start = true;
      // The ": " leaves `state_` in mid-line, so the value continues there without indentation of
      // its own.
      result_ = pretty(*fmt_, state_, k, fn, ": ");
    } else {
      result_ = Result::from_failed((has_fields_ && fmt_->write_str(", ").is_err()) ||
                                    fn(k, fmt_).is_err() || fmt_->write_str(": ").is_err());
    }
    if (result_.is_ok()) has_key_ = true;
  }
  return *this;
}

DebugMap& DebugMap::value_dyn(const void* v, FormatFn fn) {
  if (result_.is_ok()) {
    // Checked only while the result is good: a key whose write failed leaves `has_key_` false, and
    // its value must then be skipped, not panic.
    if (!has_key_) core::panicking::panic("attempted to format a map value before its key");
    if (fmt_->alternate())
      result_ = pretty(*fmt_, state_, v, fn, ",\n");
    else
      result_ = fn(v, fmt_);
    if (result_.is_ok()) has_key_ = false;
  }
  has_fields_ = true;
  return *this;
}

Result DebugMap::finish() {
  // Comes before the pairing check because a value that failed to write leaves `has_key_` set, and
  // that must give an error, not a panic.
  if (result_.is_err()) return ERR;
  if (has_key_) core::panicking::panic("attempted to finish a map with a partial entry");
  result_ = fmt_->write_str("}");
  return result_;
}

}  // namespace tarn::core::fmt
