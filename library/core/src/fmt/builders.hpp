// Debug builders: the punctuation of records, tuples, lists, sets and maps,
// compact ("Foo { a: 1 }") or, with the `alternate` flag, pretty and indented
// four spaces per level through `PadAdapter`. Start one from a Formatter:
//   f.debug_struct("Foo").field("a", a).finish()
#pragma once

#include "tarn/core/fmt/engine.hpp"

namespace tarn::core::fmt {

/// Whether a `PadAdapter` stands at the start of a line.
struct PadAdapterState {
  /// True before the first write and after a line feed.
  bool at_line_start = true;
};

/// A sink that indents every line written through it by four spaces: how the
/// pretty (`{:#?}`) form nests. An adapter over another adapter writes straight
/// to the innermost real sink with the indentation of all levels at once.
class TARN_EXPORT PadAdapter {
 public:
  /// Indents what is written to `buf`, starting as `state` says.
  PadAdapter(DynWrite buf, PadAdapterState& state);
  /// Writes `s`, with four spaces before each line it starts.
  Result write_str(Str s);

 private:
  DynWrite root_;
  PadAdapter* parent_;  // the adapter `buf` is, if it is one
  PadAdapterState* state_;
};

namespace detail {
template <class T>
constexpr FormatFn debug_fn() {
  return &thunk<Debug, T>;
}
}  // namespace detail

/// The Debug form of a record, from `Formatter::debug_struct`: "Foo { a: 1,
/// b: 2 }", or one field a line under `{:#?}`; a struct without fields prints
/// its name alone. Each call returns the builder; `finish` gives the result of
/// all the writes (after a failure nothing more is written).
/// @snippet fmt.cpp debug
class TARN_EXPORT DebugStruct {
 public:
  /// Writes `name` and starts the fields.
  DebugStruct(Formatter& f, Str name);
  /// Adds the field `name` with `value`'s Debug form.
  template <class T>
    requires Implements<Debug, T>
  DebugStruct& field(Str name, const T& value) {
    return field_dyn(name, &value, detail::debug_fn<T>());
  }
  /// Adds a field given as a value pointer and its formatter function.
  DebugStruct& field_dyn(Str name, const void* value, FormatFn fn);
  /// Closes the braces; the result of every write.
  Result finish();
  /// Closes with ".." for fields not shown: "Foo { a: 1, .. }".
  Result finish_non_exhaustive();

 private:
  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

/// The Debug form of a tuple-like value, from `Formatter::debug_tuple`:
/// "Foo(1, 2)"; with an empty name an anonymous tuple, "(1, 2)" and "(1,)";
/// without fields the name alone. Pretty under `{:#?}`.
class TARN_EXPORT DebugTuple {
 public:
  /// Writes `name` and starts the fields.
  DebugTuple(Formatter& f, Str name);
  /// Adds a field with `value`'s Debug form.
  template <class T>
    requires Implements<Debug, T>
  DebugTuple& field(const T& value) {
    return field_dyn(&value, detail::debug_fn<T>());
  }
  /// Adds a field given as a value pointer and its formatter function.
  DebugTuple& field_dyn(const void* value, FormatFn fn);
  /// Closes the parenthesis; the result of every write.
  Result finish();

 private:
  Formatter* fmt_;
  usize fields_;
  Result result_;
  bool empty_name_;
};

/// The shared engine of lists and sets.
class TARN_EXPORT DebugInner {
 public:
  /// Continues after the opening bracket, whose write gave `r`.
  DebugInner(Formatter& f, Result r) : fmt_(&f), result_(r), has_fields_(false) {}
  /// Adds an entry.
  void entry(const void* value, FormatFn fn);
  /// Writes `closing`; the result of every write.
  Result close(Str closing);

 private:
  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

/// The Debug form of a sequence, from `Formatter::debug_list`: "[1, 2]",
/// "[]"; one entry a line under `{:#?}`.
/// @code
/// return f.debug_list().entries(items).finish();
/// @endcode
class TARN_EXPORT DebugList {
 public:
  /// Writes "[".
  explicit DebugList(Formatter& f);
  /// Adds `value`'s Debug form.
  template <class T>
    requires Implements<Debug, T>
  DebugList& entry(const T& value) {
    inner_.entry(&value, detail::debug_fn<T>());
    return *this;
  }
  /// Adds an entry given as a value pointer and its formatter function.
  DebugList& entry_dyn(const void* value, FormatFn fn) {
    inner_.entry(value, fn);
    return *this;
  }
  /// Adds every element of `seq` (anything range-for walks), in order.
  template <class Seq>
  DebugList& entries(const Seq& seq) {
    for (const auto& x : seq) entry(x);
    return *this;
  }
  /// Writes "]"; the result of every write.
  Result finish();

 private:
  DebugInner inner_;
};

/// The Debug form of a set, from `Formatter::debug_set`: "{1, 2}", "{}".
class TARN_EXPORT DebugSet {
 public:
  /// Writes "{".
  explicit DebugSet(Formatter& f);
  /// Adds `value`'s Debug form.
  template <class T>
    requires Implements<Debug, T>
  DebugSet& entry(const T& value) {
    inner_.entry(&value, detail::debug_fn<T>());
    return *this;
  }
  /// Adds an entry given as a value pointer and its formatter function.
  DebugSet& entry_dyn(const void* value, FormatFn fn) {
    inner_.entry(value, fn);
    return *this;
  }
  /// Adds every element of `seq`, in order.
  template <class Seq>
  DebugSet& entries(const Seq& seq) {
    for (const auto& x : seq) entry(x);
    return *this;
  }
  /// Writes "}"; the result of every write.
  Result finish();

 private:
  DebugInner inner_;
};

/// The Debug form of a map, from `Formatter::debug_map`: "{\"a\": 1, \"b\":
/// 2}". Entries are `entry(k, v)`, or `key(k)` then `value(v)`. Out of order
/// they panic: "attempted to begin a new map entry without completing the
/// previous one" (`key` twice), "attempted to format a map value before its
/// key", "attempted to finish a map with a partial entry".
/// @code
/// return f.debug_map().entry("a", 1).key("b").value(2).finish();
/// @endcode
class TARN_EXPORT DebugMap {
 public:
  /// Writes "{".
  explicit DebugMap(Formatter& f);
  /// Adds a key; its value must follow. Panics "attempted to begin a new map
  /// entry without completing the previous one" after a key without value.
  template <class K>
    requires Implements<Debug, K>
  DebugMap& key(const K& k) {
    return key_dyn(&k, detail::debug_fn<K>());
  }
  /// Adds the value of the pending key. Panics "attempted to format a map value
  /// before its key" without one.
  template <class V>
    requires Implements<Debug, V>
  DebugMap& value(const V& v) {
    return value_dyn(&v, detail::debug_fn<V>());
  }
  /// Adds a key and its value.
  template <class K, class V>
  DebugMap& entry(const K& k, const V& v) {
    key(k);
    return value(v);
  }
  /// Adds every element of `seq`, in order: pairs (anything that unpacks into
  /// two with a structured binding).
  template <class Seq>
  DebugMap& entries(const Seq& seq) {
    for (const auto& [k, v] : seq) entry(k, v);
    return *this;
  }
  /// `key` for a value pointer and its formatter function.
  DebugMap& key_dyn(const void* k, FormatFn fn);
  /// `value` for a value pointer and its formatter function.
  DebugMap& value_dyn(const void* v, FormatFn fn);
  /// Writes "}"; the result of every write. Panics "attempted to finish a map
  /// with a partial entry" after a key without value.
  Result finish();

 private:
  Formatter* fmt_;
  Result result_;
  bool has_fields_;
  bool has_key_;
  PadAdapterState state_;
};

inline DebugStruct Formatter::debug_struct(Str name) { return DebugStruct(*this, name); }
inline DebugTuple Formatter::debug_tuple(Str name) { return DebugTuple(*this, name); }
inline DebugList Formatter::debug_list() { return DebugList(*this); }
inline DebugSet Formatter::debug_set() { return DebugSet(*this); }
inline DebugMap Formatter::debug_map() { return DebugMap(*this); }

}  // namespace tarn::core::fmt
