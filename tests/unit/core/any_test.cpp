// Type identity: equal exactly for the same type (cv-qualifiers aside),
// usable as a key, and the compiler's name of a type.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/prelude.hpp"
#include "support/show.hpp"

using tarn::any::TypeId;
using tarn::any::type_name;

namespace {

struct Local {};
template <class T>
struct Wrap {};

// Compares each id with each other one, itself included, so two distinct types sharing an id would
// fail as surely as one type unequal to itself. A type added to the list must differ from the rest
// by more than top-level cv.
TEST(TypeIdentity, EqualOnlyForTheSameType) {
  TypeId ids[] = {TypeId::of<int>(),       TypeId::of<unsigned>(),  TypeId::of<long>(),
                  TypeId::of<int*>(),      TypeId::of<const int*>(), TypeId::of<int&>(),
                  TypeId::of<Local>(),     TypeId::of<Wrap<int>>(),  TypeId::of<Wrap<Local>>(),
                  TypeId::of<Vec<int>>(),  TypeId::of<Vec<u8>>(),    TypeId::of<Str>()};
  for (usize i = 0; i < std::size(ids); ++i)
    for (usize j = 0; j < std::size(ids); ++j) EXPECT_EQ(ids[i] == ids[j], i == j) << i << " " << j;
  // Only cv on the type itself is dropped. In the list above `int*` and `const int*` stay apart,
  // because there the const belongs to the pointee.
  EXPECT_EQ(TypeId::of<const volatile int>(), TypeId::of<int>());
  static_assert(TypeId::of<int>() != TypeId::of<long>());
}

TEST(TypeIdentity, OrdersAndHashesForMaps) {
  // `int` goes in twice and must collapse to one entry, which needs an ordering that agrees with
  // equality.
  std::set<TypeId> seen{TypeId::of<int>(), TypeId::of<long>(), TypeId::of<int>()};
  EXPECT_EQ(seen.size(), 2u);
  // A fresh hasher for each call makes the digest depend on the id alone, so two digests can be
  // compared.
  auto digest = [](TypeId id) {
    tarn::core::hash::sip::SipHasher13 h;
    tarn::core::hash::hash(id, h);
    return h.finish();
  };
  EXPECT_EQ(digest(TypeId::of<int>()), digest(TypeId::of<const int>()));
  EXPECT_NE(digest(TypeId::of<int>()), digest(TypeId::of<long>()));
  EXPECT_TRUE(support::dbg(TypeId::of<int>()).starts_with("TypeId { t: "));
}

TEST(TypeIdentity, PayloadsAnswerWithTheSameIdentity) {
  tarn::BoxAny payload = tarn::BoxAny::new_(Str("text"));
  EXPECT_EQ(payload.type_id(), TypeId::of<Str>());
  EXPECT_TRUE(payload.is<Str>());
  EXPECT_FALSE(payload.is<String>());
}

// Copies by pointer and length, so the name needs no terminating zero.
std::string name_of(Str s) { return std::string(s.data(), s.len()); }

TEST(TypeIdentity, TypeNamesAreTheCompilersSpelling) {
  struct Case {
    Str name;
    // A regular expression, with alternatives where compilers spell the same type differently.
    const char* want;
  } cases[] = {
      {type_name<int>(), "int"},
      {type_name<unsigned long>(), "long unsigned int|unsigned long"},
      {type_name<const char*>(), "const char ?\\*"},
      {type_name<Local>(), "\\{anonymous\\}::Local|\\(anonymous namespace\\)::Local"},
      {type_name<Wrap<Wrap<int>>>(), ".*Wrap<.*Wrap<int> ?>"},
      {type_name<tarn::Vec<int>>(), "tarn::alloc::vec::Vec<int>"},
      {type_name<int (*)(long, char)>(), "int \\(\\*\\)\\(long( int)?, char\\)"},
  };
  // `regex_match` must cover the whole name, so extra text before or after the pattern fails the
  // case.
  for (const Case& c : cases)
    EXPECT_TRUE(std::regex_match(name_of(c.name), std::regex(c.want))) << name_of(c.name);
  static_assert(type_name<int>() == Str("int"));
}

}  // namespace
