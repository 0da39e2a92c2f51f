// Paths: the component iterator from both ends, the operations built on it,
// and the Debug and Display texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

using tarn::std::ffi::OsStr;
using tarn::std::path::Component;
using tarn::std::path::Components;
using tarn::std::path::Path;
using tarn::std::path::PathBuf;
using tarn::std::path::State;

namespace {

// Table-driven checks of path handling done on the text alone, without touching the file system.
// The s overloads and word turn paths and components into plain strings, so that tables can state
// results as literals. The component iterator is tested first, from both ends, because parent,
// prefix matching, comparison and hashing are then expected to agree with its view of a path.
// Later tests cover editing an owned buffer, the printed forms and the buffer's capacity.
std::string s(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
std::string s(Path p) { return s(p.as_bytes()); }
std::string s(const PathBuf& p) { return s(p.as_bytes()); }
// The angle brackets keep a value that is present but empty, "<>", apart from an absent one,
// "none". The tables below depend on that difference.
std::string s(Option<OsStr> o) { return o.is_some() ? "<" + s(o->as_bytes()) + ">" : "none"; }
std::string s(Option<Path> o) { return o.is_some() ? "<" + s(o->as_bytes()) + ">" : "none"; }
// Pointer and size are passed on as they are, so bytes that are not UTF-8, such as \xff, get
// through. This helper copies nothing itself; keep the string alive while the Path is in use.
Path p(const std::string& x) { return Path::from_bytes(Bytes(reinterpret_cast<const u8*>(x.data()), x.size())); }

// Components as short words: "/" root, "." cur, ".." parent, else the name.
std::string word(const Component& c) {
  switch (c.tag) {
    case Component::RootDir: return "/";
    case Component::CurDir: return ".";
    case Component::ParentDir: return "..";
    case Component::Normal: return s(c.normal.as_bytes());
    default: return "?";
  }
}
std::vector<std::string> forward(Path x) {
  std::vector<std::string> out;
  Components c = x.components();
  for (auto n = c.next(); n.is_some(); n = c.next()) out.push_back(word(*n));
  return out;
}
std::vector<std::string> backward(Path x) {
  std::vector<std::string> out;
  Components c = x.components();
  // Each component found from the back goes to the front of the list, so the result reads forwards
  // and can share its expected value with forward.
  for (auto n = c.next_back(); n.is_some(); n = c.next_back()) out.insert(out.begin(), word(*n));
  return out;
}
// Alternating front and back steps, put back in order.
std::vector<std::string> interleaved(Path x) {
  std::vector<std::string> front, back;
  Components c = x.components();
  // For "/a/b/c" the steps take "/", "c", "a", "b", and the fifth finds nothing. The front list is
  // then "/", "a" and the back list "b", "c".
  for (bool f = true;; f = !f) {
    auto n = f ? c.next() : c.next_back();
    if (n.is_none()) {
      // Whichever end still has something must agree that nothing is left.
      if (c.next().is_some() || c.next_back().is_some()) front.push_back("<leftover>");
      // A leftover marker gets into the result when one end stops early, so the comparison with
      // the expected list fails instead of passing on a short walk.
      break;
    }
    if (f)
      front.push_back(word(*n));
    else
      back.insert(back.begin(), word(*n));
  }
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

TEST(Components, BothEndsAndInterleaved) {
  using V = std::vector<std::string>;
  // The rows fix what counts as a component. Repeated and trailing slashes vanish, and "."
  // survives only at the very start of a relative path, so "./a" has two components and "/./a"
  // loses its dot. ".." is kept and not resolved against the name before it, so "a/.." stays two
  // components.
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"", {}},
      {"/", {"/"}},
      {"//", {"/"}},
      {".", {"."}},
      {"./", {"."}},
      {"..", {".."}},
      {"a", {"a"}},
      {"a//b", {"a", "b"}},
      {"a/./b", {"a", "b"}},
      {"a/b/", {"a", "b"}},
      {"a/b/.", {"a", "b"}},
      {"./a", {".", "a"}},
      {"././a", {".", "a"}},
      {"a/..", {"a", ".."}},
      {"../a/../b", {"..", "a", "..", "b"}},
      {"//a//b//", {"/", "a", "b"}},
      {"/a/b/c", {"/", "a", "b", "c"}},
      {"/./a", {"/", "a"}},
      {".profile", {".profile"}},
      {"a.", {"a."}},
      {"...", {"..."}},
      {"a/\xff\xfe/b", {"a", "\xff\xfe", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forward(p(c.in)), c.out) << c.in;
    EXPECT_EQ(backward(p(c.in)), c.out) << c.in;
    EXPECT_EQ(interleaved(p(c.in)), c.out) << c.in;
  }
}

TEST(Components, AsPathAndStates) {
  // The columns give the unread rest as a path: before any step, after one step from the front,
  // and after one from the back. Ignored pieces at the edges are already trimmed in the fresh
  // path, so "a/b/" shows as "a/b". After a step the separators next to the taken component go
  // too: "/a//b" without its last name is "/a".
  struct Case {
    std::string in, fresh, after_front, after_back;
  } cases[] = {
      {"a/b/", "a/b", "b", "a"},
      {"./a/./", "./a", "a", "."},
      {"/a//b", "/a//b", "a//b", "/a"},
      {"a/./b/.", "a/./b", "b", "a"},
      {"a/.//b/c", "a/.//b/c", "b/c", "a/.//b"},  // interior pieces stay as stored
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    Components it = p(c.in).components();
    EXPECT_EQ(s(it.as_path()), c.fresh) << c.in;
    // Each copy moves on its own, so both single steps start from the same untouched iterator.
    Components f = it, b = it;
    (void)f.next();
    (void)b.next_back();
    EXPECT_EQ(s(f.as_path()), c.after_front) << c.in;
    EXPECT_EQ(s(b.as_path()), c.after_back) << c.in;
  }
  Components it = Path("/a").components();
  // The two ends keep separate states: the front starts at the prefix stage, the back in the body.
  EXPECT_EQ(it.front_state(), State::Prefix);
  EXPECT_EQ(it.back_state(), State::Body);
  while (it.next().is_some()) {
  }
  EXPECT_EQ(it.front_state(), State::Done);
  // Once the front has consumed everything, the back must not hand out any component a second
  // time.
  EXPECT_TRUE(it.next_back().is_none());
}

TEST(Path, ParentFileNameStemExtension) {
  // An extension starts at the last dot, unless that dot is the name's first character: "a.b.c"
  // gives stem "a.b" and extension "c", while ".profile" is all stem. A closing dot gives an
  // extension that is present but empty, as in "a.". A path ending in ".." has a parent but no
  // file name, and the root has neither.
  struct Case {
    std::string in, parent, name, stem, ext;
  } cases[] = {
      {"", "none", "none", "none", "none"},
      {"/", "none", "none", "none", "none"},
      {"a", "<>", "<a>", "<a>", "none"},
      {"/a", "</>", "<a>", "<a>", "none"},
      {"a/b/", "<a>", "<b>", "<b>", "none"},
      {"a/b/.", "<a>", "<b>", "<b>", "none"},
      {"a/..", "<a>", "none", "none", "none"},
      {"./a", "<.>", "<a>", "<a>", "none"},
      {".profile", "<>", "<.profile>", "<.profile>", "none"},
      {"a.", "<>", "<a.>", "<a>", "<>"},
      {"x/a.b.c", "<x>", "<a.b.c>", "<a.b>", "<c>"},
      {"...", "<>", "<...>", "<..>", "<>"},
  };
  for (const Case& c : cases) {
    Path x = p(c.in);
    EXPECT_EQ(s(x.parent()), c.parent) << c.in;
    EXPECT_EQ(s(x.file_name()), c.name) << c.in;
    EXPECT_EQ(s(x.file_stem()), c.stem) << c.in;
    EXPECT_EQ(s(x.extension()), c.ext) << c.in;
  }
  EXPECT_FALSE(Path("").is_absolute());
  EXPECT_TRUE(Path("/x").is_absolute() && Path("/x").has_root());
  EXPECT_TRUE(Path("x/").is_relative());
}

TEST(PathBuf, PushPopSetFileNameSetExtension) {
  // An absolute addition replaces the base altogether. An empty addition still puts a separator
  // after "a", giving "a/", but an empty base gets none.
  struct Push {
    std::string base, add, out;
  } pushes[] = {
      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"", "b", "b"}, {"a", "/b", "/b"}, {"a", "", "a/"}, {"", "", ""},
  };
  for (const Push& c : pushes) {
    PathBuf b = PathBuf::from(p(c.base));
    b.push(p(c.add));
    EXPECT_EQ(s(b), c.out) << c.base << " + " << c.add;
  }
  // Popping cuts back to the parent, so "a/b/" becomes "a" and "a" becomes empty with a true
  // result. Where there is no parent, the call returns false and the text stays as it was.
  struct Pop {
    std::string in;
    bool ok;
    std::string out;
  } pops[] = {{"/a", true, "/"}, {"/", false, "/"}, {"", false, ""}, {"a/b/", true, "a"}, {"a", true, ""}};
  for (const Pop& c : pops) {
    PathBuf b = PathBuf::from(p(c.in));
    EXPECT_EQ(b.pop(), c.ok) << c.in;
    EXPECT_EQ(s(b), c.out) << c.in;
  }
  // An existing file name is replaced, but "a/.." has none, so the new name is appended to it. An
  // absolute name takes over the whole path, as it does in push.
  struct Name {
    std::string in, name, out;
  } names[] = {{"a/..", "c", "a/../c"}, {"/", "c", "/c"}, {"a/b", "c", "a/c"}, {"a/b", "/x", "/x"}, {"", "c", "c"}};
  for (const Name& c : names) {
    PathBuf b = PathBuf::from(p(c.in));
    b.set_file_name(p(c.name).as_os_str());
    EXPECT_EQ(s(b), c.out) << c.in;
    // The copying form must give the same text as the edit in place.
    EXPECT_EQ(s(p(c.in).with_file_name(p(c.name).as_os_str())), c.out);
  }
  // Only the last extension changes, and an empty one removes the dot as well: "a/b.tar.gz"
  // becomes "a/b.tar". Without a file name the call returns false and changes nothing. When it
  // succeeds, whatever trails the name is dropped, so "a/b.txt/" becomes "a/b.md".
  struct Ext {
    std::string in, ext;
    bool ok;
    std::string out;
  } exts[] = {
      {"a/b.tar.gz", "x", true, "a/b.tar.x"}, {"a/b.tar.gz", "", true, "a/b.tar"},
      {"a/b.txt/", "md", true, "a/b.md"},     {"/", "x", false, "/"},
      {"a/..", "x", false, "a/.."},           {".profile", "x", true, ".profile.x"},
      {"a/b/.", "c", true, "a/b.c"},
  };
  for (const Ext& c : exts) {
    PathBuf b = PathBuf::from(p(c.in));
    EXPECT_EQ(b.set_extension(p(c.ext).as_os_str()), c.ok) << c.in;
    EXPECT_EQ(s(b), c.out) << c.in;
  }
  EXPECT_EQ(s(Path("a/b").join("c")), "a/b/c");
  EXPECT_EQ(s(Path("a/b.x").with_extension(OsStr::from_str("y"))), "a/b.y");
}

TEST(Path, PrefixMatching) {
  // Matching goes by whole components, so "/e" is no prefix of "/etc/passwd" although its bytes
  // are. The empty path is both a prefix and a suffix. Stripping a path from itself succeeds with
  // an empty rest, which is why failure needs the separate word "ERR".
  struct Case {
    std::string path, other;
    bool starts, ends;
    std::string stripped;  // "ERR" when strip_prefix fails
  } cases[] = {
      {"/etc/passwd", "/etc", true, false, "passwd"},
      {"/etc/passwd", "/etc/", true, false, "passwd"},
      {"/etc/passwd", "/e", false, false, "ERR"},
      {"/etc/passwd", "", true, true, "/etc/passwd"},
      {"/etc/passwd", "passwd", false, true, "ERR"},
      {"/etc/passwd", "etc/passwd", false, true, "ERR"},
      {"/etc/passwd", "/etc/passwd", true, true, ""},
      {"/etc/passwd", "/etc/passwd/x", false, false, "ERR"},
      {"/test/haha/foo.txt", "/test", true, false, "haha/foo.txt"},
      {"/test/haha/foo.txt", "/te", false, false, "ERR"},
      {"a//b/./c/", "a/b", true, false, "c"},
      {"./a", "a", false, true, "ERR"},
  };
  for (const Case& c : cases) {
    Path x = p(c.path), o = p(c.other);
    EXPECT_EQ(x.starts_with(o), c.starts) << c.path << " / " << c.other;
    EXPECT_EQ(x.ends_with(o), c.ends) << c.path << " / " << c.other;
    auto r = x.strip_prefix(o);
    EXPECT_EQ(r.is_ok() ? s(r.value()) : std::string("ERR"), c.stripped) << c.path << " / " << c.other;
  }
  auto e = Path("/a").strip_prefix("/b");
  ASSERT_TRUE(e.is_err());
  String shown = tarn::format("{}", e.error());
  EXPECT_EQ(std::string(shown.as_str().data(), shown.len()), "prefix not found");
  EXPECT_EQ(dbg(e.error()), "StripPrefixError(())");
}

TEST(Path, EqualityAndOrderingFollowComponents) {
  EXPECT_TRUE(Path("a/b") == Path("a//b/"));
  EXPECT_TRUE((Path("a/b") <=> Path("a/./b")) == 0);
  // The leading "." is a component of its own, unlike the one inside "a/./b", so these two differ.
  EXPECT_FALSE(Path("./a") == Path("a"));
  struct Case {
    const char *lo, *hi;
  } ordered[] = {
      {"", "a"},        {"/", "a"},   // RootDir before Normal
      {".", ".."},      {"..", "a"},  // CurDir, ParentDir, Normal
      {"a", "a/b"},     {"a/b", "a/c"},
      {"a/b/c", "a/bb"}, {"a//z", "ab"},  // by components, not bytes
  };
  for (const Case& c : ordered) {
    // Both directions are checked, so an ordering that calls the two paths equal fails as well.
    EXPECT_TRUE(p(c.lo) < p(c.hi)) << c.lo << " < " << c.hi;
    EXPECT_TRUE(p(c.hi) > p(c.lo)) << c.lo << " < " << c.hi;
  }
  PathBuf a = PathBuf::from(Path("x/y/"));
  EXPECT_TRUE(a == Path("x/y"));
  // Iterators compare what is still to come.
  Components c1 = Path("q/a/b").components(), c2 = Path("a/b").components();
  (void)c1.next();
  EXPECT_TRUE(c1 == c2);
}

// Equal paths hash alike, so a map keyed by paths finds `a/b` as `a//b/`.
TEST(Path, HashFollowsComponents) {
  // One state serves every hash in this test, because hashes are comparable only when made with
  // the same state.
  tarn::std::collections::hash::map::RandomState state;
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"a/b", "a//b/", true}, {"a/./b", "a/b", true},  {"//x//", "/x", true}, {"a/b/.", "a/b", true},
      {"", "", true},         {"./a", "a", false},     {"a/b", "a/c", false}, {"/a", "a", false},
      {"a/..", "a", false},   {"ab", "a/b", false},
  };
  for (const Case& c : cases) {
    // Equality is settled first, since the hash expectation below relies on the table's same
    // column being right.
    ASSERT_EQ(p(c.a) == p(c.b), c.same) << c.a << " " << c.b;
    u64 ha = tarn::core::hash::hash_one(state, p(c.a)), hb = tarn::core::hash::hash_one(state, p(c.b));
    // Unequal paths are expected to hash apart here, which is stricter than a hash table needs.
    // The pair "ab" and "a/b" asks that component boundaries count.
    EXPECT_EQ(ha == hb, c.same) << c.a << " " << c.b;
    // An owned path must hash like the borrowed one.
    EXPECT_EQ(tarn::core::hash::hash_one(state, PathBuf::from(p(c.a))), ha) << c.a;
  }
  tarn::std::collections::HashMap<PathBuf, int> seen;
  (void)seen.insert(PathBuf::from(Path("usr/lib")), 1);
  // The key is spelled differently from the one inserted, so the lookup works only if hash and
  // equality both ignore the doubled and trailing slashes.
  EXPECT_TRUE(seen.contains_key(PathBuf::from(Path("usr//lib/"))));
  EXPECT_FALSE(seen.contains_key(PathBuf::from(Path("./usr/lib"))));
}

// Names, extensions and whole paths given as literals or strings, as the
// obvious code writes them.
TEST(PathBuf, TextArguments) {
  PathBuf b = PathBuf::from("a/b.tar.gz");
  EXPECT_TRUE(b.set_extension("x"));
  EXPECT_EQ(s(b), "a/b.tar.x");
  b.set_file_name("c.txt");
  EXPECT_EQ(s(b), "a/c.txt");
  b.set_file_name(String::from(Str("d")));
  EXPECT_EQ(s(b), "a/d");
  EXPECT_EQ(s(Path("a/b.txt").with_extension("md")), "a/b.md");
  EXPECT_EQ(s(Path("a/b.txt").with_file_name("z")), "a/z");
  // The with_ forms leave b alone: it is still "a/d" for the next line, which gives "a/e" and not
  // "a/e.rs".
  EXPECT_EQ(s(b.with_extension("rs")), "a/d.rs");
  EXPECT_EQ(s(b.with_file_name(tarn::std::ffi::OsString::from("e"))), "a/e");
  EXPECT_EQ(s(PathBuf::from(Str("t/u"))), "t/u");
  EXPECT_EQ(s(PathBuf::from(OsStr::from_str("v"))), "v");
  EXPECT_TRUE(PathBuf::from("x/y/") == "x/y");
  // Named strings are copied, temporaries taken over.
  tarn::std::ffi::OsString named = tarn::std::ffi::OsString::from("n/o");
  String text = String::from(Str("p/q"));
  EXPECT_EQ(s(PathBuf::from(named)), "n/o");
  EXPECT_EQ(s(PathBuf::from(text)), "p/q");
  EXPECT_TRUE(named == "n/o");
  // The length of "p/q" shows that text kept its contents through the conversion.
  EXPECT_EQ(text.len(), 3u);
  EXPECT_EQ(s(PathBuf::from(tarn::std::ffi::OsString::from("r"))), "r");
}

TEST(Path, AncestorsAndIter) {
  std::vector<std::string> got;
  // The walk starts with the path itself and follows parents until there is none. An absolute path
  // therefore ends at "/", a relative one at the empty path.
  for (Path a : Path("/a/b").ancestors()) got.push_back(s(a));
  EXPECT_EQ(got, (std::vector<std::string>{"/a/b", "/a", "/"}));
  got.clear();
  for (Path a : Path("a/b").ancestors()) got.push_back(s(a));
  EXPECT_EQ(got, (std::vector<std::string>{"a/b", "a", ""}));
  got.clear();
  // Looping over a Path directly yields the components as text, with the root appearing as "/".
  for (OsStr x : Path("/usr//lib/")) got.push_back(s(x.as_bytes()));
  EXPECT_EQ(got, (std::vector<std::string>{"/", "usr", "lib"}));
  got.clear();
  for (Component c : Path("./x").components()) got.push_back(word(c));
  EXPECT_EQ(got, (std::vector<std::string>{".", "x"}));
}

TEST(Path, DebugAndDisplayTexts) {
  // Debug text is quoted and escapes the bytes, so \xff prints as \xFF. Display text puts the
  // replacement character, EF BF BD in UTF-8, in place of the invalid byte. Width applies to
  // Display too: "ab" in a field of five gets three spaces before it.
  struct Case {
    std::string got, want;
  } cases[] = {
      {dbg(Path("/tmp").components()), "Components([RootDir, Normal(\"tmp\")])"},
      {dbg(Path("/tmp").iter()), "Iter([\"/\", \"tmp\"])"},
      {dbg(Path("a/\"b\"")), "\"a/\\\"b\\\"\""},
      {dbg(p("f\xff")), "\"f\\xFF\""},
      {dbg(PathBuf::from(p("x\n"))), "\"x\\n\""},
      {dbg(p("f\xff").display()), "\"f\\xFF\""},
      {dbg(Component::cur_dir()), "CurDir"},
      {dbg(Component::parent_dir()), "ParentDir"},
      {dbg(State::StartDir), "StartDir"},
      {dbg(Path("/a").ancestors()), "Ancestors { next: Some(\"/a\") }"},
      {s(tarn::format("{}", p("ok\xff/x").display()).as_bytes()), "ok\xEF\xBF\xBD/x"},
      {s(tarn::format("[{:>5}]", Path("ab").display()).as_bytes()), "[   ab]"},
      {s(tarn::format("{}", PathBuf::from(Path("z")).display()).as_bytes()), "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  tarn::std::path::Prefix pre;
  pre.tag = tarn::std::path::Prefix::UNC;
  pre.first = OsStr::from_str("srv");
  pre.second = OsStr::from_str("share");
  EXPECT_EQ(dbg(pre), "UNC(\"srv\", \"share\")");
  // Two leading separators, "srv", one separator and "share" make 11.
  EXPECT_EQ(pre.len(), 2u + 3 + 1 + 5);
  // The drive letter is held as a byte and prints as a number: 'C' is 67.
  EXPECT_EQ(dbg(tarn::std::path::PrefixComponent{OsStr::from_str("C:"), {tarn::std::path::Prefix::Disk, {}, {}, 'C'}}),
            "PrefixComponent { raw: \"C:\", parsed: Disk(67) }");
}

// No path here has a prefix, so a Prefix component can only be put together
// by hand from bytes that name none; it must still print and compare.
TEST(Path, HandBuiltPrefixComponentIsInert) {
  const Component c{Component::Prefix, OsStr::from_str("C:")};
  const Component d{Component::Prefix, OsStr::from_str("D:")};
  // The Prefix tag alone is not enough, because prefix() gives a result only for bytes that name
  // one.
  EXPECT_TRUE(c.prefix().is_none());
  EXPECT_TRUE(Component::normal_(OsStr::from_str("C:")).prefix().is_none());
  EXPECT_EQ(dbg(c), "Prefix(\"C:\")");
  EXPECT_EQ(s(c.as_os_str().as_bytes()), "C:");
  EXPECT_TRUE(c == c);
  EXPECT_FALSE(c == d);
  // Components with the same tag are ordered by their text; across tags, a prefix comes before the
  // root.
  EXPECT_TRUE(c < d);
  EXPECT_TRUE(c < Component::root_dir());
}

TEST(PathBuf, Buffer) {
  PathBuf b;
  EXPECT_EQ(b.capacity(), 0u);
  b = PathBuf::with_capacity(40);
  b.push("abc");
  EXPECT_GE(b.capacity(), 40u);
  // The request must exceed the current capacity to panic, so this line relies on
  // with_capacity(40) giving no more than 40.
  EXPECT_EQ(support::panic_message([&] { b.shrink_to(41); }), "Tried to shrink to a larger capacity");
  b.shrink_to(10);
  EXPECT_EQ(b.capacity(), 10u);
  // The length is the lower bound: asking for 0 still leaves room for the three bytes of "abc".
  b.shrink_to(0);
  EXPECT_EQ(b.capacity(), 3u);
  // Boxing works on a clone, because b is needed again at the end of the test.
  tarn::Box<Path> boxed = b.clone().into_boxed_path();
  EXPECT_EQ(s(boxed.as_path()), "abc");
  // The cast to an rvalue hands the box over, which lets the buffer take its block.
  PathBuf back = PathBuf::from(static_cast<tarn::Box<Path>&&>(boxed));
  EXPECT_EQ(back.capacity(), 3u);  // the box's block, taken as it is
  EXPECT_EQ(PathBuf().into_boxed_path().into_bytes().len(), 0u);
  EXPECT_EQ(s(PathBuf::from(String::from(Str("s"))).as_path()), "s");
  EXPECT_EQ(s(b.into_os_string().as_bytes()), "abc");
}

}  // namespace
