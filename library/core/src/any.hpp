// Type identity without C++ run-time type information, and the erased
// views of a value of any type (`&dyn Any`, `*mut dyn Any`) that panic
// payloads travel in.
#pragma once

#include <type_traits>

#include "tarn/core/primitive.hpp"

namespace tarn::core::any {

namespace detail {

// The compiler's spelling of `T`, cut out of the function signature so that
// it does not depend on the surrounding text, which differs per compiler.
template <class T>
consteval u64 type_hash() {
  const char* sig = __PRETTY_FUNCTION__;
  usize i = 0;
  // Both GCC and Clang write "... [with T = X; ...]" / "... [T = X]".
  while (!(sig[i] == 'T' && sig[i + 1] == ' ' && sig[i + 2] == '=' && sig[i + 3] == ' ')) ++i;
  i += 4;
  u64 h = 0xcbf29ce484222325u;  // FNV-1a
  int depth = 0;
  for (; sig[i] != 0; ++i) {
    char c = sig[i];
    if (c == '[' || c == '<' || c == '(') ++depth;
    if (c == ']' || c == '>' || c == ')') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ';' && depth == 0) break;
    h = (h ^ static_cast<u8>(c)) * 0x100000001b3u;
  }
  return h;
}

}  // namespace detail

// The identity of a type. Equal for the same type in every object that
// shares the library, so the library can recognise payloads built by programs.
struct TypeId {
  u64 t_;
  template <class T>
  static consteval TypeId of() {
    return TypeId{detail::type_hash<::std::remove_cv_t<T>>()};
  }
  friend constexpr bool operator==(TypeId, TypeId) = default;
};

// The operation table of an erased value: destructor, size and alignment
// (size 0 for empty types, which own no storage), then the identity query.
struct AnyVTable {
  void (*drop_in_place)(void*);
  usize size;
  usize align;
  TypeId (*type_id)(const void*);
};

template <class T>
inline constexpr AnyVTable ANY_VTABLE = {
    [](void* p) { static_cast<T*>(p)->~T(); },
    ::std::is_empty_v<T> ? 0 : sizeof(T),
    alignof(T),
    [](const void*) { return TypeId::of<T>(); },
};

// A borrowed erased value (`&dyn Any`).
struct AnyRef {
  const void* data;
  const AnyVTable* vtable;

  template <class T>
  static AnyRef of(const T& v) {
    return AnyRef{&v, &ANY_VTABLE<T>};
  }
  TypeId type_id() const { return vtable->type_id(data); }
  template <class T>
  bool is() const {
    return type_id() == TypeId::of<T>();
  }
  template <class T>
  const T* downcast_ref() const {
    return is<T>() ? static_cast<const T*>(data) : nullptr;
  }
};

// An owned erased value whose storage someone else releases (`*mut dyn Any`).
struct AnyRaw {
  void* data;
  const AnyVTable* vtable;
};

}  // namespace tarn::core::any

namespace tarn {
using core::any::AnyRaw;
using core::any::AnyRef;
using core::any::TypeId;
}  // namespace tarn
