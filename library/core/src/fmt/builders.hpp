// Debug builders: the punctuation of records, tuples, lists, sets and maps,
// compact ("Foo { a: 1 }") or, with the `alternate` flag, pretty and indented
// four spaces per level through `PadAdapter`. Start one from a Formatter:
//   f.debug_struct("Foo").field("a", a).finish()
#pragma once

#include "tarn/core/fmt/engine.hpp"

namespace tarn::core::fmt {

struct PadAdapterState {
  bool at_line_start = true;
};

// Indents every line written through it by four spaces. An adapter over
// another adapter writes straight to the innermost real sink, with the
// indentation of all levels at once, so text does not pass through every
// level of a deep nesting.
class TARN_EXPORT PadAdapter {
 public:
  PadAdapter(DynWrite buf, PadAdapterState& state);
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

class TARN_EXPORT DebugStruct {
 public:
  DebugStruct(Formatter& f, Str name);
  template <class T>
    requires Implements<Debug, T>
  DebugStruct& field(Str name, const T& value) {
    return field_dyn(name, &value, detail::debug_fn<T>());
  }
  DebugStruct& field_dyn(Str name, const void* value, FormatFn fn);
  Result finish();
  Result finish_non_exhaustive();

 private:
  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

class TARN_EXPORT DebugTuple {
 public:
  DebugTuple(Formatter& f, Str name);
  template <class T>
    requires Implements<Debug, T>
  DebugTuple& field(const T& value) {
    return field_dyn(&value, detail::debug_fn<T>());
  }
  DebugTuple& field_dyn(const void* value, FormatFn fn);
  Result finish();

 private:
  Formatter* fmt_;
  usize fields_;
  Result result_;
  bool empty_name_;
};

// The shared engine of lists and sets.
class TARN_EXPORT DebugInner {
 public:
  DebugInner(Formatter& f, Result r) : fmt_(&f), result_(r), has_fields_(false) {}
  void entry(const void* value, FormatFn fn);
  Result close(Str closing);

 private:
  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

class TARN_EXPORT DebugList {
 public:
  explicit DebugList(Formatter& f);
  template <class T>
    requires Implements<Debug, T>
  DebugList& entry(const T& value) {
    inner_.entry(&value, detail::debug_fn<T>());
    return *this;
  }
  DebugList& entry_dyn(const void* value, FormatFn fn) {
    inner_.entry(value, fn);
    return *this;
  }
  template <class Seq>
  DebugList& entries(const Seq& seq) {
    for (const auto& x : seq) entry(x);
    return *this;
  }
  Result finish();

 private:
  DebugInner inner_;
};

class TARN_EXPORT DebugSet {
 public:
  explicit DebugSet(Formatter& f);
  template <class T>
    requires Implements<Debug, T>
  DebugSet& entry(const T& value) {
    inner_.entry(&value, detail::debug_fn<T>());
    return *this;
  }
  DebugSet& entry_dyn(const void* value, FormatFn fn) {
    inner_.entry(value, fn);
    return *this;
  }
  template <class Seq>
  DebugSet& entries(const Seq& seq) {
    for (const auto& x : seq) entry(x);
    return *this;
  }
  Result finish();

 private:
  DebugInner inner_;
};

class TARN_EXPORT DebugMap {
 public:
  explicit DebugMap(Formatter& f);
  template <class K>
    requires Implements<Debug, K>
  DebugMap& key(const K& k) {
    return key_dyn(&k, detail::debug_fn<K>());
  }
  template <class V>
    requires Implements<Debug, V>
  DebugMap& value(const V& v) {
    return value_dyn(&v, detail::debug_fn<V>());
  }
  template <class K, class V>
  DebugMap& entry(const K& k, const V& v) {
    key(k);
    return value(v);
  }
  // Elements are pairs (anything that unpacks into two with a structured binding).
  template <class Seq>
  DebugMap& entries(const Seq& seq) {
    for (const auto& [k, v] : seq) entry(k, v);
    return *this;
  }
  DebugMap& key_dyn(const void* k, FormatFn fn);
  DebugMap& value_dyn(const void* v, FormatFn fn);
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
