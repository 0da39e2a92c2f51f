// `Cow<B>`: a value that is borrowed until someone needs to own it. The text
// form `Cow<Str>` lives beside `String`.
#pragma once

namespace tarn::alloc::borrow {

/// A value that is borrowed (a `B`) until someone needs to own it. The one
/// kind there is, `Cow<Str>`, is defined with `String`.
template <class B>
class Cow;

}  // namespace tarn::alloc::borrow
