// The examples of layouts and the heap in the reference. A wrong result exits
// non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void quiet_hook(tarn::Layout) {}

static int run() {
  //! [layout]
  auto l = tarn::Layout::from_size_align(24, 8).unwrap();  // 24 bytes at 8
  auto odd = tarn::Layout::from_size_align(24, 12);        // Err: 12 is not a power of two
  auto many = tarn::Layout::array<tarn::u64>(1000);         // Ok: 8000 bytes at 8
  tarn::String why = tarn::format("{}", odd.error());      // "invalid parameters to Layout::from_size_align"
  //! [layout]
  if (l.size() != 24 || l.align() != 8 || !odd.is_err() || many.unwrap().size() != 8000) return 1;
  if (why != "invalid parameters to Layout::from_size_align") return 2;
  if (tarn::format("{:?}", l) != "Layout { size_: 24, align_: 8 }") return 3;
  if (tarn::format("{:?}", odd.error()) != "LayoutErr { private: () }") return 4;
  if (!tarn::Layout::array<tarn::u64>(tarn::usize(-1) / 4).is_err()) return 5;
  if (!(tarn::Layout::new_<tarn::u32>() == tarn::Layout::from_size_align_unchecked(4, 4))) return 6;

  //! [global]
  tarn::Layout block = tarn::Layout::array<tarn::u32>(4).unwrap();
  tarn::u8* p = tarn::Global::alloc_zeroed(block);
  if (p == nullptr) tarn::handle_alloc_error(block);  // the hook, then abort
  p = tarn::Global::realloc(p, block, 32);            // contents kept; null would leave p
  if (p == nullptr) tarn::handle_alloc_error(tarn::Layout::from_size_align(32, 4).unwrap());
  tarn::Global::dealloc(p, tarn::Layout::from_size_align(32, 4).unwrap());
  //! [global]
  if (tarn::format("{:?} {:?}", tarn::Global{}, tarn::std::alloc::System{}) != "Global System") return 7;
  tarn::u8* q = tarn::std::alloc::System::alloc_zeroed(block);
  if (q == nullptr) return 8;
  for (tarn::usize i = 0; i < block.size(); ++i)
    if (q[i] != 0) return 9;
  tarn::std::alloc::System::dealloc(q, block);

  //! [hook]
  namespace heap = tarn::std::alloc;
  heap::set_alloc_error_hook(quiet_hook);              // runs before the abort
  heap::AllocErrorHook was = heap::take_alloc_error_hook();    // quiet_hook
  heap::AllocErrorHook next = heap::take_alloc_error_hook();   // the default
  //! [hook]
  if (was != quiet_hook || next != heap::default_alloc_error_hook) return 10;
  return 0;
}

TARN_MAIN(run)
