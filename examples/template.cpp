// Your own type in a format template: member functions give it Display and
// Debug; a specialisation does the same for a type you cannot change. Then
// it works everywhere a library type does: in Vec, Option, generic code.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

struct Point {
  int x, y;

  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const {
    return tarn::write(f, "({}, {})", x, y);
  }
  tarn::fmt::Result fmt_debug(tarn::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};

// A type from a header you do not own.
struct Rgb {
  unsigned char r, g, b;
};

template <>
struct tarn::fmt::Display<Rgb> {
  static tarn::fmt::Result fmt(const Rgb& c, tarn::fmt::Formatter& f) {
    return tarn::write(f, "#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
  }
};

// Generic code formats any T that has the forms the template asks for; a T
// without them is a compile error naming the missing form.
template <class T>
tarn::String describe(const T& value) {
  return tarn::format("{} / {:?}", value, value);
}

static void run() {
  Point p{3, -4};
  tarn::println("{}", describe(p));
  tarn::println("colour {}", Rgb{255, 128, 0});

  tarn::Vec<Point> path = {Point{0, 0}, Point{1, 2}};
  tarn::Option<Point> found = tarn::Some(Point{5, 5});
  tarn::println("{:?}", path);
  tarn::println("{:?}", found);
  tarn::println("{:#?}", p);
}

TARN_MAIN(run)
