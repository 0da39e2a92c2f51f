// The levels stay layered (each usable without the ones above it), and each
// level's umbrella header includes every header of the level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path ROOT = TARN_SOURCE_ROOT;

// The library's own includes ("tarn/core/...") of one file.
std::vector<std::string> includes_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  std::regex inc(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, inc)) out.push_back(m[1]);
  }
  return out;
}

std::vector<fs::path> sources_under(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string ext = e.path().extension().string();
    if (ext == ".hpp" || ext == ".cpp" || ext == ".inc") out.push_back(e.path());
  }
  return out;
}

TEST(Layers, NoLevelIncludesALevelAboveIt) {
  struct Case {
    const char* level;
    std::vector<std::string> forbidden;
  } cases[] = {
      {"core", {"tarn/alloc/", "tarn/std/", "tarn/panic_unwind/"}},
      {"alloc", {"tarn/std/", "tarn/panic_unwind/"}},
      {"panic_unwind", {"tarn/std/"}},
  };
  for (const Case& c : cases) {
    fs::path dir = ROOT / "library" / c.level;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const fs::path& f : sources_under(dir))
      for (const std::string& inc : includes_of(f))
        for (const std::string& bad : c.forbidden)
          EXPECT_NE(inc.rfind(bad, 0), 0u) << fs::relative(f, ROOT) << " includes " << inc;
  }
}

// Except the processor-specific kernels (arch/, simd/), which only their
// dispatchers may call.
TEST(Layers, CoreUmbrellaIncludesEveryCoreHeader) {
  std::vector<std::string> listed = includes_of(ROOT / "include/tarn/core.hpp");
  std::set<std::string> have(listed.begin(), listed.end());
  for (const fs::path& f : sources_under(ROOT / "library/core/src")) {
    if (f.extension() != ".hpp") continue;
    std::string rel = "tarn/core/" + fs::relative(f, ROOT / "library/core/src").string();
    if (rel.find("/arch/") != std::string::npos || rel.find("/simd/") != std::string::npos) continue;
    EXPECT_TRUE(have.count(rel)) << rel << " is not in tarn/core.hpp";
  }
}

}  // namespace
