// The parental gate over a test screen, answered the way a grown-up (or a child) would through the
// driver: a right answer lets through once, anything else does not, three wrong answers close it
// and rest its keys, and nothing reaches the screen below while it shows.
#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "game/app/GameScreen.h"
#include "game/grownups/Parental_Gate.h"
#include "tests/game/GameRun.h"

class GateTestScreen : public GameScreen {
  GAME_SCREEN_CLASS(GateTestScreen)
  bool init() override {
    if (!Layer::init()) return false;
    readWindowMetrics();
    listenForTouchesAndKeys();
    return true;
  }
  int touches = 0, keys = 0;

 protected:
  bool onTouchDown(eng::Touch*) override {
    ++touches;
    return true;
  }
  void onKeyRelease() override { ++keys; }
};

namespace {

class Gate : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    startOnGateScreen();
    ASSERT_NE(screen, nullptr);
  }
  // The game started (seed 1), then the test's own screen in place of the title.
  void startOnGateScreen() {
    start();
    run("frames 1");
    eng::Director::shared().replaceScene(GateTestScreen::createScene());
    run("frames 1");
    screen = dynamic_cast<GateTestScreen*>(
        eng::Director::shared().getRunningScene()->getChildren().front());
  }
  void open() {
    Parental_Gate::openOver(screen, [this] { ++passed; });
  }
  eng::Node* gate() const { return screen->getChildByName("Parental_Gate"); }
  bool shown() const { return gate() != nullptr; }
  int answer() const {
    const json q = dump()["state"]["gate"];
    return q["a"].get<int>() * q["b"].get<int>();
  }
  void type(int number) {
    for (char digit : std::to_string(number))
      tapNode("Parental_Gate/digits[" + std::string(1, digit) + "]");
  }
  // A wrong answer of the right length.
  void typeWrong() { type(answer() == 81 ? 80 : answer() + 1); }
  void answerWrongUntilClosed() {
    for (int i = 0; i < Parental_Gate::kWrongAnswersToClose && shown(); ++i) {
      wait(0.5);
      typeWrong();
    }
    ASSERT_FALSE(shown());
  }
  bool keysResting() const { return node("Parental_Gate/digits[1]")["opacity"].get<int>() < 255; }
  // The game ended and launched again on the same writable folder, as a child restarting it.
  void restart() {
    driver.reset();
    startOnGateScreen();
  }
  std::string keptSettings() const {
    std::ifstream in(folder / SoundSettings::kFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  GateTestScreen* screen = nullptr;
  int passed = 0;
};

TEST_F(Gate, ARightAnswerLetsThroughOnceAndPutsThePauseBack) {
  open();
  ASSERT_TRUE(shown());
  EXPECT_TRUE(dump()["paused"]);
  const json q = dump()["state"]["gate"];
  EXPECT_GE(q["a"].get<int>(), 2);
  EXPECT_LE(q["a"].get<int>(), 9);
  EXPECT_GE(q["b"].get<int>(), 2);
  EXPECT_LE(q["b"].get<int>(), 9);
  type(answer());  // within the first half second: not an answer
  EXPECT_TRUE(shown());
  EXPECT_EQ(passed, 0);
  wait(0.5);
  type(answer());
  EXPECT_EQ(passed, 1);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(dump()["paused"]);
  EXPECT_FALSE(dump()["state"].contains("gate"));
  EXPECT_EQ(screen->touches, 0);  // nothing reached the screen below

  // Over a screen already paused (the leave popup's), it stays paused after the gate.
  eng::Director::shared().pause();
  open();
  wait(0.5);
  type(answer());
  EXPECT_EQ(passed, 2);
  EXPECT_TRUE(dump()["paused"]);
}

// What does not let through: each from a fresh gate.
TEST_F(Gate, NothingButTheRightAnswerLetsThrough) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    bool stillShown;
  };
  const Case cases[] = {
      {"a wrong answer brings a new question", {"wrong"}, true},
      {"a tap beside the keys is a wrong answer", {"beside"}, true},
      {"the close button", {"close"}, false},
      {"the back key, which the screen below does not hear", {"back"}, false},
      {"three wrong answers", {"wrong", "wrong", "beside"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parental_Gate::reset();
    passed = 0;
    open();
    wait(0.5);
    for (const std::string& step : c.steps) {
      if (step == "wrong") typeWrong();
      if (step == "beside") tap(512, 160);  // the panel, below the keys
      if (step == "close") tapNode("Parental_Gate/closeButton");
      if (step == "back") run("back");
      wait(0.5);  // the new question's half second
    }
    EXPECT_EQ(shown(), c.stillShown);
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(screen->touches, 0);
    EXPECT_EQ(screen->keys, 0);
    if (shown()) tapNode("Parental_Gate/closeButton");
  }
}

// Three wrong answers rest the keys for half a minute (on the frame clock, which runs while the
// engine is paused); the gate opens meanwhile, but no answer counts until the rest is over.
TEST_F(Gate, ThreeWrongAnswersRestTheKeys) {
  open();
  for (int i = 0; i < Parental_Gate::kWrongAnswersToClose; ++i) {
    wait(0.5);
    typeWrong();
  }
  EXPECT_FALSE(shown());
  open();
  wait(0.5);
  EXPECT_LT(node("Parental_Gate/digits[1]")["opacity"].get<int>(), 255);
  type(answer());
  EXPECT_EQ(passed, 0);
  EXPECT_TRUE(shown());
  wait(30);
  tap(512, 700);  // the backdrop: the keys wake up; the tap itself is a wrong answer
  EXPECT_EQ(node("Parental_Gate/digits[1]")["opacity"], 255);
  wait(0.5);
  type(answer());
  EXPECT_EQ(passed, 1);
}

// The same seed asks the same questions.
TEST_F(Gate, TheSeedFixesTheQuestions) {
  auto firstQuestions = [&] {
    freshGame();
    startOnGateScreen();
    std::vector<int> asked;
    open();
    for (int i = 0; i < 2; ++i) {
      const json q = dump()["state"]["gate"];
      asked.push_back(q["a"]);
      asked.push_back(q["b"]);
      wait(0.5);
      typeWrong();
    }
    return asked;
  };
  EXPECT_EQ(firstQuestions(), firstQuestions());
}

// A child tapping at random: taps on the gate's pictures as often as anywhere, drags, the back
// key, pauses; the gate reopened whenever it closes. In all those taps it never lets through.
TEST_F(Gate, RandomTappingNeverGetsThrough) {
  std::mt19937_64 rng(20261224);
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() >> 40) / static_cast<float>(1 << 24);
  };
  long long events = 0, openings = 0;
#ifdef TS_SANITIZED
  const long long kEvents = 10000;
#else
  const long long kEvents = 40000;
#endif
  while (events < kEvents) {
    if (!shown()) {
      open();
      ++openings;
    }
    // Half the taps on something the gate shows, as a child's do.
    std::vector<std::pair<float, float>> targets;
    for (const eng::Node* n : gate()->getChildren()) {
      if (!n->isVisible()) continue;
      const eng::Rect b = n->getWorldBoundingBox();
      targets.emplace_back((b.minX() + b.maxX()) / 2, (b.minY() + b.maxY()) / 2);
    }
    for (int burst = 0; burst < 20 && shown(); ++burst) {
      float x = uniform(0, 1024), y = uniform(0, 768);
      if (!targets.empty() && rng() % 2) std::tie(x, y) = targets[rng() % targets.size()];
      const float r = uniform(0, 1);
      if (r < 0.6f) {
        tap(x, y);
        run("frames " + std::to_string(1 + rng() % 3));
      } else if (r < 0.8f) {
        run("down " + std::to_string(x) + " " + std::to_string(y));
        run("move " + std::to_string(x + uniform(-40, 40)) + " " +
            std::to_string(y + uniform(-40, 40)));
        run("up " + std::to_string(x) + " " + std::to_string(y));
      } else if (r < 0.83f) {
        run("back");
      } else {
        run("frames " + std::to_string(1 + rng() % 30));
      }
      events += 3;
    }
  }
  std::printf("gate: %lld events, %lld gates opened, %d passed\n", events, openings, passed);
  EXPECT_EQ(passed, 0);
  EXPECT_GT(openings, 10);
}

}  // namespace

namespace {

// A child mashing the keys: over many openings, two random keys for each question once it can be
// answered. No question has a one-digit answer (one key in ten), so one answer in a hundred gets
// through, where one in 54 did with them; the measured share is held to that with an allowance
// of three standard errors of the sample (0.16 % for 4000 answers). The rests are forgotten
// between openings here: they hold answers back, and this counts what an answer lets through.
TEST_F(Gate, RandomKeysPassOneAnswerInAHundred) {
  std::mt19937_64 rng(20270102);
#ifdef TS_SANITIZED
  const int kAnswers = 1500;
#else
  const int kAnswers = 4000;
#endif
  int answers = 0, openings = 0;
  std::set<int> asked;
  std::vector<std::pair<float, float>> keys;
  while (answers < kAnswers) {
    if (!shown()) {
      Parental_Gate::reset();
      open();
      ++openings;
      if (keys.empty())
        for (int d = 0; d <= 9; ++d)
          keys.push_back(centre("Parental_Gate/digits[" + std::to_string(d) + "]"));
    }
    wait(0.5);
    int a = 0, b = 0;
    for (const auto& [key, value] : dynamic_cast<Parental_Gate*>(gate())->debugState())
      (key == "gate.a" ? a : b) = value;
    asked.insert(a * b);
    for (int press = 0; press < 2; ++press) {
      const auto [x, y] = keys[rng() % 10];
      tap(x, y);
    }
    ++answers;
  }
  const double rate = static_cast<double>(passed) / answers;
  std::printf("gate: %d openings, %d answers, %d passed (%.2f %%)\n", openings, answers, passed,
              100 * rate);
  EXPECT_GE(*asked.begin(), 10) << "a question with a one-digit answer";
  EXPECT_EQ(asked.size(), 27u) << "every two-digit product of 2..9 is asked";
  const double allowance = 3 * std::sqrt(0.01 * 0.99 / answers);
  EXPECT_LE(rate, 0.01 + allowance);
  EXPECT_GT(openings, kAnswers / Parental_Gate::kWrongAnswersToClose / 2);
}

// The rest is kept in the settings file with the time it ends: a restart finds the keys still
// resting until that time, and the next rest is as long as it would have been without the
// restart. A right answer forgets it, in the file too.
TEST_F(Gate, TheRestOutlastsARestart) {
  auto restLeft = [] {
    return static_cast<double>(Parental_Gate::keptRest().endsAt) -
           eng::HostServices::current().wallClockSeconds();
  };
  open();
  answerWrongUntilClosed();
  EXPECT_NE(keptSettings().find("gateRestEnds="), std::string::npos) << keptSettings();
  EXPECT_NE(keptSettings().find("gateRests=1"), std::string::npos) << keptSettings();
  EXPECT_NEAR(restLeft(), 30, 1.5);

  restart();
  open();
  wait(0.5);
  EXPECT_TRUE(keysResting());
  type(answer());
  EXPECT_EQ(passed, 0);
  wait(restLeft() - 1);
  tap(512, 700);  // the backdrop: a wrong answer, while the keys rest
  EXPECT_TRUE(keysResting());
  wait(2);
  tap(512, 700);  // the keys wake up; the tap is a wrong answer
  EXPECT_FALSE(keysResting());
  wait(0.5);
  tapNode("Parental_Gate/closeButton");
  ASSERT_FALSE(shown());

  // The second rest, begun before another restart, is four times the first.
  open();
  answerWrongUntilClosed();
  EXPECT_NE(keptSettings().find("gateRests=2"), std::string::npos) << keptSettings();
  EXPECT_NEAR(restLeft(), 120, 1.5);
  restart();
  open();
  wait(restLeft() - 1);
  tap(512, 700);
  EXPECT_TRUE(keysResting());
  wait(2);
  tap(512, 700);
  EXPECT_FALSE(keysResting());
  wait(0.5);
  type(answer());
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(keptSettings().find("gateRest"), std::string::npos) << keptSettings();
  restart();
  open();
  EXPECT_FALSE(keysResting());
}

// A kept rest that cannot be read is no rest; one ending further ahead than the longest rest can
// (the clock was put back) ends half an hour from now.
TEST_F(Gate, AKeptRestIsTakenOnlyAsFarAsItCanBeTrue) {
  const long long now =
      static_cast<long long>(std::ceil(eng::HostServices::current().wallClockSeconds()));
  struct Case {
    std::string kept;
    bool resting;
  };
  const Case cases[] = {
      {"gateRestEnds=" + std::to_string(now + 600) + "\ngateRests=2\n", true},
      {"gateRestEnds=" + std::to_string(now - 5) + "\ngateRests=2\n", false},
      {"gateRestEnds=soon\ngateRests=2\n", false},
      {"gateRestEnds=-" + std::to_string(now + 600) + "\n", false},
      {"gateRestEnds=" + std::to_string(now + 600) + "0000000000000000\n", false},
      {"gateRestEnds=" + std::to_string(now + 600) + "\ngateRestEnds=1\n", false},
      {"gateRests=99999\ngateRestEnds=" + std::to_string(now + 600) + "\n", false},
      {"gateRestEnds=" + std::to_string(now + 10 * 365 * 86400) + "\ngateRests=9\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    driver.reset();
    std::ofstream(folder / SoundSettings::kFileName, std::ios::binary) << "music=on\n" << c.kept;
    startOnGateScreen();
    open();
    EXPECT_EQ(keysResting(), c.resting);
    EXPECT_LE(Parental_Gate::keptRest().endsAt, now + 1800 + 60);
    tapNode("Parental_Gate/closeButton");
  }
}

}  // namespace
