// Symbolization inside this process: the printed line layout, file names,
// symbol names, the ELF reader on hand-made files, and the object cache.
#include <cxxabi.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/backtrace/symbolize/dwarf.hpp"
#include "tarn/backtrace/symbolize/elf.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace bt = tarn::std::backtrace_tn;
namespace sym = bt::symbolize;
namespace elf = sym::elf;
using bt::BytesOrWideString;
using bt::PrintFmt;

namespace {

// These helpers convert between the library's string and byte types and std::string, so that the
// tests can compare and build values with the standard type.
std::string str(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }
std::string text_of(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
// The result points into the string's own storage, so the string has to outlive whatever is built
// from it. Zero bytes inside are kept, which the binary sections need.
Bytes B(const std::string& s) { return Bytes(reinterpret_cast<const u8*>(s.data()), s.size()); }
// Stops at the first zero byte, so it suits plain text only.
Bytes B(const char* s) { return Bytes(reinterpret_cast<const u8*>(s), strlen(s)); }

// Runs `body` with a Formatter and returns what it wrote.
struct Show {
  // The printing functions under test need a Formatter, which exists only while something is being
  // formatted. Wrapping a callable as a displayable value gives it one, and its result becomes the
  // result of the formatting.
  std::function<tarn::core::fmt::Result(tarn::core::fmt::Formatter&)> body;
  tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter& f) const { return body(f); }
};
std::string show(std::function<tarn::core::fmt::Result(tarn::core::fmt::Formatter&)> body) {
  return str(tarn::format("{}", Show{body}));
}

// Writes the path unchanged, so the layout test does not depend on how paths are shortened.
tarn::core::fmt::Result plain_path(tarn::core::fmt::Formatter& f, BytesOrWideString s) {
  return f.write_str(Str(reinterpret_cast<const char*>(s.as_bytes().ptr), s.as_bytes().len()));
}

TEST(BacktraceFmt, LineLayout) {
  // A legacy name with a hash: the short style leaves the hash out and the full style keeps it.
  sym::SymbolName name(B("_ZN3foo3bar17h05af221e174051e9E"));
  sym::SymbolName other(B("main"));
  Option<BytesOrWideString> file = Some(BytesOrWideString::bytes(B("/src/x.cpp")));
  void* ip = reinterpret_cast<void*>(0x55d0c0ffee12);
  struct Case {
    PrintFmt style;
    // The four frames are the same in each row. Index 2 has a null address: the short style leaves
    // it out and goes from 1 to 3, the full style prints 0x0. The third style shows every name as
    // <unknown> and does not skip the null frame.
    std::string want;
  } cases[] = {
      {PrintFmt::Short,
       "   0: foo::bar\n"
       "             at /src/x.cpp:12:7\n"
       "      main\n"
       "   1: <unknown>\n"
       "   3: foo::bar\n"
       "             at /src/x.cpp:9\n"},
      {PrintFmt::Full,
       "   0:     0x55d0c0ffee12 - foo::bar::h05af221e174051e9\n"
       "                               at /src/x.cpp:12:7\n"
       "                           main\n"
       "   1:     0x55d0c0ffee12 - <unknown>\n"
       "   2:                0x0 - main\n"
       "   3:     0x55d0c0ffee12 - foo::bar::h05af221e174051e9\n"
       "                               at /src/x.cpp:9\n"},
      {PrintFmt::__Nonexhaustive, "   0: <unknown>\n"
                                  "             at /src/x.cpp:12:7\n"
                                  "      <unknown>\n"
                                  "   1: <unknown>\n"
                                  "   2: <unknown>\n"
                                  "   3: <unknown>\n"
                                  "             at /src/x.cpp:9\n"},
  };
  for (const Case& c : cases) {
    std::string got = show([&](tarn::core::fmt::Formatter& f) {
      auto pp = plain_path;
      bt::BacktraceFmt fmt(f, c.style, bt::PrintPath(pp));
      (void)fmt.add_context();
      {
        // Both symbols belong to this one frame, as with an inlined call, so the second is printed
        // without an index. The block closes the frame before the next one is opened.
        auto fr = fmt.frame();
        (void)fr.print_raw_with_column(ip, &name, file, Some(12u), Some(7u));
        (void)fr.print_raw(ip, &other, None, Some(3u));  // a line without a file prints no "at"
      }
      { (void)fmt.frame().print_raw(ip, nullptr, file, None); }
      // A null address is skipped in the short style but still counted.
      { (void)fmt.frame().print_raw(nullptr, &other, None, None); }
      { (void)fmt.frame().print_raw(ip, &name, file, Some(9u)); }
      // Four although the short style prints three frames, since the skipped one is counted.
      EXPECT_EQ(fmt.frame_index(), 4u);
      return fmt.finish();
    });
    EXPECT_EQ(got, c.want) << static_cast<int>(c.style);
  }
}

// A sink that refuses one write and takes the rest.
struct FailsOnce {
  // Counts down once per write. Starting at 3, the third write fails; starting at 0, the value
  // goes straight to -1 and never returns to 0, so nothing fails and the negated value is the
  // number of writes.
  int left;
  tarn::core::fmt::Result write_str(Str) { return --left == 0 ? tarn::core::fmt::ERR : tarn::core::fmt::OK; }
};

// A failed write anywhere in the listing is the listing's result, also when
// a later symbol of the same frame (an inlined caller) prints fine.
TEST(BacktraceFmt, ListingReportsItsFirstError) {
  namespace sc = tarn::std::sys_common::backtrace;
  // Prints a full listing of the current stack into the sink, under the backtrace lock. The second
  // value is a write count only when fail_at is 0.
  auto listing = [](int fail_at) {
    FailsOnce sink{fail_at};
    auto guard = sc::lock();
    tarn::core::fmt::Result r = tarn::write(sink, "{}", sc::DisplayBacktrace{PrintFmt::Full});
    return std::make_pair(r.is_ok(), -sink.left);
  };
  auto [ok, writes] = listing(0);  // never fails: counts the writes
  ASSERT_TRUE(ok);
  // Makes sure there are enough writes for the loop below to reach the different parts of a line.
  ASSERT_GT(writes, 20);
  // Each position fails once in a listing of its own. If a listing made fewer than n writes, the
  // failure would not be reached and the result would be OK, which the test reports.
  for (int n = 1; n <= writes; ++n) EXPECT_FALSE(listing(n).first) << "write " << n << " of " << writes;
}

TEST(BacktraceFmt, OutputFilename) {
  namespace sc = tarn::std::sys_common::backtrace;
  // Paths are compared by component: a trailing slash, a doubled slash or a "." makes no
  // difference, and "/home/u/project" does not lie under "/home/u/proj". Shortening needs the
  // short style, a known directory and an absolute path below it.
  struct Case {
    std::string path;
    PrintFmt style;
    const char* cwd;  // null: unknown
    std::string want;
  } cases[] = {
      {"/home/u/proj/src/a.cpp", PrintFmt::Short, "/home/u/proj", "./src/a.cpp"},
      {"/home/u/proj/src/a.cpp", PrintFmt::Short, "/home/u/proj/", "./src/a.cpp"},
      {"/home/u//proj/./src/a.cpp", PrintFmt::Short, "/home/u/proj", "./src/a.cpp"},
      {"/home/u/proj/src/a.cpp", PrintFmt::Full, "/home/u/proj", "/home/u/proj/src/a.cpp"},
      {"/home/u/project/a.cpp", PrintFmt::Short, "/home/u/proj", "/home/u/project/a.cpp"},
      {"/home/u/proj/src/a.cpp", PrintFmt::Short, nullptr, "/home/u/proj/src/a.cpp"},
      {"src/a.cpp", PrintFmt::Short, "/home/u/proj", "src/a.cpp"},
      {"/a/b", PrintFmt::Short, "/", "./a/b"},
      // A remainder that is not UTF-8 stays in full, shown lossily.
      {"/home/u/proj/\xff.cpp", PrintFmt::Short, "/home/u/proj", "/home/u/proj/\xEF\xBF\xBD.cpp"},
  };
  for (const Case& c : cases) {
    // Stays empty when the row gives no directory, which stands for one that could not be found
    // out.
    Option<Bytes> cwd;
    if (c.cwd) cwd = Some(B(c.cwd));
    std::string got = show([&](tarn::core::fmt::Formatter& f) {
      return sc::output_filename(f, BytesOrWideString::bytes(B(c.path)), c.style, cwd);
    });
    EXPECT_EQ(got, c.want) << c.path << " in " << (c.cwd ? c.cwd : "?");
  }
  const u16 wide[] = {'a', 'b'};
  EXPECT_EQ(show([&](tarn::core::fmt::Formatter& f) {
              // A name in 16-bit units is not converted, even if it is plain ASCII as here.
              return sc::output_filename(f, BytesOrWideString::wide(tarn::Slice<const u16>(wide, 2)),
                                         PrintFmt::Short, None);
            }),
            "<unknown>");
  // The Debug form lists the units as numbers: "ab" is 97, 98.
  EXPECT_EQ(str(tarn::format("{:?}", BytesOrWideString::bytes(B("ab")))), "Bytes(97, 98)");
  EXPECT_EQ(str(tarn::format("{:?}", BytesOrWideString::wide(tarn::Slice<const u16>(wide, 2)))), "Wide(97, 98)");
}

TEST(SymbolName, DisplayDebugAndText) {
  // The alternate form leaves out the hash of a legacy name and the "[0]" of the newer scheme.
  // Debug prints names taken by a Tarn scheme bare and quotes the others, with each broken part as
  // a quoted piece of its own.
  struct Case {
    std::string raw;
    // Literals in the table are split after a hexadecimal escape where a letter such as b follows,
    // because "\xffb" would be read as a single escape.
    std::string display, alternate, debug;
    bool demangled;
  } cases[] = {
      {"_ZN3foo3bar17h05af221e174051e9E", "foo::bar::h05af221e174051e9", "foo::bar", "foo::bar::h05af221e174051e9",
       true},
      {"_YNvC5mylib3foo", "mylib[0]::foo", "mylib::foo", "mylib[0]::foo", true},
      // The C++ scheme, which neither Tarn scheme takes, goes to the C++ runtime.
      {"_ZN4tarn3std6thread5spawnEv", "tarn::std::thread::spawn()", "tarn::std::thread::spawn()",
       "\"tarn::std::thread::spawn()\"", true},
      {"_ZL4funcv", "func()", "func()", "\"func()\"", true},
      {"main", "main", "main", "\"main\"", false},
      {"_Znot-valid", "_Znot-valid", "_Znot-valid", "\"_Znot-valid\"", false},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b", "\"a\"\"\xEF\xBF\xBD\"\"b\"", false},
      {"ab\xE2\x82", "ab\xEF\xBF\xBD", "ab\xEF\xBF\xBD", "\"ab\"\"\xEF\xBF\xBD\"", false},
      // Runs of broken bytes: one replacement each, no empty pieces between.
      {"\xff" "a\xff\xfe" "b", "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD" "b",
       "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD" "b",
       "\"\xEF\xBF\xBD\"\"a\"\"\xEF\xBF\xBD\"\"\xEF\xBF\xBD\"\"b\"", false},
  };
  for (const Case& c : cases) {
    sym::SymbolName n(B(c.raw));
    EXPECT_EQ(str(tarn::format("{}", n)), c.display) << c.raw;
    EXPECT_EQ(str(tarn::format("{:#}", n)), c.alternate) << c.raw;
    EXPECT_EQ(str(tarn::format("{:?}", n)), c.debug) << c.raw;
    EXPECT_EQ(n.is_demangled(), c.demangled) << c.raw;
    Option<Str> text = n.as_str();
    // Holds for this table, where the bytes FF and E2 occur only in broken sequences. A row with a
    // valid character that starts with E2 would need a different test.
    bool utf8 = c.raw.find('\xff') == std::string::npos && c.raw.find('\xE2') == std::string::npos;
    ASSERT_EQ(text.is_some(), utf8) << c.raw;
    if (utf8) {
      // as_str gives the raw mangled text, not the demangled form.
      EXPECT_EQ(std::string(text->data(), text->len()), c.raw);
    }
  }
  // Long C++ names demangle too.
  std::string lng = "_ZN4tarn600" + std::string(600, 'x') + "Ev";
  sym::SymbolName long_name(B(lng));
  // Checks the complete text, so a demangler that cut off long names would fail here.
  EXPECT_EQ(str(tarn::format("{}", long_name)), "tarn::" + std::string(600, 'x') + "()");
  // ".llvm." suffixes are cut from the text the short style searches.
  sym::SymbolName cut(B("_ZN3foo3barE.llvm.1A2B"));
  EXPECT_EQ(std::string(cut.as_str()->data(), cut.as_str()->len()), "_ZN3foo3barE");
}

// C++ names that no Tarn scheme can take skip the Tarn demanglers: every
// kind of "_Z" name prints what the general rule gives (a Tarn scheme when
// one accepts, else the C++ runtime's demangling, else the raw text).
TEST(SymbolName, CxxNamesPrintAsTheGeneralRuleSays) {
  // The rows cover names a Tarn scheme accepts, names left to the C++ runtime, names that neither
  // takes, and bytes that are not UTF-8. They lie on both sides of the conditions that decide
  // whether the Tarn demanglers may be skipped.
  const std::string names[] = {
      "_Z3fooi",                       // not "_ZN": no Tarn scheme
      "_ZN3foo3barEv",                 // "_ZN" with parameters after the path
      "_ZN3foo3barE",                  // ends with "E": the legacy scheme takes it
      "_ZN3foo3bar17h05af221e174051e9E",
      "_ZN4core3fmt10_$LT$T$GT$E",     // legacy escapes, which the C++ runtime prints otherwise
      "_ZN3foo3barEv.cold",            // a '.': the general way
      "_ZN3foo3barE.cold",             // the legacy scheme with a kept suffix
      "_ZN3foo3barEi.llvm.1A2B",
      "_ZNK3Foo3getEv",
      "_ZZ4mainE1x",
      "_ZTV3Foo",
      "_Z",                            // too short for either
      "_ZN",
      "_ZNE",
      "_Z3f\xC3\xA9v",                 // not ASCII but UTF-8
      "_Z3f\xFFv",                     // not UTF-8
      "_ZN3f\xFF" "3barEv",
      "_ZN3f\xFF" "3barE",
      "_ZN4tarn4core3fmt9Formatter3padENS0_3str3StrE",  // ends with "E", more after the path
      "_ZNK3Foo3BarE",                 // ends with "E", no legacy path at all
      "_ZN4tarn600" + std::string(600, 'x') + "Ev",
  };
  for (const std::string& raw : names) {
    // The loop works out the expected text by trying each step in order, independently of
    // SymbolName, so a wrongly skipped step shows up as a difference. The raw text is what remains
    // when nothing accepts the name.
    std::string want = raw;
    bool demangled = false;
    if (tarn::core::str::from_utf8(B(raw)).is_ok()) {
      auto d = tarn::tarnc_demangle::try_demangle(Str(raw.data(), raw.size()));
      if (d.is_ok()) {
        want = str(tarn::format("{}", d.value()));
        demangled = true;
      } else if (raw.size() > 2 && raw.compare(0, 2, "_Z") == 0) {
        // The C++ runtime is asked only for names longer than "_Z" itself. It reports success with
        // status 0 and returns a buffer from malloc, which the caller has to free.
        int status = 0;
        char* out = abi::__cxa_demangle(raw.c_str(), nullptr, nullptr, &status);
        if (status == 0 && out != nullptr) {
          want = out;
          demangled = true;
        }
        // Also right after a failure, as free accepts a null pointer.
        free(out);
      }
    } else {
      // No demangling is tried on bytes that are not UTF-8; each broken part becomes a replacement
      // character and the name counts as not demangled.
      want = str(tarn::format("{}", tarn::core::str::Utf8Lossy::from_bytes(B(raw))));
    }
    sym::SymbolName n(B(raw));
    EXPECT_EQ(str(tarn::format("{}", n)), want) << raw;
    EXPECT_EQ(n.is_demangled(), demangled) << raw;
  }
}

TEST(SymbolName, FunctionOfACompilerFragment) {
  // Known words are cut from the end together with the number after them, repeatedly:
  // "g.isra.12.part.3" loses ".part.3" and then ".isra.12". A number without such a word, as in
  // "f.0", stays, and so do the ".." of a legacy name.
  struct Case {
    std::string name, want;
  } cases[] = {
      {"f.cold", "f"},
      {"work.constprop.0", "work"},
      {"_ZN12_GLOBAL__N_16scaledEii.constprop.0.cold", "_ZN12_GLOBAL__N_16scaledEii"},
      {"g.isra.12.part.3", "g"},
      {"h.lto_priv.0", "h"},
      {"k.localalias", "k"},
      {"f.cold.1", "f"},
      {"f.constprop", "f"},
      // Not GCC's words, or nothing left before them: the name is whole.
      {"f.hot", "f.hot"},
      {"f.0", "f.0"},
      {".cold", ".cold"},
      {"f.", "f."},
      {"_ZN50_$LT$alloc..vec..Vec$LT$T$GT$$u20$as$u20$Drop$GT$4drop17h0123456789abcdefE",
       "_ZN50_$LT$alloc..vec..Vec$LT$T$GT$$u20$as$u20$Drop$GT$4drop17h0123456789abcdefE"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(sym::function_of_fragment(B(c.name))), c.want) << c.name;
}

__attribute__((noinline)) std::vector<std::string> resolve_here(void* addr, std::vector<std::string>* files = nullptr,
                                                                 std::vector<u32>* lines = nullptr) {
  std::vector<std::string> names;
  // The unsynchronized functions leave the locking to their caller. The guard lives to the end of
  // the function and so covers the callbacks too.
  auto g = tarn::std::sys_common::backtrace::lock();
  sym::resolve_unsynchronized(sym::ResolveWhat::address(addr), [&](const sym::Symbol& s) {
    Option<sym::SymbolName> n = s.name();
    // The alternate form leaves out the hash that a legacy name may carry.
    names.push_back(n.is_some() ? str(tarn::format("{:#}", *n)) : "<none>");
    if (files) {
      Option<BytesOrWideString> f = s.filename_raw();
      // Copied into a string of its own during the callback, so the result does not depend on how
      // long the symbol's data lives.
      files->push_back(f.is_some() ? std::string(reinterpret_cast<const char*>(f->as_bytes().ptr), f->as_bytes().len())
                                   : "<none>");
    }
    if (lines) lines->push_back(s.lineno().is_some() ? *s.lineno() : 0);
  });
  return names;
}

// Kept out of line so that the function has a body and an address of its own for the tests to look
// up.
__attribute__((noinline)) int a_function_with_lines(int x) {
  __asm__ volatile("" ::: "memory");
  return x * 3 + 1;
}

TEST(Resolve, OwnFunctionWithFileAndLine) {
  std::vector<std::string> files;
  std::vector<u32> lines;
  // One past the start: ResolveWhat looks one byte back.
  auto names = resolve_here(reinterpret_cast<char*>(&a_function_with_lines) + 2, &files, &lines);
  // Exactly one symbol, since nothing is inlined into this function. It also guards the accesses
  // to index 0.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "(anonymous namespace)::a_function_with_lines(int)");
  EXPECT_NE(files[0].find("tests/unit/backtrace/symbolize_test.cpp"), std::string::npos) << files[0];
  // Only checked for presence, as the exact number would change with every edit above the
  // function.
  EXPECT_GT(lines[0], 0u);
}

TEST(Resolve, LibraryWithoutDebugInformationUsesItsSymbols) {
  std::vector<std::string> files;
  // A function of zlib, found through the dynamic symbols. The test expects it to resolve to a
  // name without a file.
  void* f = dlsym(RTLD_DEFAULT, "inflateEnd");
  ASSERT_NE(f, nullptr);
  // One past the start, because the lookup goes one byte back and would otherwise land in front of
  // the function.
  auto names = resolve_here(static_cast<char*>(f) + 1, &files);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "inflateEnd");
  EXPECT_EQ(files[0], "<none>");
  // Neither a null address nor one outside every loaded object reaches the callback.
  EXPECT_TRUE(resolve_here(nullptr).empty());
  EXPECT_TRUE(resolve_here(reinterpret_cast<void*>(16)).empty());
}

TEST(Resolve, CacheKeepsFourObjects) {
  // Held for the whole test, which is why the lookups below use a lambda of their own:
  // resolve_here would take the lock again.
  auto g = tarn::std::sys_common::backtrace::lock();
  // Objects cached by earlier tests would turn some of the expected misses into hits.
  sym::clear_cache_unsynchronized();
  // Five objects: this program, the library, and three C libraries.
  std::vector<void*> addrs = {reinterpret_cast<void*>(&a_function_with_lines),
                              reinterpret_cast<void*>(&tarn::tarnc_demangle::try_demangle),
                              dlsym(RTLD_DEFAULT, "inflateEnd"), dlsym(RTLD_DEFAULT, "_Unwind_Backtrace"),
                              dlsym(RTLD_DEFAULT, "__cxa_demangle")};
  // dlsym returns null for a name it cannot find, and a null address would spoil the counts.
  for (void* a : addrs) ASSERT_NE(a, nullptr);
  auto resolve = [](void* a) {
    usize n = 0;
    sym::resolve_unsynchronized(sym::ResolveWhat::address(static_cast<char*>(a) + 1),
                                [&](const sym::Symbol&) { ++n; });
    return n;
  };
  // The counter covers the whole process, so the test works with differences from this point.
  usize before = sym::mappings_created();
  for (void* a : addrs) EXPECT_GT(resolve(a), 0u);
  // The cache was empty, so each of the five objects had to be mapped.
  EXPECT_EQ(sym::mappings_created() - before, 5u);
  // The fifth pushed out the first; the four kept ones are hits.
  for (usize i = 1; i < addrs.size(); ++i) (void)resolve(addrs[i]);
  // The loop above leaves out the first address, since looking it up would have pushed out one of
  // the kept objects.
  EXPECT_EQ(sym::mappings_created() - before, 5u);
  (void)resolve(addrs[0]);
  // The first object was gone and had to be mapped again, which makes six.
  EXPECT_EQ(sym::mappings_created() - before, 6u);
}

// A walk ends in a frame with a null address, and an address outside every
// object proves nothing was loaded: neither may cost the parsed objects.
TEST(Resolve, ListingsKeepTheParsedObjects) {
  namespace sc = tarn::std::sys_common::backtrace;
  // Takes every write and adds up the lengths, enough to show that something was printed without
  // keeping the text.
  struct Sink {
    usize n = 0;
    tarn::core::fmt::Result write_str(Str s) {
      n += s.len();
      return tarn::core::fmt::OK;
    }
  };
  // Takes the lock itself, so callers must not hold it.
  auto listing = [] {
    Sink sink;
    auto guard = sc::lock();
    EXPECT_TRUE(tarn::write(sink, "{}", sc::DisplayBacktrace{PrintFmt::Full}).is_ok());
    return sink.n;
  };
  {
    // The inner block releases the lock before listing() takes it.
    auto g = sc::lock();
    sym::clear_cache_unsynchronized();
  }
  usize before = sym::mappings_created();
  ASSERT_GT(listing(), 0u);
  usize parsed = sym::mappings_created() - before;
  // The comparison at the end would prove nothing if the first listing had parsed no object.
  ASSERT_GT(parsed, 0u);
  // Three more listings with failing lookups in between. They need the same objects as the first
  // listing, which must still be in the cache for the count to stay the same.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(listing(), 0u);
    EXPECT_TRUE(resolve_here(reinterpret_cast<void*>(16)).empty());
  }
  EXPECT_EQ(sym::mappings_created() - before, parsed);
}

TEST(Frames, DebugFormsAndTheBomb) {
  std::string frame, symbol;
  {
    auto g = tarn::std::sys_common::backtrace::lock();
    // Returning false ends the walk after the first frame, so both texts describe the innermost
    // one.
    bt::trace_unsynchronized([&](const bt::Frame& f) {
      frame = str(tarn::format("{:?}", f.clone()));
      sym::resolve_frame_unsynchronized(f, [&](const sym::Symbol& s) {
        // One frame can give several symbols; the first is the innermost inlined function, and
        // later ones must not replace it.
        if (symbol.empty()) symbol = str(tarn::format("{:?}", s));
      });
      return false;
    });
  }
  EXPECT_TRUE(frame.rfind("Frame { ip: 0x", 0) == 0 && frame.find(", symbol_address: 0x") != std::string::npos)
      << frame;
  // The walk starts in the caller's own frame, the walker inlined into it.
  EXPECT_EQ(symbol.rfind("Symbol { name: ", 0), 0u) << symbol;
  EXPECT_NE(symbol.find("trace_unsynchronized"), std::string::npos) << symbol;
  EXPECT_NE(symbol.find(", addr: 0x"), std::string::npos) << symbol;
  EXPECT_NE(symbol.find(", lineno: "), std::string::npos) << symbol;
  // The statement runs in a child process that has to die with this message on its standard error.
  // The catch_unwind around it shows that a panic during the walk cannot be caught and ends the
  // process.
  EXPECT_DEATH(
      {
        (void)tarn::std::panic::catch_unwind([] {
          bt::trace_unsynchronized([](const bt::Frame&) -> bool { tarn::core::panicking::panic("in the walk"); });
        });
      },
      "cannot panic during the backtrace function");
}

// ---------------------------------------------------------------------------
// A hand-made ELF file.

struct ElfBuilder {
  // link holds the index of another section, which for a symbol table is its string table, and
  // entsize the size of one entry. Sections that are not tables leave both at 0.
  struct Section {
    std::string name;
    u32 type;
    u64 flags;
    std::string data;
    u32 link = 0;
    u64 entsize = 0;
  };
  std::vector<Section> sections;
  // These change the identification bytes alone; everything else is still written as 64-bit
  // little-endian, so a refusal must come from those bytes.
  bool big_endian = false, class32 = false;

  // Lays the file out as header, section contents, section names and section header table, in that
  // order. Returning 8-byte words gives the data the alignment the reader asks for; the size in
  // bytes is left in size_, to be read after the call.
  std::vector<u64> build() const {
    // Name offset 0 has to be an empty string, which the null section header uses.
    std::string shstr(1, '\0');
    std::vector<u32> name_off;
    for (const Section& s : sections) {
      name_off.push_back(static_cast<u32>(shstr.size()));
      shstr += s.name + '\0';
    }
    u32 shstr_name = static_cast<u32>(shstr.size());
    shstr += ".shstrtab";
    shstr += '\0';
    // Room for the 64-byte file header, whose fields are filled in at the end, when the offsets
    // are known.
    std::string file(64, '\0');
    std::vector<u64> offsets;
    for (const Section& s : sections) {
      offsets.push_back(file.size());
      file += s.data;
      // Rounds up to a multiple of 8, so 33 becomes 40 and 16 stays 16. The next section then
      // starts aligned.
      file.resize((file.size() + 7) & ~size_t(7));
    }
    u64 shstr_off = file.size();
    file += shstr;
    file.resize((file.size() + 7) & ~size_t(7));
    // The header table comes last, so cutting even one byte off the file damages it; a test below
    // relies on that.
    u64 shoff = file.size();
    // Writes one 64-byte section header with each field at its ELF64 offset. The address, info and
    // alignment fields stay 0.
    auto shdr = [&](u32 name, u32 type, u64 flags, u64 off, u64 size, u32 link, u64 entsize) {
      char h[64] = {};
      memcpy(h, &name, 4);
      memcpy(h + 4, &type, 4);
      memcpy(h + 8, &flags, 8);
      memcpy(h + 24, &off, 8);
      memcpy(h + 32, &size, 8);
      memcpy(h + 40, &link, 4);
      memcpy(h + 56, &entsize, 8);
      file.append(h, 64);
    };
    // Index 0 is the reserved null header, so sections[i] gets the index i + 1.
    shdr(0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      shdr(name_off[i], s.type, s.flags, offsets[i], s.data.size(), s.link, s.entsize);
    }
    // Type 3 is a string table. It holds the names of all the sections and takes the last index.
    shdr(shstr_name, 3, 0, shstr_off, shstr.size(), 0, 0);
    memcpy(&file[0], "\x7f" "ELF", 4);
    // Byte 4 gives the class (2 is 64-bit), byte 5 the byte order (1 is little-endian) and byte 6
    // the version.
    file[4] = class32 ? 1 : 2;
    file[5] = big_endian ? 2 : 1;
    file[6] = 1;
    memcpy(&file[0x28], &shoff, 8);
    // Two more than the sections given, for the null header and the name table: 8 sections make 10
    // headers, with the names at index 9.
    u16 shentsize = 64, shnum = static_cast<u16>(sections.size() + 2), shstrndx = static_cast<u16>(sections.size() + 1);
    memcpy(&file[0x3A], &shentsize, 2);
    memcpy(&file[0x3C], &shnum, 2);
    memcpy(&file[0x3E], &shstrndx, 2);
    std::vector<u64> words((file.size() + 7) / 8);
    memcpy(words.data(), file.data(), file.size());
    size_ = file.size();
    return words;
  }
  // Mutable because build() is const and still records the size. It is 0 until the first build.
  mutable size_t size_ = 0;
};

// One 24-byte ELF64 symbol entry. The byte at offset 5 is left 0, and the section index at offset
// 6 is 0 for an undefined symbol.
std::string symbol(u32 name, u8 type, u16 shndx, u64 value, u64 size) {
  char s[24] = {};
  memcpy(s, &name, 4);
  s[4] = static_cast<char>(type);  // binding 0 (local) and the type
  memcpy(s + 6, &shndx, 2);
  memcpy(s + 8, &value, 8);
  memcpy(s + 16, &size, 8);
  return std::string(s, 24);
}

std::string zlib(const std::string& in) {
  // The worst-case size goes in and compress writes the real one back to n; the buffer is then cut
  // to it, as the unused zeros would count as section data.
  uLongf n = compressBound(in.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(in.data()), in.size()),
            Z_OK);
  out.resize(n);
  return out;
}

// The 24-byte header in front of an ELF-compressed section: type 1 is zlib, and offset 8 holds the
// size after decompression. The alignment at offset 16 stays 0.
std::string chdr(u64 size) {
  char h[24] = {};
  u32 type = 1;
  memcpy(h, &type, 4);
  memcpy(h + 8, &size, 8);
  return std::string(h, 24);
}

// Builds the file the ELF tests share, with a full symbol table for type 2 and a dynamic one for
// type 11. It mixes readable sections with some that must be refused one by one without making the
// whole file unreadable.
ElfBuilder fixture(u32 symbol_table_type) {
  ElfBuilder b;
  // The length is given because the text contains zero bytes. The names start at 1, 7, 14, 19 and
  // 26, the numbers used in the symbol entries below.
  std::string strtab = std::string("\0first\0second\0data\0notype\0undef\0", 33);
  // The second function comes before the first, so a search in order of addresses works only after
  // sorting.
  std::string syms = symbol(0, 0, 0, 0, 0) + symbol(7, 2, 1, 0x2000, 0x10) +  // second: 0x2000..0x2010
                     symbol(1, 2, 1, 0x1000, 0x20) +                           // first: 0x1000..0x1020
                     symbol(14, 1, 2, 0x3000, 8) +                             // data
                     symbol(19, 0, 1, 0x1800, 0x10) +                          // notype: dropped
                     symbol(26, 2, 0, 0x1900, 0x10);                           // undefined: dropped
  std::string text = "line table bytes, compressed twice";
  std::string info = "the .debug_info text, compressed in the ELF way";
  u32 be_size = static_cast<u32>(text.size());
  // The older scheme: "ZLIB" and then the uncompressed size as eight bytes, high byte first. The
  // text has 34 characters, so the last byte is 34 and the seven before it are 0.
  std::string zhdr = std::string("ZLIB\0\0\0\0", 8) + std::string{static_cast<char>(be_size >> 24), static_cast<char>(be_size >> 16),
                                                                   static_cast<char>(be_size >> 8), static_cast<char>(be_size)};
  // The order fixes the indices: .text is 1 and .strtab is 2, which the symbol table names as its
  // link. 0x800 is the ELF flag for a compressed section. Two sections carry a good compression
  // header over bad data: one holds no zlib stream, the other just the first 10 bytes of one.
  b.sections = {
      {".text", 1, 6, std::string(16, '\x90')},
      {".strtab", 3, 0, strtab},
      {symbol_table_type == 2 ? ".symtab" : ".dynsym", symbol_table_type, 0, syms, 2, 24},
      {".debug_info", 1, 0x800, chdr(info.size()) + zlib(info)},
      {".zdebug_line", 1, 0, zhdr + zlib(text)},
      {".debug_str", 1, 0x800, chdr(40) + "not a zlib stream at all, sorry"},
      {".debug_abbrev", 1, 0x800, chdr(info.size()) + zlib(info).substr(0, 10)},
      {".debug_addr", 8, 0, std::string(4, 'x')},  // NOBITS: empty
  };
  return b;
}

Bytes bytes_of(const std::vector<u64>& w, size_t n) { return Bytes(reinterpret_cast<const u8*>(w.data()), n); }

TEST(ElfObject, SymbolsSortedAndSearched) {
  // Both symbol table types have to give the same results: 2 is .symtab and 11 is .dynsym.
  for (u32 table : {2u, 11u}) {
    ElfBuilder b = fixture(table);
    auto words = b.build();
    auto obj = elf::Object::parse(bytes_of(words, b.size_));
    ASSERT_TRUE(obj.is_some());
    // Three of six entries are left; the null entry, the one without a type and the undefined one
    // are dropped.
    ASSERT_EQ(obj->syms().len(), 3u);
    EXPECT_EQ(obj->syms()[0].address, 0x1000u);
    EXPECT_EQ(obj->syms()[2].address, 0x3000u);
    // The end of a symbol counts as inside: "first" starts at 0x1000 with size 0x20, so 0x1020
    // still finds it and 0x1021 does not. 0x1800 belongs to the dropped entry, and the highest
    // address checks the upper end of the search.
    struct Case {
      u64 addr;
      const char* want;
    } cases[] = {{0xfff, nullptr},     {0x1000, "first"},  {0x101f, "first"}, {0x1020, "first"},
                 {0x1021, nullptr},    {0x1800, nullptr},  {0x2008, "second"}, {0x2010, "second"},
                 {0x3008, "data"},     {0x3009, nullptr},  {~u64(0), nullptr}};
    for (const Case& c : cases) {
      Option<Bytes> n = obj->search_symtab(c.addr);
      if (c.want == nullptr)
        EXPECT_TRUE(n.is_none()) << std::hex << c.addr;
      else
        EXPECT_EQ(n.is_some() ? text_of(*n) : "<none>", c.want) << std::hex << c.addr;
    }
  }
}

TEST(ElfObject, SectionsAndDecompression) {
  ElfBuilder b = fixture(2);
  auto words = b.build();
  auto obj = elf::Object::parse(bytes_of(words, b.size_));
  ASSERT_TRUE(obj.is_some());
  // Passed to each section read and kept alive until the last result has been compared.
  elf::Stash stash;
  auto info = obj->section(stash, ".debug_info");
  ASSERT_TRUE(info.is_some());
  EXPECT_EQ(text_of(*info), "the .debug_info text, compressed in the ELF way");
  // No section has this name. The reader falls back to .zdebug_line, skips the 12 bytes in front
  // and decompresses the rest.
  auto line = obj->section(stash, ".debug_line");
  ASSERT_TRUE(line.is_some());
  EXPECT_EQ(text_of(*line), "line table bytes, compressed twice");
  EXPECT_TRUE(obj->section(stash, ".debug_str").is_none());     // not a zlib stream
  EXPECT_TRUE(obj->section(stash, ".debug_abbrev").is_none());  // cut short
  EXPECT_TRUE(obj->section(stash, ".debug_ranges").is_none());  // absent
  EXPECT_TRUE(obj->section(stash, ".zdebug_line").is_some());   // itself, raw
  // Names have to match whole; the end of ".debug_line" is not enough.
  EXPECT_TRUE(obj->section(stash, ".line").is_none());
  auto nobits = obj->section(stash, ".debug_addr");
  // A section that takes no space in the file is present but empty, although its header states a
  // size of 4.
  ASSERT_TRUE(nobits.is_some());
  EXPECT_EQ(nobits->len(), 0u);
  EXPECT_EQ(text_of(*obj->section(stash, ".text")), std::string(16, '\x90'));
}

TEST(ElfObject, RefusesWhatItCannotRead) {
  ElfBuilder b = fixture(2);
  auto words = b.build();
  Bytes good = bytes_of(words, b.size_);
  EXPECT_TRUE(elf::Object::parse(good).is_some());
  // One byte short of the 64-byte file header.
  EXPECT_TRUE(elf::Object::parse(good.to(63)).is_none());
  // Section headers beyond the end.
  EXPECT_TRUE(elf::Object::parse(good.to(good.len() - 1)).is_none());
  ElfBuilder be = fixture(2);
  be.big_endian = true;
  auto w1 = be.build();
  EXPECT_TRUE(elf::Object::parse(bytes_of(w1, be.size_)).is_none());
  ElfBuilder c32 = fixture(2);
  c32.class32 = true;
  auto w2 = c32.build();
  EXPECT_TRUE(elf::Object::parse(bytes_of(w2, c32.size_)).is_none());
  // Misaligned data.
  std::vector<u64> shifted(words.size() + 1);
  // Moved one byte off the alignment, with an extra word for room. The contents are those parsed
  // successfully above, so the address alone causes the refusal.
  memcpy(reinterpret_cast<char*>(shifted.data()) + 1, words.data(), b.size_);
  EXPECT_TRUE(elf::Object::parse(Bytes(reinterpret_cast<const u8*>(shifted.data()) + 1, b.size_)).is_none());
  // A symbol table whose data runs past the end of the file.
  ElfBuilder lie = fixture(2);
  auto w3 = lie.build();
  // The table's header is the fourth (after the null one): stretch its size.
  u64 shoff;
  // Offset 0x28 of the file header holds the position of the section header table.
  memcpy(&shoff, reinterpret_cast<char*>(w3.data()) + 0x28, 8);
  u64 huge = u64(1) << 40;
  // Skips three headers of 64 bytes; offset 32 within the fourth is its size field. A symbol table
  // like this makes the whole file refused, not just the table.
  memcpy(reinterpret_cast<char*>(w3.data()) + shoff + 3 * 64 + 32, &huge, 8);
  EXPECT_TRUE(elf::Object::parse(bytes_of(w3, lie.size_)).is_none());
}

// The function index read from the section bytes agrees with libdw's walk
// over every unit of the library, of this program (built by GCC here, by
// Clang in the sanitizer build) and of the backtrace programs (full debug
// information, optimised, compressed).
TEST(Resolve, DirectIndexAgreesWithTheWalk) {
  Dl_info info;
  // Tells which file the library was loaded from, by way of one of its functions.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&tarn::tarnc_demangle::try_demangle), &info), 0);
  char self[4096];
  // readlink does not end the text with a zero, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::vector<std::string> paths = {info.dli_fname, self};
  size_t functions = 0;
  for (const char* program : {"backtraces", "backtraces_split", "backtraces_gz"})
    paths.push_back(std::string(TARN_PROGRAMS_DIR) + "/" + program);
  for (const std::string& file : paths) {
    const char* path = file.c_str();
    // The object reads from the mapped bytes, so the map is declared first and is released after
    // it.
    auto map = elf::Mmap::map(tarn::std::path::Path(Str::from_c(path)));
    ASSERT_TRUE(map.is_some()) << path;
    auto obj = elf::Object::parse(map->bytes());
    ASSERT_TRUE(obj.is_some()) << path;
    elf::Stash stash;
    Bytes sections[sym::dwarf::SECTION_COUNT];
    for (size_t i = 0; i < sym::dwarf::SECTION_COUNT; ++i) {
      auto s = obj->section(stash, sym::dwarf::SECTION_NAMES[i]);
      // A section the file does not have stays an empty view, which the context accepts.
      if (s.is_some()) sections[i] = *s;
    }
    auto cx = sym::dwarf::Context::new_(sections, stash);
    ASSERT_TRUE(cx.is_some());
    auto check = cx->check_indexes();
    EXPECT_GE(check.units, 1u) << path;
    // Equal counts mean that no unit had to be left to the slower walk.
    EXPECT_EQ(check.read_directly, check.units) << path;
    EXPECT_EQ(check.differing, 0u) << path;
    EXPECT_GT(check.functions, 0u) << path;
    functions += check.functions;
  }
  // A lower bound over all five files, so that agreement on a handful of functions does not count
  // as success.
  EXPECT_GT(functions, 500u);
}

TEST(ElfObject, ResolverOverNoDebugInformationIsEmpty) {
  elf::Stash stash;
  Bytes none[sym::dwarf::SECTION_COUNT];
  auto cx = sym::dwarf::Context::new_(none, stash);
  // Missing debug information is not an error: the context is created and simply finds nothing.
  ASSERT_TRUE(cx.is_some());
  auto cb = [](const sym::dwarf::FrameInfo&) { return true; };
  EXPECT_EQ(cx->find_frames(0x1000, tarn::FnRef<bool(const sym::dwarf::FrameInfo&)>(cb)), 0u);
}

// ---------------------------------------------------------------------------
// Hand-made debug information: one DWARF 5 unit whose top holds a function.

std::string uleb(u64 v) {
  // Seven bits per byte, the lowest first, with the high bit set on each byte but the last: 300
  // becomes AC 02. The loop runs at least once, so 0 gives one zero byte.
  std::string out;
  do {
    u8 b = v & 0x7F;
    v >>= 7;
    out += static_cast<char>(v ? b | 0x80 : b);
  } while (v);
  return out;
}

std::string le(u64 v, int n) {
  // Takes the low n bytes as they lie in memory, which is the intended order on a little-endian
  // machine. n must not be larger than 8.
  return std::string(reinterpret_cast<const char*>(&v), static_cast<size_t>(n));
}

// Holds the raw bytes of four debug sections. with() writes them by hand and check() passes them
// to the index code, so a case can contain values a compiler would not write.
struct Unit {
  std::string abbrev, info, addr, rnglists;
  // Abbreviation 1: the unit (children, DW_AT_addr_base as data8);
  // 2: the function, with `fn_attrs` (name/form pairs, already encoded).
  static Unit with(const std::string& fn_attrs, const std::string& fn_values, u64 addr_base = 8,
                   size_t functions = 1) {
    Unit u;
    // Code 1, tag 0x11 (a compile unit), has children, one attribute; two zeros end the attribute
    // list.
    u.abbrev = uleb(1) + uleb(0x11) + '\1' + uleb(0x73) + uleb(0x07) + std::string(2, '\0');
    // Code 2, tag 0x2e (a function), no children, then the caller's attributes. The values passed
    // in fn_values must follow the same order and forms.
    u.abbrev += uleb(2) + uleb(0x2e) + '\0' + fn_attrs + std::string(2, '\0');
    u.abbrev += '\0';
    // The default base of 8 skips the header of the address table: 4 bytes of length and 4 more of
    // version and sizes.
    std::string body = uleb(1) + le(addr_base, 8);
    for (size_t i = 0; i < functions; ++i) body += uleb(2) + fn_values;
    // A zero code ends the list of the unit's children.
    body += '\0';
    // DWARF 5 header: version, unit type (compile), address size, abbrev offset.
    std::string header = le(5, 2) + '\1' + '\x08' + le(0, 4);
    // The length field does not count its own 4 bytes.
    u.info = le(header.size() + body.size(), 4) + header + body;
    // The address table: length, version 5, address size 8, two entries.
    u.addr = le(4 + 16, 4) + le(5, 2) + '\x08' + '\0' + le(0x1000, 8) + le(0x1100, 8);
    return u;
  }
  sym::dwarf::Context::IndexCheck check() const {
    elf::Stash stash;
    Bytes s[sym::dwarf::SECTION_COUNT];
    // The positions follow the order of SECTION_NAMES; the sections not set here stay empty.
    s[0] = B(abbrev), s[1] = B(addr), s[2] = B(info), s[6] = B(rnglists);
    auto cx = sym::dwarf::Context::new_(s, stash);
    EXPECT_TRUE(cx.is_some());
    return cx->check_indexes();
  }
};

// DW_AT_low_pc, DW_AT_high_pc with the given forms.
std::string pcs(u64 low_form, u64 high_form) {
  // 0x11 is the low address and 0x12 the high one. When the high one is a constant it is a length:
  // 0x1000 with 0x40 covers addresses up to 0x1040.
  return uleb(0x11) + uleb(low_form) + uleb(0x12) + uleb(high_form);
}

TEST(DirectIndex, HostileUnitsAreReadSafelyOrLeftToTheWalk) {
  struct Case {
    const char* what;
    Unit unit;
    // How many units were read directly, gave a different result from the walk, or were refused.
    // Each case has one unit, so the counts are 0 or 1.
    size_t read_directly, differing, refused;
  };
  // In the case of the wrapping base, 2^64 - 8 plus 8 bytes for index 1 would come out as 0,
  // inside the section, so the sum has to be checked for overflow. The unit is then left to the
  // walk, as is the one whose length is a string.
  std::vector<Case> cases = {
      {"a plain function", Unit::with(pcs(0x01, 0x0b), le(0x1000, 8) + '\x40'), 1, 0, 0},
      {"an address index", Unit::with(pcs(0x29, 0x0b), std::string("\0", 1) + '\x40'), 1, 0, 0},
      // A base near 2^64 must not wrap back into the address table.
      {"an address base that wraps",
       Unit::with(pcs(0x29, 0x0b), std::string("\1", 1) + '\x40', ~u64(0) - 7), 0, 0, 0},
      // A length is a constant: a string there is no length.
      {"a length that is a string", Unit::with(pcs(0x01, 0x08), le(0x1000, 8) + "abc" + '\0'), 0, 0,
       0},
      // An implicit constant is signed: 0x40 is -64, no length at all.
      {"a negative implicit length",
       Unit::with(uleb(0x11) + uleb(0x01) + uleb(0x12) + uleb(0x21) + '\x40', le(0x1000, 8)), 1, 0,
       0},
      // 300 attributes taking no bytes: each entry costs them all.
      {"an entry of empty attributes",
       [] {
         std::string many;
         // The form 0x19 says "true" by being there and takes no bytes in the entry, so the
         // attributes cost reading time without making the entry any longer.
         for (int i = 0; i < 300; ++i) many += uleb(0x3f) + uleb(0x19);
         return Unit::with(pcs(0x01, 0x0b) + many, le(0x1000, 8) + '\x40');
       }(),
       0, 0, 1},
  };
  {
    // Many functions sharing one list of 1024 ranges: more ranges than an
    // index may hold, from a few kilobytes.
    Unit shared = Unit::with(uleb(0x55) + uleb(0x17), le(12, 4), 8, 2100);
    std::string list = std::string("\5", 1) + le(0x1000, 8);
    // Entry 5 sets the base to 0x1000 and each entry 4 adds a pair of offsets: 0 to 1, 2 to 3 and
    // so on. The gaps keep the ranges apart. In total the functions ask for 2100 * 1024 = 2150400
    // ranges.
    for (u64 i = 0; i < 1024; ++i) list += std::string("\4", 1) + uleb(2 * i) + uleb(2 * i + 1);
    // Entry 0 ends the list.
    list += '\0';
    // The 8 in the length stands for the header bytes after it: version 2, address size 1, segment
    // size 1 and offset count 4.
    shared.rnglists = le(8 + list.size(), 4) + le(5, 2) + '\x08' + '\0' + le(0, 4) + list;
    cases.push_back({"ranges shared without end", shared, 0, 0, 1});
  }
  for (const Case& c : cases) {
    auto k = c.unit.check();
    EXPECT_EQ(k.units, 1u) << c.what;
    EXPECT_EQ(k.read_directly, c.read_directly) << c.what;
    // Zero in every row: whatever is read directly has to agree with the walk, even for units as
    // odd as these.
    EXPECT_EQ(k.differing, c.differing) << c.what;
    EXPECT_EQ(k.refused, c.refused) << c.what;
  }
}

}  // namespace
