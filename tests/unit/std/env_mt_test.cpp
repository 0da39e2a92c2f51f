// Concurrent writers and readers of the environment, all through the
// environment lock (ThreadSanitizer sees any access outside it).
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace env = tarn::std::env;

TEST(EnvMt, SetVarAndVarOsFromEightThreads) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t) {
    ts.emplace_back([t] {
      std::string key = "TARN_MT_" + std::to_string(t % 4);
      Str k(key.data(), key.size());
      for (int i = 0; i < 300; ++i) {
        std::string val = std::to_string(t) + ":" + std::to_string(i);
        env::set_var(k, Str(val.data(), val.size()));
        auto v = env::var_os(k);
        // Another thread may have replaced the value, never torn it.
        ASSERT_TRUE(v.is_some());
        std::string got(reinterpret_cast<const char*>(v->as_bytes().ptr), v->len());
        ASSERT_NE(got.find(':'), std::string::npos);
        if (i % 50 == 0) {
          EXPECT_GE(env::vars_os().len(), 1u);
        }
      }
    });
  }
  for (auto& t : ts) t.join();
  for (int t = 0; t < 4; ++t) env::remove_var(Str(("TARN_MT_" + std::to_string(t)).c_str(), 9));
  EXPECT_TRUE(env::var_os("TARN_MT_0").is_none());
}
