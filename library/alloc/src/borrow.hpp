// `Cow<B>`: a value that is borrowed until someone needs to own it. The text
// form `Cow<Str>` lives beside `String`.
#pragma once

namespace tarn::alloc::borrow {

template <class B>
class Cow;

}  // namespace tarn::alloc::borrow
