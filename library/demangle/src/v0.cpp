/*
 * Checks a symbol against the grammar once, then reads the grammar again to print it. demangle
 * runs the skip methods of Parser, which find where the path ends without looking behind
 * back-references. Demangle::fmt_display drives a Printer over the same bytes; it does follow
 * them, so it can still meet errors, shown as "?". The printers of one symbol share one Limited,
 * whose bounds on output, steps and depth stop back-references from multiplying the work. A
 * grammar change must be made in both the skip and the print methods.
 */
#include "tarn/demangle/v0.hpp"

#include "tarn/core/char_/convert.hpp"
#include "tarn/core/fmt/compile.hpp"

namespace tarn::tarnc_demangle::v0 {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The empty text means that the tag is not a basic type; callers then treat it as the start of a
// compound type or a path.
Str basic_type(char tag) {
  switch (tag) {
    case 'a': return "i8";
    case 'b': return "bool";
    case 'c': return "char";
    case 'd': return "f64";
    case 'e': return "str";
    case 'f': return "f32";
    case 'h': return "u8";
    case 'i': return "isize";
    case 'j': return "usize";
    case 'l': return "i32";
    case 'm': return "u32";
    case 'n': return "i128";
    case 'o': return "u128";
    case 'p': return "_";
    case 's': return "i16";
    case 't': return "u16";
    case 'u': return "()";
    case 'v': return "...";
    case 'x': return "i64";
    case 'y': return "u64";
    case 'z': return "!";
    default: return "";
  }
}

bool is_unsigned_const(char c) { return c == 'h' || c == 't' || c == 'm' || c == 'y' || c == 'o' || c == 'j'; }
bool is_signed_const(char c) { return c == 'a' || c == 's' || c == 'l' || c == 'x' || c == 'n' || c == 'i'; }

// The grammar reader; every operation answers false on malformed input and
// never reads outside the symbol.
struct Parser {
  // The text after the prefix. pos is an offset from its start, and back-references count from
  // there too.
  const char* sym;
  usize len;
  usize pos;
  u32 depth = 0;

  bool peek(char& c) const {
    if (pos >= len) return false;
    c = sym[pos];
    return true;
  }
  bool eat(char c) {
    if (pos < len && sym[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool next(char& c) {
    if (!peek(c)) return false;
    ++pos;
    return true;
  }

  // Takes lower-case digits up to a "_", which is consumed but not returned: "2a_" gives "2a", and
  // a lone "_" gives the empty text.
  bool hex_nibbles(Str& out) {
    usize start = pos;
    for (;;) {
      char c;
      if (!next(c)) return false;
      if (c == '_') break;
      if (!(is_digit(c) || (c >= 'a' && c <= 'f'))) return false;
    }
    out = Str(sym + start, pos - 1 - start);
    return true;
  }

  // A lone "_" is 0 and other numbers are their base-62 value plus one: "0_" is 1, "Z_" is 62 and
  // "10_" is 63. Values beyond 64 bits fail.
  bool integer_62(u64& out) {
    if (eat('_')) {
      out = 0;
      return true;
    }
    u64 x = 0;
    for (;;) {
      char c;
      if (!next(c)) return false;
      if (c == '_') break;
      u64 d;
      if (is_digit(c))
        d = static_cast<u64>(c - '0');
      else if (is_lower(c))
        d = 10 + static_cast<u64>(c - 'a');
      else if (is_upper(c))
        d = 36 + static_cast<u64>(c - 'A');
      else
        return false;
      if (__builtin_mul_overflow(x, u64(62), &x) || __builtin_add_overflow(x, d, &x)) return false;
    }
    return !__builtin_add_overflow(x, u64(1), &out);
  }

  // An absent tag means 0, so a present one adds one more to stay distinct: with tag "s", "s_" is
  // 1 and "s0_" is 2.
  bool opt_integer_62(char tag, u64& out) {
    if (!eat(tag)) {
      out = 0;
      return true;
    }
    u64 v;
    return integer_62(v) && !__builtin_add_overflow(v, u64(1), &out);
  }

  bool disambiguator(u64& out) { return opt_integer_62('s', out); }

  // An upper-case letter (kept) or a lower-case one (unnamed: 0).
  bool namespace_(char& ns) {
    char c;
    if (!next(c)) return false;
    if (is_upper(c)) {
      ns = c;
      return true;
    }
    if (is_lower(c)) {
      ns = 0;
      return true;
    }
    return false;
  }

  // Only strictly backwards, so following references always ends.
  bool backref(Parser& out) {
    // The caller has just consumed the "B", so pos - 1 is its offset, and the target must lie
    // before it.
    usize at = pos - 1;
    u64 i;
    if (!integer_62(i) || i >= at) return false;
    // The new reader starts at the target, while this one stays after the reference and can go on
    // from there.
    out = Parser{sym, len, static_cast<usize>(i), depth};
    return true;
  }

  // Reads an optional "u", a decimal length, an optional "_" and that many bytes. "u8gdel_5qa"
  // gives the ASCII part "gdel" and the punycode "5qa".
  bool ident(Ident& out) {
    bool puny = eat('u');
    char c;
    if (!peek(c) || !is_digit(c)) return false;
    ++pos;
    usize n = static_cast<usize>(c - '0');
    // A length that starts with "0" is zero and ends there; digits after it belong to what
    // follows.
    if (c != '0') {
      while (peek(c) && is_digit(c)) {
        ++pos;
        if (__builtin_mul_overflow(n, usize(10), &n) || __builtin_add_overflow(n, usize(c - '0'), &n))
          return false;
      }
    }
    (void)eat('_');
    // The optional "_" keeps a name that begins with a digit apart from its length. pos is at most
    // len here, so the subtraction cannot wrap.
    if (n > len - pos) return false;
    Str id(sym + pos, n);
    pos += n;
    if (!puny) {
      out = Ident{id, Str()};
      return true;
    }
    // The last "_" is the divider, since the ASCII part may hold underscores itself. Without one,
    // the whole text is punycode.
    usize k = n;
    while (k > 0 && id.data()[k - 1] != '_') --k;
    if (k == 0)
      out = Ident{Str(), id};
    else
      out = Ident{Str(id.data(), k - 1), Str(id.data() + k, n - k)};
    // An empty punycode part marks a plain identifier for Ident::fmt_display, so a "u" name
    // without one is refused.
    return !out.punycode.is_empty();
  }

  // Validation: the same grammar, printing nothing and following no
  // back-reference.
  struct Deeper {
    // Counts the open productions. The destructor undoes the increment on each return path, and
    // the limit turns deep nesting into a failure before it can use up the stack.
    Parser& p;
    explicit Deeper(Parser& q) : p(q) { ++p.depth; }
    ~Deeper() { --p.depth; }
    bool ok() const { return p.depth <= MAX_DEPTH; }
  };

  bool skip_backref() {
    // Checks the offset only; whether a fitting production stands there shows when the printer
    // follows it.
    Parser ignored{};
    return backref(ignored);
  }

  bool skip_path() {
    Deeper d(*this);
    if (!d.ok()) return false;
    char tag;
    u64 n;
    Ident id;
    char ns;
    if (!next(tag)) return false;
    switch (tag) {
      case 'C': return disambiguator(n) && ident(id);
      case 'N': return namespace_(ns) && skip_path() && disambiguator(n) && ident(id);
      case 'M': return disambiguator(n) && skip_path() && skip_type();
      case 'X': return disambiguator(n) && skip_path() && skip_type() && skip_path();
      case 'Y': return skip_type() && skip_path();
      case 'I':
        if (!skip_path()) return false;
        // Ends on truncated input as well, because skip_generic_arg fails when no byte is left.
        while (!eat('E'))
          if (!skip_generic_arg()) return false;
        return true;
      case 'B': return skip_backref();
      default: return false;
    }
  }

  bool skip_generic_arg() {
    u64 n;
    if (eat('L')) return integer_62(n);
    if (eat('K')) return skip_const();
    return skip_type();
  }

  bool skip_type() {
    Deeper d(*this);
    if (!d.ok()) return false;
    char tag;
    u64 n;
    if (!next(tag)) return false;
    if (!basic_type(tag).is_empty()) return true;
    switch (tag) {
      case 'R':
      case 'Q':
        if (eat('L') && !integer_62(n)) return false;
        return skip_type();
      case 'P':
      case 'O':
      case 'S': return skip_type();
      case 'A': return skip_type() && skip_const();
      case 'T':
        while (!eat('E'))
          if (!skip_type()) return false;
        return true;
      case 'F': {
        // The order is binder, "U", ABI, parameters up to "E", return type; in_binder and
        // print_fn_sig read the same order.
        if (!opt_integer_62('G', n)) return false;
        (void)eat('U');
        // "KC" is the C ABI. Otherwise a name follows the "K", and it must be non-empty plain
        // ASCII.
        if (eat('K') && !eat('C')) {
          Ident abi;
          if (!ident(abi) || abi.ascii.is_empty() || !abi.punycode.is_empty()) return false;
        }
        while (!eat('E'))
          if (!skip_type()) return false;
        return skip_type();
      }
      case 'D':
        if (!opt_integer_62('G', n)) return false;
        while (!eat('E')) {
          if (!skip_path()) return false;
          while (eat('p')) {
            Ident name;
            if (!ident(name) || !skip_type()) return false;
          }
        }
        // The lifetime after the "E" is mandatory, even when it is the 0 that prints as nothing.
        return eat('L') && integer_62(n);
      case 'B': return skip_backref();
      // The byte is the tag of a path, so it is put back for skip_path to read.
      default: --pos; return skip_path();
    }
  }

  bool skip_const() {
    Deeper d(*this);
    if (!d.ok()) return false;
    char tag;
    Str hex;
    if (!next(tag)) return false;
    if (tag == 'B') return skip_backref();
    if (tag == 'p') return true;
    if (is_signed_const(tag)) (void)eat('n');
    else if (!is_unsigned_const(tag) && tag != 'b' && tag != 'c') return false;
    // Only the form of the value is checked: "b2_" passes here and prints "?" later, since
    // print_const takes just "0" and "1" for a bool.
    return hex_nibbles(hex);
  }
};

// RFC 3492 decoding, Tarn's parameters, into at most 128 characters.
constexpr usize PUNYCODE_MAX = 128;

// Computes the bias for the next character from the size of the last step. points must not be
// zero; the caller passes the length after insertion, which is at least 1.
u32 adapt(u32 delta, u32 points, bool first) {
  delta = first ? delta / 700 : delta / 2;
  delta += delta / points;
  u32 k = 0;
  while (delta > ((36 - 1) * 26) / 2) {
    delta /= 36 - 1;
    k += 36;
  }
  return k + (36 * delta) / (delta + 38);
}

// out must have room for PUNYCODE_MAX characters. On false its contents are partial, and the
// caller prints the raw form instead.
bool punycode_decode(const Ident& id, Char* out, usize& n) {
  n = 0;
  for (char c : id.ascii) {
    if (n == PUNYCODE_MAX) return false;
    out[n++] = static_cast<Char>(static_cast<u8>(c));
  }
  u32 i = 0, code = 0x80, bias = 72;
  const char* p = id.punycode.begin();
  const char* end = id.punycode.end();
  while (p < end) {
    // i is not reset between characters: it carries the insertion position, and old remembers it
    // so that adapt sees only the distance added.
    u32 old = i, w = 1;
    for (u32 k = 36;; k += 36) {
      if (p == end) return false;
      char c = *p++;
      u32 d;
      if (c >= 'a' && c <= 'z')
        d = static_cast<u32>(c - 'a');
      else if (is_digit(c))
        d = 26 + static_cast<u32>(c - '0');
      else
        return false;
      u32 dw;
      if (__builtin_mul_overflow(d, w, &dw) || __builtin_add_overflow(i, dw, &i)) return false;
      u32 t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias;
      if (d < t) break;
      if (__builtin_mul_overflow(w, 36 - t, &w)) return false;
    }
    // i encodes both the character and its place. For "gdel" with "5qa", i reaches 31 + 16 * 35 =
    // 591 and count is 5, so code grows by 118 to 0xF6 and the place is 591 % 5 = 1, which gives
    // "gödel".
    u32 count = static_cast<u32>(n) + 1;
    bias = adapt(i - old, count, old == 0);
    if (__builtin_add_overflow(code, i / count, &code)) return false;
    i %= count;
    if (!core::char_::is_scalar_value(code) || n == PUNYCODE_MAX) return false;
    // Moves the tail up by one to open the slot at i; the next step then counts from just after
    // the inserted character.
    for (usize j = n; j > i; --j) out[j] = out[j - 1];
    out[i] = static_cast<Char>(code);
    ++n;
    ++i;
  }
  return true;
}

// The sink under every printer of one symbol: past the output bound it
// writes one "?" and then nothing.
struct Limited {
  core::fmt::Formatter* f;
  // Bytes that may still be written. steps bounds the productions entered, which also limits
  // back-references that print little.
  usize left = MAX_OUTPUT;
  usize steps = MAX_STEPS;
  u32 depth = 0;
  bool exhausted = false;
  core::fmt::Result write_str(Str s) {
    // Reports success, so the printers wind down and the caller's formatting carries on as usual.
    if (exhausted) return core::fmt::OK;
    // A piece that does not fit is dropped whole, not cut.
    if (s.len() > left) {
      exhausted = true;
      return f->write_str("?");
    }
    left -= s.len();
    return f->write_str(s);
  }
};

// Passes a write error up. The do-while makes the macro a single statement, so it can stand under
// an if without braces.
#define TRY(expr)                                 \
  do {                                            \
    if ((expr).is_err()) return core::fmt::ERR;   \
  } while (0)
// A grammar error: "?" here and the printer stops.
#define PARSE(expr)                    \
  do {                                 \
    if (!(expr)) return invalid();     \
  } while (0)

// Writes while it reads, with two separate failure channels. A write error returns ERR; a grammar
// error returns OK once its "?" is written and clears ok_. Code that goes on after a nested
// production must therefore test ok_ as well, or it would print text after the "?".
class Printer {
 public:
  Printer(Parser p, core::fmt::Formatter& out, Limited& lim, u32 binder_depth)
      : p_(p), out_(out), lim_(lim), binder_depth_(binder_depth) {}

  // in_value selects the form of generic arguments: "::<...>" in a value path, "<...>" in a type
  // path. It is handed on to parent paths and back-reference targets, while trait paths get false.
  core::fmt::Result print_path(bool in_value) {
    Enter e(*this);
    if (e.skip) return e.result;
    char tag;
    PARSE(p_.next(tag));
    switch (tag) {
      case 'C': {
        u64 dis;
        Ident name;
        PARSE(p_.disambiguator(dis) && p_.ident(name));
        TRY(print_ident(name));
        if (!out_.alternate()) {
          TRY(print("["));
          TRY(print_number(dis, 16));
          TRY(print("]"));
        }
        return core::fmt::OK;
      }
      case 'N': {
        char ns;
        PARSE(p_.namespace_(ns));
        // The parent stands first in the symbol, so it is printed before this level's name is
        // read.
        TRY(print_path(in_value));
        if (!ok_) return core::fmt::OK;
        u64 dis;
        Ident name;
        PARSE(p_.disambiguator(dis) && p_.ident(name));
        // An upper-case namespace prints in braces with its number: "C" with an empty name and no
        // disambiguator gives "::{closure#0}".
        if (ns != 0) {
          TRY(print("::{"));
          if (ns == 'C')
            TRY(print("closure"));
          else if (ns == 'S')
            TRY(print("shim"));
          else
            TRY(print(Str(&ns, 1)));
          if (!name.is_empty()) {
            TRY(print(":"));
            TRY(print_ident(name));
          }
          TRY(print("#"));
          TRY(print_number(dis, 10));
          return print("}");
        }
        if (name.is_empty()) return core::fmt::OK;
        TRY(print("::"));
        return print_ident(name);
      }
      case 'M':
      case 'X': {
        u64 dis;
        // This first path is read past and not shown; the output starts at the type after it.
        PARSE(p_.disambiguator(dis) && p_.skip_path());
        TRY(print("<"));
        TRY(print_type());
        if (!ok_) return core::fmt::OK;
        if (tag == 'X') {
          TRY(print(" as "));
          TRY(print_path(false));
          if (!ok_) return core::fmt::OK;
        }
        return print(">");
      }
      case 'Y':
        TRY(print("<"));
        TRY(print_type());
        if (!ok_) return core::fmt::OK;
        TRY(print(" as "));
        TRY(print_path(false));
        if (!ok_) return core::fmt::OK;
        return print(">");
      case 'I':
        TRY(print_path(in_value));
        if (!ok_) return core::fmt::OK;
        if (in_value) TRY(print("::"));
        TRY(print("<"));
        TRY(print_generic_args());
        if (!ok_) return core::fmt::OK;
        return print(">");
      case 'B': {
        Parser target{};
        PARSE(p_.backref(target));
        return nested(target).print_path(in_value);
      }
      default: return invalid();
    }
  }

  core::fmt::Result print_type() {
    Enter e(*this);
    if (e.skip) return e.result;
    char tag;
    PARSE(p_.next(tag));
    Str basic = basic_type(tag);
    if (!basic.is_empty()) return print(basic);
    switch (tag) {
      case 'R':
      case 'Q':
        TRY(print("&"));
        if (p_.eat('L')) {
          u64 lt;
          PARSE(p_.integer_62(lt));
          // Lifetime 0 is left out, so "RL_e" prints "&str" and not "&'_ str".
          if (lt != 0) {
            TRY(print_lifetime(lt));
            if (!ok_) return core::fmt::OK;
            TRY(print(" "));
          }
        }
        if (tag == 'Q') TRY(print("mut "));
        return print_type();
      case 'P': TRY(print("*const ")); return print_type();
      case 'O': TRY(print("*mut ")); return print_type();
      case 'A':
      case 'S':
        TRY(print("["));
        TRY(print_type());
        if (!ok_) return core::fmt::OK;
        if (tag == 'A') {
          TRY(print("; "));
          TRY(print_const());
          if (!ok_) return core::fmt::OK;
        }
        return print("]");
      case 'T': {
        TRY(print("("));
        usize count = 0;
        // live() is needed to end the loop: after an error or exhaustion the productions read
        // nothing, and the "E" would not be reached.
        while (live() && !p_.eat('E')) {
          if (count++ > 0) TRY(print(", "));
          TRY(print_type());
        }
        if (!ok_) return core::fmt::OK;
        // A single element keeps a comma, as in "(i32,)", to differ from a parenthesized type.
        if (count == 1) TRY(print(","));
        return print(")");
      }
      case 'F': return in_binder([&] { return print_fn_sig(); });
      case 'D': {
        TRY(print("dyn "));
        // The binder covers only the traits; the lifetime after the "E" is read with the outer
        // depth restored.
        TRY(in_binder([&] {
          usize count = 0;
          while (live() && !p_.eat('E')) {
            if (count++ > 0) TRY(print(" + "));
            TRY(print_dyn_trait());
          }
          return core::fmt::OK;
        }));
        // Tests live() rather than ok_, because an exhausted loop can stop short of the "E", and
        // the check below would take that for a grammar error.
        if (!live()) return core::fmt::OK;
        u64 lt;
        PARSE(p_.eat('L') && p_.integer_62(lt));
        if (lt != 0) {
          TRY(print(" + "));
          TRY(print_lifetime(lt));
        }
        return core::fmt::OK;
      }
      case 'B': {
        Parser target{};
        PARSE(p_.backref(target));
        return nested(target).print_type();
      }
      default: --p_.pos; return print_path(false);
    }
  }

  core::fmt::Result print_const() {
    Enter e(*this);
    if (e.skip) return e.result;
    char tag;
    PARSE(p_.next(tag));
    if (tag == 'p') return print("_");
    if (tag == 'B') {
      Parser target{};
      PARSE(p_.backref(target));
      return nested(target).print_const();
    }
    Str hex;
    if (is_unsigned_const(tag) || is_signed_const(tag)) {
      bool negative = is_signed_const(tag) && p_.eat('n');
      PARSE(p_.hex_nibbles(hex));
      if (negative) TRY(print("-"));
      // Sixteen digits fill a u64; longer values print as raw hex. "ln2a_" prints "-42", followed
      // by ": i32" unless the alternate flag is set.
      if (hex.len() > 16) {
        TRY(print("0x"));
        TRY(print(hex));
      } else {
        TRY(print_number(hex_value(hex), 10));
      }
    } else if (tag == 'b') {
      PARSE(p_.hex_nibbles(hex));
      if (hex == Str("0"))
        TRY(print("false"));
      else if (hex == Str("1"))
        TRY(print("true"));
      else
        return invalid();
    } else if (tag == 'c') {
      PARSE(p_.hex_nibbles(hex));
      // Eight digits are the most that fit a u32, so the length is tested before the value is
      // narrowed.
      Option<Char> c = hex.len() <= 8 ? core::char_::from_u32(static_cast<u32>(hex_value(hex))) : None;
      PARSE(c.is_some());
      TRY(write(out_, "{:?}", *c));
    } else {
      return invalid();
    }
    if (out_.alternate()) return core::fmt::OK;
    TRY(print(": "));
    return print(basic_type(tag));
  }

 private:
  // Entry to one grammar production: depth and step bounds, and the error
  // and exhausted states, in which the production prints "?" or nothing.
  struct Enter {
    Printer& pr;
    bool skip = false;
    core::fmt::Result result = core::fmt::OK;
    // The order of the tests matters: an exhausted sink stays silent, an earlier error prints "?",
    // and only then are the step and depth bounds checked. The depth is raised even when skipping,
    // since the destructor lowers it in each case.
    explicit Enter(Printer& p) : pr(p) {
      ++pr.lim_.depth;
      if (pr.lim_.exhausted) {
        skip = true;
      } else if (!pr.ok_) {
        skip = true;
        result = pr.print("?");
      } else if (pr.lim_.steps == 0) {
        skip = true;
        result = pr.lim_.write_str("?");
        // Set after the write, as an exhausted sink would swallow the "?".
        pr.lim_.exhausted = true;
      } else if (pr.lim_.depth > MAX_DEPTH) {
        skip = true;
        result = pr.invalid();
      }
      if (pr.lim_.steps > 0) --pr.lim_.steps;
    }
    ~Enter() { --pr.lim_.depth; }
  };

  bool live() const { return ok_ && !lim_.exhausted; }

  core::fmt::Result invalid() {
    ok_ = false;
    return print("?");
  }

  core::fmt::Result print(Str s) { return out_.write_str(s); }

  core::fmt::Result print_number(u64 v, u32 base) {
    // The largest u64 has 20 decimal digits, and the bases used are 10 and 16.
    char buf[20];
    usize i = sizeof buf;
    do {
      u32 d = static_cast<u32>(v % base);
      buf[--i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      v /= base;
    } while (v != 0);
    return print(Str(buf + i, sizeof buf - i));
  }

  // Expects at most 16 digits in the lower-case form that hex_nibbles accepts; the empty text is
  // 0.
  static u64 hex_value(Str hex) {
    u64 v = 0;
    for (char c : hex) v = v * 16 + static_cast<u64>(is_digit(c) ? c - '0' : c - 'a' + 10);
    return v;
  }

  core::fmt::Result print_ident(const Ident& id) { return id.fmt_display(out_); }

  // The new printer shares the sink but has its own ok_. An error behind a back-reference thus
  // ends only that part, and this printer continues after the reference.
  Printer nested(Parser target) const { return Printer(target, out_, lim_, binder_depth_); }

  core::fmt::Result print_lifetime(u64 lt) {
    TRY(print("'"));
    if (lt == 0) return print("_");
    // Keeps the subtraction below from wrapping. lt counts from the innermost binding, names count
    // from the outermost: with two bound, 1 prints "'b" and 2 prints "'a". From depth 26 on the
    // form is "'_26".
    PARSE(lt <= binder_depth_);
    u64 depth = binder_depth_ - lt;
    if (depth < 26) {
      char c = static_cast<char>('a' + depth);
      return print(Str(&c, 1));
    }
    TRY(print("_"));
    return print_number(depth, 10);
  }

  template <class F>
  core::fmt::Result in_binder(F&& body) {
    u64 n;
    PARSE(p_.opt_integer_62('G', n));
    // Each lifetime prints at least three bytes: more cannot fit the bound.
    PARSE(n <= MAX_OUTPUT);
    u32 saved = binder_depth_;
    if (n > 0) {
      TRY(print("for<"));
      for (u64 i = 0; i < n && live(); ++i) {
        if (i > 0) TRY(print(", "));
        // Raised before printing, so that index 1 names the lifetime just bound; two of them give
        // "for<'a, 'b> ".
        ++binder_depth_;
        TRY(print_lifetime(1));
      }
      TRY(print("> "));
    }
    core::fmt::Result r = body();
    // The lifetimes end with the body, and what follows must count without them.
    binder_depth_ = saved;
    return r;
  }

  core::fmt::Result print_fn_sig() {
    bool is_unsafe = p_.eat('U');
    Str abi;
    bool has_abi = false;
    if (p_.eat('K')) {
      has_abi = true;
      if (p_.eat('C')) {
        abi = "C";
      } else {
        Ident id;
        PARSE(p_.ident(id) && !id.ascii.is_empty() && id.punycode.is_empty());
        abi = id.ascii;
      }
    }
    if (is_unsafe) TRY(print("unsafe "));
    if (has_abi) {
      TRY(print("extern \""));
      // An identifier cannot hold "-", so "_" stands for it: "C_unwind" prints as "C-unwind".
      for (char c : abi) TRY(print(c == '_' ? Str("-") : Str(&c, 1)));
      TRY(print("\" "));
    }
    TRY(print("fn("));
    usize count = 0;
    while (live() && !p_.eat('E')) {
      if (count++ > 0) TRY(print(", "));
      TRY(print_type());
    }
    if (!ok_) return core::fmt::OK;
    TRY(print(")"));
    // A unit return type is consumed but not shown.
    if (p_.eat('u')) return core::fmt::OK;
    TRY(print(" -> "));
    return print_type();
  }

  core::fmt::Result print_generic_args() {
    usize count = 0;
    while (live() && !p_.eat('E')) {
      if (count++ > 0) TRY(print(", "));
      TRY(print_generic_arg());
    }
    return core::fmt::OK;
  }

  core::fmt::Result print_generic_arg() {
    if (p_.eat('L')) {
      u64 lt;
      PARSE(p_.integer_62(lt));
      return print_lifetime(lt);
    }
    if (p_.eat('K')) return print_const();
    return print_type();
  }

  // A path whose generic list is left open for the bindings of a trait
  // object; `open` tells whether a "<" was written.
  core::fmt::Result print_path_maybe_open_generics(bool& open) {
    open = false;
    Enter e(*this);
    if (e.skip) return e.result;
    if (p_.eat('B')) {
      Parser target{};
      PARSE(p_.backref(target));
      // Passes open along, so a generic list opened behind the reference is still closed by
      // print_dyn_trait.
      return nested(target).print_path_maybe_open_generics(open);
    }
    if (p_.eat('I')) {
      TRY(print_path(false));
      if (!ok_) return core::fmt::OK;
      TRY(print("<"));
      open = true;
      // Leaves out the ">", so that bindings join the same list, as in "Trait<u8, Name = u16>".
      return print_generic_args();
    }
    return print_path(false);
  }

  core::fmt::Result print_dyn_trait() {
    bool open;
    TRY(print_path_maybe_open_generics(open));
    while (live() && p_.eat('p')) {
      TRY(print(open ? Str(", ") : Str("<")));
      open = true;
      Ident name;
      PARSE(p_.ident(name));
      TRY(print_ident(name));
      TRY(print(" = "));
      TRY(print_type());
    }
    // Closes the list whether the arguments or the first binding opened it.
    if (open && ok_) return print(">");
    return core::fmt::OK;
  }

  Parser p_;
  // Cleared by invalid() and not set again, so one grammar error stops this printer for good.
  bool ok_ = true;
  core::fmt::Formatter& out_;
  Limited& lim_;
  // Number of lifetimes bound at this point, from which print_lifetime derives names.
  u32 binder_depth_;
};

}  // namespace

core::fmt::Result Ident::fmt_display(core::fmt::Formatter& f) const {
  if (punycode.is_empty()) return f.write_str(ascii);
  Char out[PUNYCODE_MAX];
  usize n;
  if (punycode_decode(*this, out, n)) {
    for (usize i = 0; i < n; ++i) TRY(f.write_char(out[i]));
    return core::fmt::OK;
  }
  // Undecodable names show their raw parts, with "-" in place of the "_" divider.
  TRY(f.write_str("punycode{"));
  if (!ascii.is_empty()) {
    TRY(f.write_str(ascii));
    TRY(f.write_str("-"));
  }
  TRY(f.write_str(punycode));
  return f.write_str("}");
}

Option<Parsed> demangle(Str s) {
  const char* p = s.data();
  usize n = s.len();
  usize skip;
  if (n > 2 && p[0] == '_' && p[1] == 'Y')
    skip = 2;
  else if (n > 1 && p[0] == 'Y')
    skip = 1;
  else if (n > 3 && p[0] == '_' && p[1] == '_' && p[2] == 'Y')
    skip = 3;
  else
    return None;
  Str inner(p + skip, n - skip);
  // The prefix tests leave at least one byte here. A path starts with an upper-case tag, so other
  // names starting with "Y" drop out early.
  if (!is_upper(inner.data()[0])) return None;
  for (char c : inner)
    if (static_cast<u8>(c) >= 0x80) return None;
  Parser parser{inner.data(), inner.len(), 0};
  if (!parser.skip_path()) return None;
  char c;
  // A second path may follow the first. It is validated and counted as part of the symbol, but
  // fmt_display prints only the first.
  if (parser.peek(c) && is_upper(c) && !parser.skip_path()) return None;
  return Some(Parsed{Demangle{Str(inner.data(), parser.pos)},
                     Str(inner.data() + parser.pos, inner.len() - parser.pos)});
}

core::fmt::Result Demangle::fmt_display(core::fmt::Formatter& f) const {
  Limited lim{&f};
  // Output goes through lim by way of this formatter, so characters and Debug text count towards
  // the bound too. The flags are copied because the printers read the alternate flag from it.
  core::fmt::Formatter out{core::fmt::DynWrite(lim)};
  out.set_flags(f.flags());
  Printer printer(Parser{inner.data(), inner.len(), 0}, out, lim, 0);
  return printer.print_path(true);
}

}  // namespace tarn::tarnc_demangle::v0
