// A program of the size and kind a newcomer writes first: records parsed
// from text into a Vec, grouped in a HashMap, sorted, and reported with
// format. program_std.cpp is the same program on the C++ standard library
// and {fmt}. Built with the per-module headers, or with <tarn/std.hpp> alone
// when TARN_ONE_UMBRELLA is defined.
#ifdef TARN_ONE_UMBRELLA
#include <tarn/main.hpp>
#include <tarn/std.hpp>
#else
#include <tarn/collections.hpp>
#include <tarn/fmt.hpp>
#include <tarn/main.hpp>
#include <tarn/str.hpp>
#endif

namespace {

const tarn::Str INPUT =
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
  tarn::String name;
  tarn::String team;
  int age = 0;
  double salary = 0;

  // Makes a plain {} work for an Employee, which run() relies on to print the best paid. The
  // result of the inner write is returned, so a failed write reaches whoever asked for the
  // formatting.
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const {
    return tarn::write(f, "{} ({}, {}) earns {:.2}", name, team, age, salary);
  }
};

// Running figures for one team, filled in by by_team(). The extremes start at values the first
// member normally replaces: 1000 for youngest, 0 for oldest and highest. An age of 1000 or more
// never lowers youngest, and a salary of zero or less never raises highest.
struct TeamStats {
  tarn::String team;
  tarn::usize members = 0;
  double total = 0;
  double highest = 0;
  int youngest = 1000;
  int oldest = 0;

  // The test keeps a record with no members from dividing by zero.
  double average() const { return members == 0 ? 0.0 : total / static_cast<double>(members); }
};

enum class ParseError { MissingField, BadAge, BadSalary };

tarn::Str describe(ParseError e) {
  switch (e) {
    case ParseError::MissingField: return "missing field";
    case ParseError::BadAge: return "bad age";
    case ParseError::BadSalary: return "bad salary";
  }
  // Reached only when e holds a value outside the three enumerators. With no default label,
  // compilers can still warn when a new enumerator lacks a case.
  return "unknown";
}

tarn::Vec<tarn::Str> fields(tarn::Str line) {
  tarn::Vec<tarn::Str> out;
  auto parts = tarn::str::split(line, ",");
  while (auto p = parts.next()) out.push(*p);
  return out;
}

tarn::Result<Employee, ParseError> parse_employee(tarn::Str line) {
  tarn::Vec<tarn::Str> f = fields(line);
  // The count must be checked before f[2] and f[3] are read. A row with five fields ends here too,
  // and is also reported as MissingField.
  if (f.len() != 4) return tarn::Err(ParseError::MissingField);
  auto age = tarn::str::parse<int>(f[2]);
  if (age.is_err()) return tarn::Err(ParseError::BadAge);
  auto salary = tarn::str::parse<double>(f[3]);
  if (salary.is_err()) return tarn::Err(ParseError::BadSalary);
  Employee e;
  e.name = tarn::String::from(f[0]);
  e.team = tarn::String::from(f[1]);
  e.age = age.value();
  e.salary = salary.value();
  return tarn::Ok(static_cast<Employee&&>(e));
}

struct Parsed {
  tarn::Vec<Employee> employees;
  tarn::Vec<tarn::String> errors;
};

Parsed parse_all(tarn::Str text) {
  Parsed out;
  auto lines = tarn::str::split(text, "\n");
  tarn::usize number = 0;
  while (auto line = lines.next()) {
    ++number;
    if (number == 1 || line->len() == 0) continue;
    auto r = parse_employee(*line);
    if (r.is_ok()) {
      out.employees.push(static_cast<Employee&&>(r.value()));
    } else {
      out.errors.push(tarn::format("line {}: {} in {:?}", number, describe(r.error()), *line));
    }
  }
  return out;
}

tarn::Vec<TeamStats> by_team(const tarn::Vec<Employee>& employees) {
  tarn::HashMap<tarn::String, TeamStats> teams;
  for (const Employee& e : employees) {
    // The entry is updated in place through this reference. The key is a clone because the
    // employees are const and keep their own team names.
    TeamStats& s = teams.entry(e.team.clone()).or_insert(TeamStats{});
    // members is zero only just after the insertion, so the name is stored once per team.
    if (s.members == 0) s.team = e.team.clone();
    s.members += 1;
    s.total += e.salary;
    if (e.salary > s.highest) s.highest = e.salary;
    if (e.age < s.youngest) s.youngest = e.age;
    if (e.age > s.oldest) s.oldest = e.age;
  }
  tarn::Vec<TeamStats> out;
  // The cast does what std::move does: the map is given up so that its records can be moved out,
  // and teams must not be used after this.
  auto all = static_cast<decltype(teams)&&>(teams).into_iter();
  while (auto item = all.next()) out.push(static_cast<TeamStats&&>(item->second));
  // b stands before a to sort by falling total, so runtime with 28651.15 comes ahead of compilers
  // with 23001.65.
  out.sort_by([](const TeamStats& a, const TeamStats& b) { return b.total <=> a.total; });
  return out;
}

tarn::String bar(double value, double scale) {
  tarn::String out;
  // The cast drops the fraction: 28651.15 at a scale of 1000 gives 28 marks. A negative value
  // gives a negative n, and the loop then adds nothing.
  int n = static_cast<int>(value / scale);
  for (int i = 0; i < n; ++i) out.push('#');
  return out;
}

tarn::String report(const tarn::Vec<TeamStats>& teams) {
  tarn::String out = tarn::format("{:<10} {:>7} {:>10} {:>10} {:>9}\n", "team", "members", "total",
                                  "average", "ages");
  for (const TeamStats& t : teams) {
    // The two ages take 4 + 1 + 4 characters, which matches the width of 9 in the heading, so
    // these widths have to change together.
    out += tarn::format("{:<10} {:>7} {:>10.2} {:>10.2} {:>4}-{:<4}\n", t.team, t.members, t.total,
                        t.average(), t.youngest, t.oldest);
  }
  for (const TeamStats& t : teams) out += tarn::format("{:<10} {}\n", t.team, bar(t.total, 1000.0));
  return out;
}

tarn::HashMap<tarn::String, tarn::usize> initials(const tarn::Vec<Employee>& employees) {
  tarn::HashMap<tarn::String, tarn::usize> counts;
  for (const Employee& e : employees) {
    tarn::String first = tarn::String::from(tarn::str::slice_to(e.name.as_str(), 1));
    counts.entry(static_cast<tarn::String&&>(first)).or_insert(0) += 1;
  }
  return counts;
}

// Returns null for an empty list, so the caller has to test the result. Otherwise it points into
// employees and is good only while that Vec lives unchanged. The strict comparison keeps the
// earlier of two equal salaries.
const Employee* best_paid(const tarn::Vec<Employee>& employees) {
  const Employee* best = nullptr;
  for (const Employee& e : employees)
    if (best == nullptr || e.salary > best->salary) best = &e;
  return best;
}

tarn::Vec<tarn::String> names_over(const tarn::Vec<Employee>& employees, int age) {
  tarn::Vec<tarn::String> out;
  for (const Employee& e : employees)
    if (e.age > age) out.push(e.name.clone());
  out.sort();
  return out;
}

double median_salary(const tarn::Vec<Employee>& employees) {
  tarn::Vec<double> s;
  for (const Employee& e : employees) s.push(e.salary);
  s.sort_by([](double a, double b) { return a <=> b; });
  // Has to come before the indexing, since an empty list would take the even branch and compute
  // mid - 1 from zero.
  if (s.is_empty()) return 0;
  tarn::usize mid = s.len() / 2;
  return s.len() % 2 == 1 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

}  // namespace

static int run() {
  Parsed parsed = parse_all(INPUT);
  tarn::println("{} employees, {} lines rejected", parsed.employees.len(), parsed.errors.len());
  for (const tarn::String& e : parsed.errors) tarn::println("  {}", e);

  tarn::Vec<TeamStats> teams = by_team(parsed.employees);
  tarn::print("{}", report(teams));

  if (const Employee* best = best_paid(parsed.employees)) tarn::println("best paid: {}", *best);
  tarn::println("over 35: {:?}", names_over(parsed.employees, 35));
  tarn::println("median salary: {:.2}, as hex cents: {:#x}", median_salary(parsed.employees),
                static_cast<tarn::u64>(median_salary(parsed.employees) * 100));

  auto counts = initials(parsed.employees);
  tarn::usize distinct = counts.len();
  tarn::usize most = 0;
  for (auto&& [letter, n] : counts)
    if (n > most) most = n;
  tarn::println("{} distinct initials, the most common shared by {}", distinct, most);

  tarn::String summary;
  for (const TeamStats& t : teams) {
    if (!summary.is_empty()) summary += ", ";
    summary += tarn::format("{}={}", t.team, t.members);
  }
  tarn::println("teams: {}", summary);
  return parsed.errors.len() == 2 ? 0 : 1;
}

TARN_MAIN(run)
