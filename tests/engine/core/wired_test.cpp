// Parts the scene hands in: connected ones pass through; one never connected is a wiring fault,
// said once (and a stop in a debug build); one handed in and since destroyed reads as null
// without a word.
#include "engine/services/wired.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"

namespace q {
namespace {

struct WiredTest : ::testing::Test {
  WiredTest() {
    Log::SetQuiet(true);
    sink = Log::AddSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
    });
  }
  ~WiredTest() override {
    Log::RemoveSink(sink);
    Log::SetQuiet(false);
  }
  std::vector<std::string> errors;
  int sink = 0;
};

TEST_F(WiredTest, AConnectedFunctionAndAHandedInComponentPassThrough) {
  Wired<int(int)> twice{"Test: twice"};
  twice = [](int n) { return 2 * n; };
  EXPECT_TRUE(twice.connected());
  EXPECT_EQ(twice(21), 42);

  Engine engine({.fixedStep = 1.0 / 60});
  GameObject& obj = engine.CreateObject("Thing");
  Part<GameObject> part{"Test: the thing"};
  part = &obj;
  EXPECT_EQ(part.get(), &obj);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WiredTest, OneNeverConnectedIsAFaultSaidOnce) {
  Wired<int()> answer{"Test: the answer"};
  EXPECT_DEBUG_DEATH(answer(), "");
#ifdef NDEBUG
  EXPECT_EQ(answer(), 0);  // the empty result, and no second line
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "wiring fault: Test: the answer is not connected");
#endif
}

struct Marker : Component {
  Q_CLONEABLE(Marker)
};

TEST_F(WiredTest, AComponentGoneSinceItWasHandedInReadsAsNullQuietly) {
  Engine engine({.fixedStep = 1.0 / 60});
  GameObject& obj = engine.CreateObject("Thing");
  Part<Marker> part{"Test: the marker"};
  part = &obj.AddComponent<Marker>();
  engine.Destroy(obj);
  engine.RunFrame();
  EXPECT_EQ(part.get(), nullptr);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace q
