// The examples of slices, sorting and ordering in the reference. A wrong
// result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [slice]
  int raw[] = {4, 8, 15, 16, 23, 42};
  tarn::Slice<int> all = raw;               // a view: nothing is copied
  tarn::Slice<const int> head = all.to(3);  // [4, 8, 15]; unchecked: 3 <= len()
  int* missing = all.get(6);                // null; all[6] would panic
  int pairs = 0;
  for (tarn::Slice<int> w : all.windows(2)) pairs += w[1] > w[0];  // 5
  tarn::String parts = tarn::format("{:?}", all.chunks(4).collect<tarn::Vec<tarn::Slice<int>>>());
  // "[[4, 8, 15, 16], [23, 42]]"
  //! [slice]
  if (head.len() != 3 || head[2] != 15 || missing != nullptr || pairs != 5 || parts != "[[4, 8, 15, 16], [23, 42]]")
    return 1;
  auto zero = tarn::catch_unwind([&] { (void)all.chunks(0); });
  if (!zero.is_err()) return 2;

  //! [sort]
  tarn::Vec<tarn::String> names = {tarn::String::from("bob"), tarn::String::from("Al"),
                                   tarn::String::from("cy")};
  names.sort();  // ["Al", "bob", "cy"]: byte order
  names.sort_by([](const tarn::String& a, const tarn::String& b) { return a.len() <=> b.len(); });
  // ["Al", "cy", "bob"]: stable, so "Al" stays before "cy"
  int nums[] = {3, -1, 2};
  tarn::sort_by_key(tarn::Slice<int>(nums), [](int x) { return x * x; });  // [-1, 2, 3]
  //! [sort]
  if (tarn::format("{:?}", names) != "[\"Al\", \"cy\", \"bob\"]") return 3;
  if (nums[0] != -1 || nums[1] != 2 || nums[2] != 3) return 4;
  tarn::sort_unstable(tarn::Slice<int>(nums));
  if (nums[0] != -1 || nums[1] != 2 || nums[2] != 3) return 5;
  if (!(tarn::core::cmp::compare(tarn::Str("ab"), "b") < 0)) return 6;
  return 0;
}

TARN_MAIN(run)
