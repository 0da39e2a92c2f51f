// The environment module: variables with their errors and panics, path
// lists, the well-known directories and the C library's version.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

namespace env = tarn::std::env;
namespace os = tarn::std::sys::unix_::os;
using tarn::std::ffi::OsStr;
using tarn::std::ffi::OsString;
using tarn::std::path::Path;
using tarn::std::path::PathBuf;

namespace {

// The length is passed along with the pointer, so interior NULs and bytes that are not UTF-8 reach
// the comparison unchanged.
std::string s(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
std::string s(Str x) { return std::string(x.data(), x.len()); }

// Follows one variable from set to removed. Each test here uses its own variable names and removes
// them again, because the environment is shared by the whole process.
TEST(Env, SetGetRemove) {
  env::set_var("TARN_ENV_TEST_A", "one");
  auto v = env::var("TARN_ENV_TEST_A");
  ASSERT_TRUE(v.is_ok());
  EXPECT_EQ(s(v.value().as_str()), "one");
  // Reading through the C library shows that set_var changed the real process environment and not
  // a private table.
  EXPECT_STREQ(::getenv("TARN_ENV_TEST_A"), "one");
  // An empty value still counts as set: var_os returns Some with no bytes here, and None only once
  // the variable is removed.
  env::set_var(Str("TARN_ENV_TEST_A"), OsStr::from_str(""));
  EXPECT_EQ(s(env::var_os("TARN_ENV_TEST_A")->as_bytes()), "");
  env::remove_var("TARN_ENV_TEST_A");
  auto gone = env::var("TARN_ENV_TEST_A");
  ASSERT_TRUE(gone.is_err());
  EXPECT_TRUE(gone.error() == env::VarError::not_present());
  EXPECT_EQ(disp(gone.error()), "environment variable not found");
  EXPECT_EQ(dbg(gone.error()), "NotPresent");
  EXPECT_TRUE(env::var_os("TARN_ENV_TEST_A").is_none());
}

TEST(Env, NotUnicodeCarriesTheBytes) {
  // 0xFF cannot occur anywhere in UTF-8, so the value is a legal platform string but not legal
  // text.
  const u8 raw[] = {'a', 0xFF};
  env::set_var("TARN_ENV_TEST_B", OsStr::from_bytes(Bytes(raw, 2)));
  auto v = env::var("TARN_ENV_TEST_B");
  ASSERT_TRUE(v.is_err());
  EXPECT_EQ(v.error().tag(), env::VarError::NotUnicode);
  EXPECT_EQ(s(v.error().value().as_bytes()), "a\xFF");
  EXPECT_EQ(disp(v.error()), "environment variable was not valid unicode: \"a\\xFF\"");
  EXPECT_EQ(dbg(v.error()), "NotUnicode(\"a\\xFF\")");
  EXPECT_EQ(s(v.error().description()), "environment variable was not valid unicode");
  // Only the text form panics on it; the platform form hands it over.
  EXPECT_EQ(support::panic_message([] {
              env::Vars all = env::vars();
              // The bad entry may stand anywhere in the environment, so the loop keeps asking for
              // entries until one of them panics.
              while (all.next().is_some()) {
              }
            }),
            "called `Result::unwrap()` on an `Err` value: \"a\\xFF\"");
  // The flag is needed because a loop that never met the key would otherwise pass without
  // comparing anything.
  bool seen = false;
  for (auto [k, val] : env::vars_os())
    if (k == Str("TARN_ENV_TEST_B")) seen = val.as_bytes() == Bytes(raw, 2);
  EXPECT_TRUE(seen);
  // While this value stays set, a walk through vars() in this process panics.
  env::remove_var("TARN_ENV_TEST_B");
}

TEST(Env, BadKeysAndValuesPanicWithTheirTexts) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {support::panic_message([] { env::set_var("A=B", "v"); }),
       "failed to set environment variable `\"A=B\"` to `\"v\"`: Invalid argument (os error 22)"},
      {support::panic_message([] { env::set_var("", "v"); }),
       "failed to set environment variable `\"\"` to `\"v\"`: Invalid argument (os error 22)"},
      {support::panic_message([] { env::set_var("A\0B", "v"); }),
       "failed to set environment variable `\"A\\u{0}B\"` to `\"v\"`: data provided contains a nul byte"},
      {support::panic_message([] { env::set_var("TARN_ENV_TEST_C", "x\0y"); }),
       "failed to set environment variable `\"TARN_ENV_TEST_C\"` to `\"x\\u{0}y\"`: data provided contains a nul "
       "byte"},
      {support::panic_message([] { (void)env::var_os("A\0B"); }),
       "failed to get environment variable `\"A\\u{0}B\"`: data provided contains a nul byte"},
      {support::panic_message([] { (void)env::var("A\0B"); }),
       "failed to get environment variable `\"A\\u{0}B\"`: data provided contains a nul byte"},
      {support::panic_message([] { env::remove_var("A\0B"); }),
       "failed to remove environment variable `\"A\\u{0}B\"`: data provided contains a nul byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // The refused value left nothing behind. Had it been cut at its NUL, the variable would now
  // exist with the value "x".
  EXPECT_TRUE(env::var_os("TARN_ENV_TEST_C").is_none());
}

TEST(Env, EntryParsing) {
  // The separator is the first '=' after the first byte. So "=X=1" splits at its second '=' into
  // "=X" and "1", and "A==" leaves "=" as the value. A lone "=" has nothing after its first byte
  // to split at, so it is skipped like an entry without '='.
  struct Case {
    const char* entry;
    const char *key, *value;  // null: skipped
  } cases[] = {
      {"A=1", "A", "1"}, {"=X=1", "=X", "1"}, {"A==", "A", "="}, {"A=", "A", ""},
      {"A", nullptr, nullptr}, {"=", nullptr, nullptr}, {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto e = os::parse_env_entry(Bytes(reinterpret_cast<const u8*>(c.entry), strlen(c.entry)));
    if (c.key == nullptr) {
      EXPECT_TRUE(e.is_none()) << c.entry;
      continue;
    }
    ASSERT_TRUE(e.is_some()) << c.entry;
    EXPECT_EQ(s(e->key), c.key);
    EXPECT_EQ(s(e->value), c.value);
  }
  // The snapshot holds what environ holds.
  usize n = 0;
  // Counts entries by the parser's own rule. Adding (**p != 0) steps over the first byte, so
  // "=X=1" is found by its second '='. For an empty entry it adds 0, which keeps the search from
  // running past the terminator.
  for (char** p = ::environ; *p; ++p) n += strchr(*p + (**p != 0), '=') != nullptr;
  EXPECT_EQ(env::vars_os().len(), n);
  EXPECT_EQ(dbg(env::vars_os()), "VarsOs { .. }");
  EXPECT_EQ(dbg(env::vars()), "Vars { .. }");
}

// Each row is checked in both directions: splitting the text gives the pieces, and joining the
// pieces gives the same text back. There is one piece more than there are separators, so the four
// colons of ":a::b:" give five pieces and an empty text gives a single empty one.
TEST(Env, SplitAndJoinPaths) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {":a::b:", {"", "a", "", "b", ""}},
      {"", {""}},
      {"/bin:/usr/bin", {"/bin", "/usr/bin"}},
      {"a:", {"a", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (PathBuf p : env::split_paths(Str(c.text, strlen(c.text)))) got.push_back(s(p.as_bytes()));
    EXPECT_EQ(got, c.pieces) << c.text;
    // The views point into the strings of c.pieces, which stay alive until the join is done.
    std::vector<Path> views;
    for (const std::string& x : c.pieces) views.push_back(Path(Str(x.data(), x.size())));
    auto joined = env::join_paths(views);
    ASSERT_TRUE(joined.is_ok());
    EXPECT_EQ(s(joined.value().as_bytes()), c.text);
  }
  // A piece that contains the separator is refused, since "a:b:c" would split into three paths
  // where two were joined.
  std::vector<Str> bad = {"a", "b:c"};
  auto e = env::join_paths(bad);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(disp(e.error()), "path segment contains separator `:`");
  EXPECT_EQ(dbg(e.error()), "JoinPathsError { inner: JoinPathsError }");
  EXPECT_EQ(s(e.error().description()), "failed to join paths");
  EXPECT_EQ(dbg(env::split_paths("a")), "SplitPaths { .. }");

  // The list may be a temporary that is gone before the first piece is read.
  env::set_var("TARN_ENV_TEST_LIST", "/bin::/usr/local/bin");
  struct Temp {
    const char* what;
    env::SplitPaths it;
  } temps[] = {
      {"variable", env::split_paths(env::var_os("TARN_ENV_TEST_LIST").unwrap())},
      {"std::string", env::split_paths(std::string("/bin::/usr/local/bin"))},
      {"String", env::split_paths(tarn::format("{}::{}", "/bin", "/usr/local/bin"))},
  };
  // Removing the variable before any piece is read shows that the iterator does not go back to the
  // environment for its text.
  env::remove_var("TARN_ENV_TEST_LIST");
  for (Temp& t : temps) {
    std::vector<std::string> got;
    for (PathBuf p : t.it) got.push_back(s(p.as_bytes()));
    EXPECT_EQ(got, (std::vector<std::string>{"/bin", "", "/usr/local/bin"})) << t.what;
  }
}

// Keys, values and path lists in the forms C++ code has them.
TEST(Env, TextForms) {
  const char* key = "TARN_ENV_TEST_FORMS";
  // The name fills 19 bytes and the rest of the array is zero, so the C string ends at index 19
  // and the 'z' at 25 lies beyond it. Taking all 32 bytes as the key would include NULs and panic
  // in the lookups below.
  char buf[32] = "TARN_ENV_TEST_FORMS";
  buf[25] = 'z';  // after the C string: not part of it
  std::string value = "v";
  env::set_var(key, value);
  EXPECT_EQ(s(env::var(buf).value().as_str()), "v");
  EXPECT_EQ(s(env::var_os(std::string(key))->as_bytes()), "v");
  env::remove_var(buf);
  EXPECT_TRUE(env::var_os(key).is_none());
  // A literal keeps its interior NUL, so it is refused rather than cut short.
  EXPECT_EQ(support::panic_message([] { (void)env::var_os("TARN_ENV_TEST_FORMS\0X"); }),
            "failed to get environment variable `\"TARN_ENV_TEST_FORMS\\u{0}X\"`: data provided contains a nul byte");

  // Joining takes braced lists and vectors of several text types. An empty piece is kept and shows
  // as "::". A separator is refused wherever it stands in a piece, even as the last byte of the
  // only one.
  struct Case {
    Result<OsString, env::JoinPathsError> got;
    const char* want;  // nullptr: fails
  } cases[] = {
      {env::join_paths({"/bin", "", "/usr/bin"}), "/bin::/usr/bin"},
      {env::join_paths({Str("a")}), "a"},
      {env::join_paths(std::vector<const char*>{"a", "b"}), "a:b"},
      {env::join_paths(std::vector<std::string>{"a", "b:c"}), nullptr},
      {env::join_paths({"a:"}), nullptr},
  };
  for (const Case& c : cases) {
    if (c.want) {
      ASSERT_TRUE(c.got.is_ok()) << c.want;
      EXPECT_EQ(s(c.got.value().as_bytes()), c.want);
    } else {
      EXPECT_TRUE(c.got.is_err());
    }
  }
}

TEST(Env, GlibcVersion) {
  // Two numeric parts are required and whatever follows the second dot is ignored, so "2.31.9000"
  // yields 2 and 31. The numbers in the failing rows are fillers that are not compared.
  struct Case {
    const char* text;
    bool some;
    usize major, minor;
  } cases[] = {
      {"2.31.9000", true, 2, 31}, {"2.36", true, 2, 36}, {"2", false, 0, 0}, {"2.x", false, 0, 0},
      {"2.", false, 0, 0},        {"", false, 0, 0},     {"a.1", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto v = os::parse_glibc_version(Bytes(reinterpret_cast<const u8*>(c.text), strlen(c.text)));
    ASSERT_EQ(v.is_some(), c.some) << c.text;
    if (c.some) {
      EXPECT_TRUE(*v == (os::GlibcVersion{c.major, c.minor})) << c.text;
    }
  }
  // Bytes that are not text must give None as well, not a panic.
  const u8 bad[] = {'2', '.', 0xFF};
  EXPECT_TRUE(os::parse_glibc_version(Bytes(bad, 3)).is_none());
  auto v = os::glibc_version();
  ASSERT_TRUE(v.is_some());
  // The running library is compared with the headers the test was compiled against, so the test
  // has to run on the same glibc release it was built with.
  EXPECT_EQ(v->major, static_cast<usize>(__GLIBC__));
  EXPECT_EQ(v->minor, static_cast<usize>(__GLIBC_MINOR__));
  EXPECT_EQ(os::page_size(), static_cast<usize>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(os::getpid(), static_cast<u32>(::getpid()));
  EXPECT_EQ(os::getppid(), static_cast<u32>(::getppid()));
}

TEST(Env, HomeAndTempDirs) {
  // HOME belongs to the whole process, so the old value is kept and put back once the checks are
  // done.
  Option<OsString> saved = env::var_os("HOME");
  env::set_var("HOME", "/some/home");
  EXPECT_EQ(s(env::home_dir()->as_bytes()), "/some/home");
  env::set_var("HOME", "");
  // A HOME that is set but empty is returned as it is; the user database is asked only when the
  // variable is absent.
  EXPECT_EQ(s(env::home_dir()->as_bytes()), "");
  env::remove_var("HOME");
  // With HOME gone the answer comes from the password entry of the real user id. A user without an
  // entry, as can happen in a container, has no home directory, so both outcomes are accepted.
  struct passwd* pw = getpwuid(getuid());
  Option<PathBuf> h = env::home_dir();
  if (pw != nullptr) {
    ASSERT_TRUE(h.is_some());
    EXPECT_EQ(s(h->as_bytes()), pw->pw_dir);
  } else {
    EXPECT_TRUE(h.is_none());
  }
  // HOME was removed above, so nothing is left to do if it was unset at the start.
  if (saved.is_some()) env::set_var("HOME", *saved);

  Option<OsString> tmp = env::var_os("TMPDIR");
  env::remove_var("TMPDIR");
  EXPECT_EQ(s(env::temp_dir().as_bytes()), "/tmp");
  env::set_var("TMPDIR", "relative/not checked");
  EXPECT_EQ(s(env::temp_dir().as_bytes()), "relative/not checked");
  // Unlike HOME, TMPDIR still holds this test's value here, so the case where it was unset at the
  // start needs an explicit removal.
  if (tmp.is_some())
    env::set_var("TMPDIR", *tmp);
  else
    env::remove_var("TMPDIR");
}

TEST(Env, CurrentDirAndExe) {
  auto exe = env::current_exe();
  ASSERT_TRUE(exe.is_ok());
  // The check depends on the name of the test binary, so renaming that target means changing it
  // here and in the Arguments test.
  EXPECT_TRUE(exe.value().ends_with("std.env_test")) << s(exe.value().as_bytes());
  EXPECT_TRUE(exe.value().is_absolute());

  auto start = env::current_dir();
  ASSERT_TRUE(start.is_ok());
  char buf[PATH_MAX];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(s(start.value().as_bytes()), buf);
  // A directory whose path is longer than the first buffer.
  char tmpl[] = "/tmp/tarn_env_XXXXXX";
  // mkdtemp writes the chosen name into its argument, which is why the template is a writable
  // array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string deep = tmpl;
  // Each level adds a slash and 60 bytes. Twelve levels add 732 to the 20 bytes of the base, 752
  // in all, which is still far below PATH_MAX, so absolute paths keep working.
  std::string name(60, 'd');
  for (int i = 0; i < 12; ++i) {
    deep += "/" + name;
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_TRUE(env::set_current_dir(Path(Str(deep.data(), deep.size()))).is_ok());
  auto here = env::current_dir();
  ASSERT_TRUE(here.is_ok());
  EXPECT_EQ(s(here.value().as_bytes()), deep);
  EXPECT_GT(deep.size(), 700u);
  // The process must leave the deep directory before the tree is taken down, or it would be left
  // standing in a removed directory.
  ASSERT_TRUE(env::set_current_dir(start.value()).is_ok());
  // rmdir removes only empty directories, so the deepest goes first. Cutting at the last slash
  // steps to the parent, and after twelve rounds deep equals the base, which is removed
  // separately.
  for (int i = 0; i < 12; ++i) {
    rmdir(deep.c_str());
    deep.resize(deep.rfind('/'));
  }
  rmdir(tmpl);
  // A path with a NUL gives InvalidInput, whereas a well-formed path to a missing directory gives
  // NotFound.
  auto nul = env::set_current_dir("a\0b");
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(nul.error().kind(), tarn::std::io::ErrorKind::InvalidInput);
  EXPECT_EQ(env::set_current_dir("/nonexistent/x").error().kind(), tarn::std::io::ErrorKind::NotFound);
}

TEST(Env, Arguments) {
  env::ArgsOs a = env::args_os();
  ASSERT_GE(a.len(), 1u);
  EXPECT_EQ(a.size_hint().lower, a.len());
  // rfind with position 0 can match only at the very start, so this is a prefix test. The
  // arguments themselves vary with how the binary is run.
  EXPECT_EQ(dbg(a).rfind("ArgsOs { inner: [\"", 0), 0u);
  Option<OsString> first = a.next();
  ASSERT_TRUE(first.is_some());
  EXPECT_TRUE(Path(*first).ends_with("std.env_test"));
  env::Args b = env::args();
  usize n = b.len();
  // Taking from the back also shortens the remaining length by one. With no extra arguments this
  // yields the program name, so the test needs no particular command line.
  Option<String> last = b.next_back();
  EXPECT_TRUE(last.is_some());
  EXPECT_EQ(b.len(), n - 1);
  EXPECT_EQ(dbg(env::args()).rfind("Args { inner: [", 0), 0u);
  EXPECT_EQ(s(env::consts::OS), "linux");
  EXPECT_EQ(s(env::consts::DLL_SUFFIX), ".so");
}

}  // namespace
