// Type identity without C++ run-time type information, and the erased
// views of a value of any type (`&dyn Any`, `*mut dyn Any`) that panic
// payloads travel in.
//
//   tarn::any::TypeId::of<int>() == tarn::any::TypeId::of<const int>()   // true
//   tarn::any::type_name<tarn::Vec<int>>()   // the compiler's spelling, e.g.
//                                            // "tarn::alloc::vec::Vec<int>"
#pragma once

#include <compare>
#include <type_traits>

#include "tarn/core/hash/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::any {

namespace detail {

// Where the compiler's spelling of `T` sits in this function's signature:
// both GCC and Clang write "... [with T = X; ...]" / "... [T = X]", and the
// name ends at the first ']' or ';' outside brackets. Writes the name to
// `out` when given one; returns its length.
template <class T>
consteval usize type_name_of(char* out) {
  const char* sig = __PRETTY_FUNCTION__;
  usize i = 0;
  while (!(sig[i] == 'T' && sig[i + 1] == ' ' && sig[i + 2] == '=' && sig[i + 3] == ' ')) ++i;
  i += 4;
  usize n = 0;
  int depth = 0;
  for (; sig[i] != 0; ++i) {
    char c = sig[i];
    if (c == '[' || c == '<' || c == '(') ++depth;
    if (c == ']' || c == '>' || c == ')') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ';' && depth == 0) break;
    if (out) out[n] = c;
    ++n;
  }
  return n;
}

template <usize N>
struct NameText {
  char s[N + 1];
};

template <class T, usize N>
consteval NameText<N> make_name() {
  NameText<N> t{};
  type_name_of<T>(t.s);
  return t;
}

// One constant array per type, made at compile time.
template <class T>
struct TypeName {
  static constexpr usize LEN = type_name_of<T>(nullptr);
  static constexpr NameText<LEN> TEXT = make_name<T, LEN>();
};

// FNV-1a of the name: equal names, equal identities, in every object that
// shares the library.
template <class T>
consteval u64 type_hash() {
  u64 h = 0xcbf29ce484222325u;
  for (usize i = 0; i < TypeName<T>::LEN; ++i) h = (h ^ static_cast<u8>(TypeName<T>::TEXT.s[i])) * 0x100000001b3u;
  return h;
}

}  // namespace detail

/// The identity of a type, ignoring top-level const and volatile, made at
/// compile time without C++ run-time type information. Equal for the same
/// type in every object that shares the library, so the library can
/// recognise payloads built by programs. Ordered and hashable, so it can key
/// a map; the order means nothing beyond that. Debug shows "TypeId { t: .. }".
///
///     static_assert(tarn::TypeId::of<int>() == tarn::TypeId::of<const int>());
///     bool same = payload.type_id() == tarn::TypeId::of<tarn::String>();
struct TypeId {
  /// Internal: a hash of the type's name.
  u64 t_;
  /// The identity of `T`.
  template <class T>
  static consteval TypeId of() {
    return TypeId{detail::type_hash<::std::remove_cv_t<T>>()};
  }
  /// The same type.
  friend constexpr bool operator==(TypeId, TypeId) = default;
  /// An arbitrary but fixed order, for ordered maps.
  friend constexpr ::std::strong_ordering operator<=>(TypeId, TypeId) = default;
  /// Feeds the identity to a hasher.
  template <class H>
  void hash(H& state) const {
    core::hash::hash(t_, state);
  }
  template <class F>
  auto fmt_debug(F& f) const {
    return f.debug_struct("TypeId").field("t", t_).finish();
  }
};

/// The name of `T` as the compiler spells it (namespaces included, aliases
/// resolved), taken from the compiler's own signature text at compile time: a
/// constant with static storage, no demangling and no heap. Meant for
/// diagnostics; the spelling may differ between compilers.
///
///     tarn::Str n = tarn::any::type_name<tarn::Vec<int>>();  // "tarn::alloc::vec::Vec<int>"
template <class T>
constexpr Str type_name() {
  return Str(detail::TypeName<T>::TEXT.s, detail::TypeName<T>::LEN);
}

/// The operation table of an erased value: destructor, size and alignment
/// (size 0 for empty types, which own no storage), then the identity query.
struct AnyVTable {
  /// Destroys the value in place, leaving its storage.
  void (*drop_in_place)(void*);
  /// The value's size; 0 for an empty type.
  usize size;
  /// The value's alignment.
  usize align;
  /// The value's type identity.
  TypeId (*type_id)(const void*);
};

/// The operation table for values of type `T`.
template <class T>
inline constexpr AnyVTable ANY_VTABLE = {
    [](void* p) { static_cast<T*>(p)->~T(); },
    ::std::is_empty_v<T> ? 0 : sizeof(T),
    alignof(T),
    [](const void*) { return TypeId::of<T>(); },
};

/// A borrowed value of a type known only at run time: its address and its
/// table. Ask for the type with `is<T>()` or get it back with
/// `downcast_ref<T>()`.
///
///     int n = 7;
///     tarn::AnyRef r = tarn::AnyRef::of(n);
///     const int* p = r.downcast_ref<int>();  // &n; downcast_ref<long>() is null
struct AnyRef {
  /// The value's address.
  const void* data;
  /// The value's operations.
  const AnyVTable* vtable;

  /// A view of `v`, which must outlive it.
  template <class T>
  static AnyRef of(const T& v) {
    return AnyRef{&v, &ANY_VTABLE<T>};
  }
  /// The value's type.
  TypeId type_id() const { return vtable->type_id(data); }
  /// Whether the value is a `T` (top-level const ignored).
  template <class T>
  bool is() const {
    return type_id() == TypeId::of<T>();
  }
  /// The value as a `T`, or null when it is of another type.
  template <class T>
  const T* downcast_ref() const {
    return is<T>() ? static_cast<const T*>(data) : nullptr;
  }
};

/// An owned erased value whose storage someone else releases (a panic
/// payload on its way through the unwinder, say): its address and its table.
struct AnyRaw {
  /// The value's address.
  void* data;
  /// The value's operations.
  const AnyVTable* vtable;
};

}  // namespace tarn::core::any

namespace tarn {
namespace any = core::any;
using core::any::AnyRaw;
using core::any::AnyRef;
using core::any::TypeId;
}  // namespace tarn
