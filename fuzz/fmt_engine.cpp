// Runs the engine over random placeholder specs and arguments. Checks: no
// crash or sanitizer report; the output is valid UTF-8; a whole request
// equals its pieces and placeholders formatted one by one; a resolved width
// is a lower bound on the characters of padded values; precision cuts text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarn/alloc.hpp"

namespace fmt = tarn::core::fmt;
using tarn::Str;
using tarn::usize;

namespace {

// Reads the fuzz input front to back. Past the end it yields zeros, so a short input still decodes
// into a complete request.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint64_t word() {
    uint64_t v = 0;
    // The first byte read ends up highest: a single remaining byte 0x01 gives 1 << 56.
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return v;
  }
};

// Collects the output and never reports an error, so a failed `fmt::write` must come from the
// formatting itself.
struct Sink {
  std::string out;
  fmt::Result write_str(Str s) {
    out.append(s.data(), s.len());
    return fmt::OK;
  }
};

bool valid_utf8(const std::string& s) {
  tarn::Str t(s.data(), s.size());
  return tarn::core::str::from_utf8(t.as_bytes()).is_ok();
}

// Argument kinds; `pads` says the value goes through pad/pad_integral so a
// width is a lower bound of its character count.
enum Kind : uint8_t { TEXT, INT, INT_HEX, INT_EXP, U128, CHAR, DEBUG_TEXT, COUNT, PTR, KINDS };

// These functions take an untyped pointer and cast it back, so each must be paired with a slot of
// exactly the type it names. The switch in the entry function makes those pairs.
fmt::Result text(const void* v, fmt::Formatter* f) { return fmt::call<fmt::Display>(*static_cast<const Str*>(v), *f); }
fmt::Result debug_text(const void* v, fmt::Formatter* f) { return fmt::call<fmt::Debug>(*static_cast<const Str*>(v), *f); }
fmt::Result integer(const void* v, fmt::Formatter* f) { return fmt::call<fmt::Debug>(*static_cast<const int64_t*>(v), *f); }
fmt::Result hex(const void* v, fmt::Formatter* f) { return fmt::call<fmt::LowerHex>(*static_cast<const int64_t*>(v), *f); }
fmt::Result exp(const void* v, fmt::Formatter* f) { return fmt::call<fmt::UpperExp>(*static_cast<const int64_t*>(v), *f); }
fmt::Result big(const void* v, fmt::Formatter* f) { return fmt::call<fmt::Display>(*static_cast<const tarn::u128*>(v), *f); }
fmt::Result character(const void* v, fmt::Formatter* f) { return fmt::call<fmt::Display>(*static_cast<const char32_t*>(v), *f); }
// `v` points at the slot holding the pointer. The address itself is made from input bytes, so it
// may be printed but never followed.
fmt::Result pointer(const void* v, fmt::Formatter* f) { return fmt::fmt_pointer(*static_cast<void* const*>(v), *f); }

// Characters of one to four bytes, an empty text, and ones that need escaping in Debug form. All
// are valid UTF-8, so invalid output cannot be blamed on the arguments.
const char* const TEXTS[] = {"", "a", "héllo", "日本語", "tab\there", "\xF0\x9F\x98\x80 x", "quote\"'\\"};
constexpr size_t NTEXTS = sizeof TEXTS / sizeof TEXTS[0];

}  // namespace

// Decodes arguments, specs and pieces, formats them as one request, then rebuilds the same text
// placeholder by placeholder and compares. The read order fixes what an input means, so changing
// it changes the meaning of saved inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  constexpr size_t MAX = 8;
  // Gives 1 to 8 arguments. There must be at least one, because later steps take remainders by
  // `nargs`.
  size_t nargs = in.byte() % MAX + 1;
  size_t nspecs = in.byte() % MAX;
  size_t npieces = in.byte() % (MAX + 2);

  // `args` keeps pointers into these arrays, so they must outlive every format call below. For
  // each index only the slot that matches `kinds[i]` is filled.
  Str strs[MAX];
  int64_t ints[MAX];
  tarn::u128 bigs[MAX];
  char32_t chars[MAX];
  usize counts[MAX];
  void* ptrs[MAX];
  fmt::ArgumentV1 args[MAX];
  Kind kinds[MAX];
  for (size_t i = 0; i < nargs; ++i) {
    kinds[i] = static_cast<Kind>(in.byte() % KINDS);
    uint64_t w = in.word();
    switch (kinds[i]) {
      case TEXT: strs[i] = Str::from_c(TEXTS[w % NTEXTS]); args[i] = {&strs[i], &text}; break;
      case DEBUG_TEXT: strs[i] = Str::from_c(TEXTS[w % NTEXTS]); args[i] = {&strs[i], &debug_text}; break;
      case INT: ints[i] = static_cast<int64_t>(w); args[i] = {&ints[i], &integer}; break;
      case INT_HEX: ints[i] = static_cast<int64_t>(w); args[i] = {&ints[i], &hex}; break;
      case INT_EXP: ints[i] = static_cast<int64_t>(w); args[i] = {&ints[i], &exp}; break;
      // Takes a second word from the input for the low half.
      case U128: bigs[i] = (static_cast<tarn::u128>(w) << 64) | in.word(); args[i] = {&bigs[i], &big}; break;
      // The remainder keeps the value within 0x10FFFF, and surrogates, which are not characters,
      // are replaced.
      case CHAR: chars[i] = static_cast<char32_t>(w % 0x110000); if (chars[i] >= 0xD800 && chars[i] < 0xE000) chars[i] = U'?'; args[i] = {&chars[i], &character}; break;
      case COUNT: counts[i] = w % 300; args[i] = fmt::ArgumentV1::from_usize(counts[i]); break;
      default: ptrs[i] = reinterpret_cast<void*>(w); args[i] = {&ptrs[i], &pointer}; break;
    }
  }
  // Values are never formatted through the count marker.
  auto position = [&](uint64_t w) {
    // Searches round the arguments from `w`: with 3 arguments and `w` 5, it tries 2, 0, 1. `MAX`
    // comes back when all of them are counts.
    for (size_t k = 0; k < nargs; ++k) {
      size_t i = (w + k) % nargs;
      if (kinds[i] != COUNT) return i;
    }
    return size_t{MAX};
  };
  auto count = [&](uint8_t tag, uint64_t w) {
    fmt::CountSpec c{tag % 4u, 0};  // tag 3 is malformed: absent
    if (c.tag == fmt::CountSpec::Exact) c.value = w % 300;
    // This may name an argument that is not a count. The width check further down then expects no
    // minimum.
    if (c.tag == fmt::CountSpec::FromArgument) c.value = w % nargs;
    return c;
  };
  fmt::PlaceholderSpec specs[MAX];
  for (size_t k = 0; k < nspecs; ++k) {
    size_t pos = position(in.word());
    if (pos == MAX) return 0;
    // Both tags are read in a statement of their own. Inside the `count` calls, the order of
    // `byte` and `word` would be up to the compiler, and one input could decode in two ways.
    uint8_t ptag = in.byte(), wtag = in.byte();
    specs[k].position = pos;
    specs[k].precision = count(ptag, in.word());
    specs[k].width = count(wtag, in.word());
    specs[k].fill = static_cast<uint32_t>(in.word());  // possibly not a scalar value
    specs[k].flags = in.byte();
    specs[k].align = in.byte() % 5;
  }
  Str pieces[MAX + 2];
  for (size_t k = 0; k < npieces; ++k) pieces[k] = Str::from_c(TEXTS[in.byte() % NTEXTS]);
  bool with_specs = nspecs > 0;
  if (!with_specs)
    for (size_t k = 0; k < nargs; ++k)
      if (kinds[k] == COUNT) return 0;  // without specs every argument is a value

  fmt::Arguments whole = with_specs
                             ? fmt::Arguments::new_v1_formatted(pieces, npieces, args, nargs, specs, nspecs)
                             : fmt::Arguments::new_v1(pieces, npieces, args, nargs);
  Sink all;
  if (fmt::write(fmt::DynWrite(all), whole).is_err()) abort();
  if (!valid_utf8(all.out)) abort();

  // The same request one placeholder at a time.
  std::string expect;
  // A placeholder is written only if a piece stands before it, so the smaller number decides: 5
  // specs with 3 pieces give 3 placeholders.
  size_t n = with_specs ? (nspecs < npieces ? nspecs : npieces) : (nargs < npieces ? nargs : npieces);
  // One empty piece, because a request without pieces would write no placeholder.
  Str empty[1] = {Str()};
  for (size_t k = 0; k < n; ++k) {
    expect.append(pieces[k].data(), pieces[k].len());
    Sink one;
    // The spec holds indexes into the arguments for its value and counts, so the whole array is
    // passed. Without specs the single argument is enough.
    fmt::Arguments a = with_specs ? fmt::Arguments::new_v1_formatted(empty, 1, args, nargs, &specs[k], 1)
                                  : fmt::Arguments::new_v1(empty, 1, &args[k], 1);
    if (fmt::write(fmt::DynWrite(one), a).is_err()) abort();
    if (with_specs) {
      const fmt::PlaceholderSpec& s = specs[k];
      usize width = 0;
      if (s.width.tag == fmt::CountSpec::Exact) width = s.width.value;
      if (s.width.tag == fmt::CountSpec::FromArgument && kinds[s.width.value] == COUNT)
        width = counts[s.width.value];
      Kind kind = kinds[s.position];
      bool pads = kind != DEBUG_TEXT;
      // Width and precision count characters, not bytes: "héllo" is 5 characters but 6 bytes.
      usize chars = fmt::char_count(Str(one.out.data(), one.out.size()));
      if (pads && chars < width) abort();
      if (kind == TEXT && s.precision.tag == fmt::CountSpec::Exact) {
        usize cut = s.precision.value;
        // Text is cut first and padded afterwards, so the larger bound holds: precision 2 with
        // width 8 may give 8 characters, and without a width at most 2.
        if (chars > (width > cut ? width : cut)) abort();
      }
    }
    expect += one.out;
  }
  // Just one piece follows the last placeholder. With 2 placeholders and 5 pieces, `pieces[2]` is
  // written and the last two are not.
  if (npieces > n) expect.append(pieces[n].data(), pieces[n].len());
  if (expect != all.out) abort();

  // Debug output of the text arguments, compact and pretty, stays UTF-8.
  for (size_t i = 0; i < nargs; ++i) {
    // Other kinds never set `strs[i]`, so they are skipped.
    if (kinds[i] != TEXT && kinds[i] != DEBUG_TEXT) continue;
    tarn::Option<Str> o = tarn::Some(strs[i]);
    tarn::String s = tarn::format("{:?} {:#?}", o, o);
    if (!valid_utf8(std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()))) abort();
  }
  return 0;
}
