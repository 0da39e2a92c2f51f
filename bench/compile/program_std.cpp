// program.cpp's twin on the C++ standard library and {fmt}: the same
// records, groups, sorts and report, written the way a C++ programmer
// would write them with std::vector, std::string, std::unordered_map and
// fmt::format. With FMT_RANGES the list of names prints through
// <fmt/ranges.h>, as {fmt}'s documentation suggests, which doubles the
// compile time; without it, through a loop of "{:?}".
#include <fmt/core.h>
#ifdef FMT_RANGES
#include <fmt/ranges.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

// The literal lives for the whole run, so the views that split() cuts from it stay valid. The text
// ends in a newline, which gives split() an empty fifteenth piece that parse_all() skips.
const std::string_view INPUT =
    "name,team,age,salary\n"
    "Ada,compilers,36,8100.50\n"
    "Brian,runtime,41,7900.00\n"
    "Chen,runtime,29,6400.25\n"
    "Dana,tools,33,7000.00\n"
    "Eli,compilers,45,9100.75\n"
    "Fay,docs,27,5200.00\n"
    "Gus,tools,38,7300.10\n"
    "Hana,runtime,31,6900.90\n"
    "Ivo,docs,52,6100.00\n"
    "Jun,compilers,24,5800.40\n"
    "broken line without fields\n"
    "Kim,tools,notanumber,1.0\n"
    "Lea,runtime,35,7450.00\n";

struct Employee {
  std::string name;
  std::string team;
  int age = 0;
  double salary = 0;
};

struct TeamStats {
  std::string team;
  std::size_t members = 0;
  double total = 0;
  double highest = 0;
  // Starts high so that the first member's age replaces it, just as oldest starts at 0 to be
  // raised.
  int youngest = 1000;
  int oldest = 0;

  double average() const { return members == 0 ? 0.0 : total / static_cast<double>(members); }
};

enum class ParseError { MissingField, BadAge, BadSalary };

std::string_view describe(ParseError e) {
  switch (e) {
    case ParseError::MissingField: return "missing field";
    case ParseError::BadAge: return "bad age";
    case ParseError::BadSalary: return "bad salary";
  }
  return "unknown";
}

}  // namespace

// A specialization of a fmt template cannot be declared inside the unnamed namespace, so that
// namespace is closed above and reopened below. It also has to appear before the first call that
// formats an Employee, which is in main().
template <>
struct fmt::formatter<Employee> {
  // Returning begin() consumes no format spec, so only a bare {} is accepted for an Employee; a
  // width such as {:>20} is rejected by fmt.
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const Employee& e, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{} ({}, {}) earns {:.2f}", e.name, e.team, e.age, e.salary);
  }
};

namespace {

// Returns one piece more than there are separators, keeping empty ones: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece. The pieces are views into text, which must outlive
// them. sep must not be empty, or start would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      // The rest after the last separator is a piece too, even when it is empty.
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

template <class T>
std::optional<T> parse(std::string_view s) {
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use and still reports success, so the end is
  // compared as well: "12abc" would otherwise parse as 12. Empty and out-of-range input fail
  // through ec.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::variant<Employee, ParseError> parse_employee(std::string_view line) {
  std::vector<std::string_view> f = split(line, ",");
  // Guards the reads of f[2] and f[3], and turns away rows with too many fields as well as too
  // few.
  if (f.size() != 4) return ParseError::MissingField;
  auto age = parse<int>(f[2]);
  if (!age) return ParseError::BadAge;
  auto salary = parse<double>(f[3]);
  if (!salary) return ParseError::BadSalary;
  Employee e;
  // Copies the text out of the view, so an Employee does not depend on the input staying alive.
  e.name = std::string(f[0]);
  e.team = std::string(f[1]);
  e.age = *age;
  e.salary = *salary;
  return e;
}

struct Parsed {
  std::vector<Employee> employees;
  std::vector<std::string> errors;
};

Parsed parse_all(std::string_view text) {
  Parsed out;
  std::size_t number = 0;
  for (std::string_view line : split(text, "\n")) {
    ++number;
    if (number == 1 || line.empty()) continue;
    auto r = parse_employee(line);
    // get_if gives null when r holds the ParseError, which makes the std::get in the other branch
    // certain to succeed. r is not const, so the Employee can be moved out of it.
    if (auto* e = std::get_if<Employee>(&r)) {
      out.employees.push_back(std::move(*e));
    } else {
      out.errors.push_back(
          fmt::format("line {}: {} in {:?}", number, describe(std::get<ParseError>(r)), line));
    }
  }
  return out;
}

std::vector<TeamStats> by_team(const std::vector<Employee>& employees) {
  std::unordered_map<std::string, TeamStats> teams;
  for (const Employee& e : employees) {
    // operator[] inserts a default TeamStats the first time a team is seen, so members is zero
    // exactly then and the next line stores the name once.
    TeamStats& s = teams[e.team];
    if (s.members == 0) s.team = e.team;
    s.members += 1;
    s.total += e.salary;
    if (e.salary > s.highest) s.highest = e.salary;
    if (e.age < s.youngest) s.youngest = e.age;
    if (e.age > s.oldest) s.oldest = e.age;
  }
  std::vector<TeamStats> out;
  // Only the records are moved out and the keys stay behind, which is why each record carries its
  // own team name.
  for (auto& [name, stats] : teams) out.push_back(std::move(stats));
  // The map yields teams in no specified order, so this sort fixes the order of the report. Teams
  // with equal totals keep the order the map gave them.
  std::stable_sort(out.begin(), out.end(),
                   [](const TeamStats& a, const TeamStats& b) { return a.total > b.total; });
  return out;
}

std::string bar(double value, double scale) {
  std::string out;
  // Truncates, so the docs total of 11300 at a scale of 1000 draws 11 marks. A negative quotient
  // draws none.
  int n = static_cast<int>(value / scale);
  for (int i = 0; i < n; ++i) out.push_back('#');
  return out;
}

std::string report(const std::vector<TeamStats>& teams) {
  std::string out = fmt::format("{:<10} {:>7} {:>10} {:>10} {:>9}\n", "team", "members", "total",
                                "average", "ages");
  for (const TeamStats& t : teams) {
    // The f matters: in {fmt} a bare .2 on a double means two significant digits, not two
    // decimals.
    out += fmt::format("{:<10} {:>7} {:>10.2f} {:>10.2f} {:>4}-{:<4}\n", t.team, t.members, t.total,
                       t.average(), t.youngest, t.oldest);
  }
  for (const TeamStats& t : teams) out += fmt::format("{:<10} {}\n", t.team, bar(t.total, 1000.0));
  return out;
}

std::unordered_map<std::string, std::size_t> initials(const std::vector<Employee>& employees) {
  std::unordered_map<std::string, std::size_t> counts;
  for (const Employee& e : employees) {
    // Takes one byte, not one character, so a name starting with a multi-byte UTF-8 letter is
    // grouped by its first byte. An empty name yields an empty key.
    std::string first = e.name.substr(0, 1);
    counts[std::move(first)] += 1;
  }
  return counts;
}

// The result points into employees, so the vector must outlive it and must not grow meanwhile. It
// is null when there are no employees, and the first of equal salaries wins.
const Employee* best_paid(const std::vector<Employee>& employees) {
  const Employee* best = nullptr;
  for (const Employee& e : employees)
    if (best == nullptr || e.salary > best->salary) best = &e;
  return best;
}

std::vector<std::string> names_over(const std::vector<Employee>& employees, int age) {
  std::vector<std::string> out;
  for (const Employee& e : employees)
    if (e.age > age) out.push_back(e.name);
  std::stable_sort(out.begin(), out.end());
  return out;
}

// Sorts a copy of the salaries, leaving the employees in input order. The eleven valid rows give
// mid = 5 and the sixth value, 7000.00; an even count averages the two middle values.
double median_salary(const std::vector<Employee>& employees) {
  std::vector<double> s;
  for (const Employee& e : employees) s.push_back(e.salary);
  std::stable_sort(s.begin(), s.end());
  if (s.empty()) return 0;
  std::size_t mid = s.size() / 2;
  return s.size() % 2 == 1 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

}  // namespace

int main() {
  Parsed parsed = parse_all(INPUT);
  fmt::print("{} employees, {} lines rejected\n", parsed.employees.size(), parsed.errors.size());
  for (const std::string& e : parsed.errors) fmt::print("  {}\n", e);

  std::vector<TeamStats> teams = by_team(parsed.employees);
  fmt::print("{}", report(teams));

  if (const Employee* best = best_paid(parsed.employees)) fmt::print("best paid: {}\n", *best);
#ifdef FMT_RANGES
  fmt::print("over 35: {}\n", names_over(parsed.employees, 35));
#else
  std::string over = "[";
  for (const std::string& n : names_over(parsed.employees, 35)) {
    // The string starts as "[", so a size above 1 means a name is already there and needs a comma
    // before the next. The closing bracket is added by the print below.
    if (over.size() > 1) over += ", ";
    over += fmt::format("{:?}", n);
  }
  fmt::print("over 35: {}]\n", over);
#endif
  // The cast drops any fraction of a cent; a median of 7000.00 becomes 700000, printed as 0xaae60.
  fmt::print("median salary: {:.2f}, as hex cents: {:#x}\n", median_salary(parsed.employees),
             static_cast<std::uint64_t>(median_salary(parsed.employees) * 100));

  auto counts = initials(parsed.employees);
  std::size_t distinct = counts.size();
  std::size_t most = 0;
  for (auto& [letter, n] : counts)
    if (n > most) most = n;
  fmt::print("{} distinct initials, the most common shared by {}\n", distinct, most);

  std::string summary;
  for (const TeamStats& t : teams) {
    if (!summary.empty()) summary += ", ";
    summary += fmt::format("{}={}", t.team, t.members);
  }
  fmt::print("teams: {}\n", summary);
  // The exit status doubles as a check on the parsing: any count of rejected rows other than two
  // returns 1.
  return parsed.errors.size() == 2 ? 0 : 1;
}
