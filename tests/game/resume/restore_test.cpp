// Killed and started again: the program is killed (SIGKILL) at each step a child completes, in
// one design per body area and in the dress-up, then started again on the same writable folder;
// continueButton must bring back what an uninterrupted game shows at that step. The game is first
// played here, uninterrupted, recording its commands; each kill plays the same commands in a
// program of its own (the virtual clock makes it the same game), kills it, and the game started
// again here is compared with the uninterrupted one: the dump, and a screenshot pixel for pixel
// outside the nodes that animate (pulses, particles).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "engine/image/Image.h"
#include "engine/scene/ParticleSystem.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace fs = std::filesystem;

namespace {

// Long enough for the moves a step starts to end: most take at most 1.2 s; the sheets arrive
// 4.8 s after the last stroke.
constexpr double kSettle = 1.5;
constexpr double kSettleAfterTheOutline = 5.0;

// The commands played in a program of their own, which is then killed: the way a phone ends an
// app, with no chance to write anything more.
void playThenKill(const std::vector<std::string>& commands, size_t count,
                  const fs::path& writable) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    // It only has to write the snapshot: no GL, which is most of a start.
    setenv("TATTOO_STUDIO_NO_GL", "1", 1);
    execl(TS_PROGRAM, TS_PROGRAM, "--headless", "--writable", writable.c_str(), "--seed", "1",
          "--script", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  FILE* to = fdopen(in[1], "w");
  FILE* from = fdopen(out[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  // One frame past the step: the snapshot is handed to the writer in the step's frame or touch,
  // and reaches the disk a moment later.
  std::vector<std::string> played(commands.begin(), commands.begin() + static_cast<long>(count));
  played.push_back("frames 1");
  for (const std::string& c : played) {
    fprintf(to, "%s\n", c.c_str());
    fflush(to);
    ASSERT_GT(getline(&line, &capacity, from), 0) << "the program ended at: " << c;
    ASSERT_NE(std::string(line).rfind("error", 0), 0u) << c << ": " << line;
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  free(line);
  fclose(to);
  fclose(from);
}

eng::Image readPng(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
  auto image = eng::decodePng(bytes);
  return image ? *image : eng::Image{};
}

}  // namespace

class Restore : public TattooPlayer {
 protected:
  // A failed comparison leaves its screenshots behind, to be looked at.
  void TearDown() override {
    if (!HasFailure()) return GameRun::TearDown();
    driver.reset();
    std::cerr << "screenshots kept in " << folder << "\n";
  }

  struct Step {
    std::string name;
    size_t commands;  // the commands that reach it
    json dump;        // the uninterrupted game kSettle later
    fs::path shot;
    std::vector<eng::Rect> animated;
    std::set<std::string> animatedPaths;
    json resume;  // what the dump's "resume" says of the snapshot a new start finds
    double settle = kSettle;
  };

  // The game has just completed a step: mark it. Its reference is the next screen recorded.
  void mark(const std::string& name) {
    steps.push_back({name, commands.size(), {}, {}, {}, {}, {}, kSettle});
  }

  // The uninterrupted game kSettle seconds on is the reference of every step marked since the
  // last one.
  void recordReference(double settle = kSettle) {
    wait(settle);
    const fs::path shot = folder / ("reference-" + std::to_string(steps.size()) + ".png");
    shotTo(shot);
    for (Step& s : steps) {
      if (!s.shot.empty()) continue;
      s.dump = dump();
      s.shot = shot;
      s.settle = settle;
      collectAnimated(s.animated, s.animatedPaths);
    }
  }

  // A screenshot without the particles, which drift over the whole screen on their own clock:
  // they are left out of the drawing for the shot, and shown again.
  void shotTo(const fs::path& p) {
    std::vector<eng::Node*> hidden;
    std::function<void(eng::Node*)> hide = [&](eng::Node* n) {
      if (dynamic_cast<eng::ParticleSystem*>(n) && n->isVisible()) {
        n->setVisible(false);
        hidden.push_back(n);
      }
      for (eng::Node* c : n->getChildren()) hide(c);
    };
    if (eng::Scene* scene = eng::Director::shared().getRunningScene()) hide(scene);
    // Not run(): a shot is no part of the game a killed program plays again.
    const std::string answer = driver->executeLine("shot " + p.string(), ++lineNumber);
    for (eng::Node* n : hidden) n->setVisible(true);
    // Without GL there is no shot; the dumps are still compared.
    if (answer != "ok") std::cerr << "no screenshot: " << answer << "\n";
  }

  // The nodes that animate on their own (a running action, a particle system) and what they
  // carry, in window coordinates and by dump path.
  void collectAnimated(std::vector<eng::Rect>& boxes, std::set<std::string>& paths) const {
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    if (!scene || scene->getChildren().empty()) return;
    std::function<void(eng::Node*, const std::string&, bool)> walk =
        [&](eng::Node* n, const std::string& path, bool moving) {
          // The dots pulse in turn and keep whatever scale their pulse was stopped at: they
          // are pulses even when still.
          moving = moving || n->getNumberOfRunningActions() > 0 ||
                   dynamic_cast<eng::ParticleSystem*>(n) != nullptr ||
                   n->getName().rfind("dots[", 0) == 0;
          if (moving) {
            paths.insert(path);
            const eng::Rect b = n->getWorldBoundingBox();
            boxes.push_back(b);
          }
          int i = 0;
          for (eng::Node* c : n->getChildren()) {
            const std::string name = c->getName().empty() ? "#" + std::to_string(i) : c->getName();
            walk(c, path.empty() ? name : path + "/" + name, moving);
            ++i;
          }
        };
    for (eng::Node* c : scene->getChildren().front()->getChildren()) walk(c, c->getName(), false);
  }

  // Starts the game again on the writable folder a killed program left, as a new process would
  // (the launch gives the shared globals their first values), and takes the work up through
  // continueButton.
  json continueIn(const fs::path& writable, const json& expectedResume, double settle) {
    driver.reset();
    std::ifstream snapshot(writable / "work-in-progress.txt");
    const std::string text((std::istreambuf_iterator<char>(snapshot)),
                           std::istreambuf_iterator<char>());
    const fs::path played = folder;
    folder = writable;
    start();
    folder = played;
    run("frames 1");
    json d = dump();
    EXPECT_EQ(d["scene"], "Main_Screen");
    EXPECT_EQ(d["resume"], expectedResume) << "the snapshot:\n" << text;
    if (nodeIn(d, "continueButton").is_null()) {
      ADD_FAILURE() << "no continueButton";
      return d;
    }
    wait(0.5);
    auto [x, y] = centre("continueButton");
    tap(x, y);
    run("frames 1");
    wait(settle);
    return dump();
  }

  // The screen and the dump after continuing against the uninterrupted game's.
  void expectSameAs(const Step& step, const json& resumed, const fs::path& shot,
                    const std::vector<eng::Rect>& alsoAnimated,
                    const std::set<std::string>& alsoAnimatedPaths,
                    const std::vector<eng::Rect>& within = {}) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(resumed["scene"], step.dump["scene"]);
    if (step.dump["state"].contains("stage")) {
      EXPECT_EQ(resumed["state"]["stage"], step.dump["state"]["stage"]);
      EXPECT_EQ(resumed["state"]["colourIndex"], step.dump["state"]["colourIndex"]);
    }
    std::set<std::string> animated = step.animatedPaths;
    animated.insert(alsoAnimatedPaths.begin(), alsoAnimatedPaths.end());
    std::map<std::string, json> seen;
    for (const json& n : resumed["nodes"]) seen[n["path"].get<std::string>()] = n;
    for (const json& n : step.dump["nodes"]) {
      const std::string path = n["path"];
      if (animated.count(path)) continue;
      ASSERT_TRUE(seen.count(path)) << path;
      const json& r = seen[path];
      for (const char* field : {"texture", "opacity", "color", "visible"})
        EXPECT_EQ(r[field], n[field]) << path << " " << field;
    }

    const eng::Image want = readPng(step.shot), got = readPng(shot);
    if (want.empty() || got.empty()) return;  // no GL here: the dump has been compared
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    std::vector<eng::Rect> masks = step.animated;
    masks.insert(masks.end(), alsoAnimated.begin(), alsoAnimated.end());
    // Which pixels to compare: outside every animated box (with a margin for the filtering at
    // their edges), inside `within` when given. Boxes are in design units with the origin at the
    // bottom left; the shot is 1024 x 768 with its first row at the top.
    const size_t w = static_cast<size_t>(want.width);
    std::vector<uint8_t> compared(w * static_cast<size_t>(want.height), within.empty() ? 1 : 0);
    const auto paint = [&](const eng::Rect& r, float margin, uint8_t value) {
      const int x0 = std::max(0, static_cast<int>(std::floor(r.minX() - margin)));
      const int x1 = std::min(want.width - 1, static_cast<int>(std::ceil(r.maxX() + margin)));
      const int y0 = std::max(0, static_cast<int>(std::floor(r.minY() - margin)));
      const int y1 = std::min(want.height - 1, static_cast<int>(std::ceil(r.maxY() + margin)));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          compared[static_cast<size_t>(want.height - 1 - y) * w + static_cast<size_t>(x)] = value;
    };
    for (const eng::Rect& r : within) paint(r, 0, 1);
    for (const eng::Rect& r : masks) paint(r, 3, 0);
    int differing = 0;
    int left = want.width, right = -1, top = want.height, bottom = -1;
    for (int row = 0; row < want.height; ++row)
      for (int col = 0; col < want.width; ++col) {
        const size_t at = static_cast<size_t>(row) * w + static_cast<size_t>(col);
        if (!compared[at]) continue;
        const size_t i = at * 4;
        // One level either way is the filtering of a picture that the GPU atlas placed
        // elsewhere: where a picture lands on its page depends on the screens shown before.
        bool same = true;
        for (size_t c = 0; c < 4; ++c)
          same = same && std::abs(int{want.pixels[i + c]} - int{got.pixels[i + c]}) <= 1;
        if (same) continue;
        ++differing;
        left = std::min(left, col), right = std::max(right, col);
        top = std::min(top, row), bottom = std::max(bottom, row);
      }
    EXPECT_EQ(differing, 0) << "pixels differ from the uninterrupted game in columns " << left
                            << "-" << right << ", rows " << top << "-" << bottom
                            << " from the top (" << step.shot << " against " << shot << ")";
  }

  // Each marked step: killed there, started again, continued, compared.
  void killAndContinueAtEveryStep() {
    const std::vector<Step> marked = steps;
    const std::vector<std::string> played = commands;
    for (size_t i = 0; i < marked.size(); ++i) {
      const Step& step = marked[i];

      const fs::path writable = folder / ("killed-" + std::to_string(i));
      fs::create_directories(writable);
      playThenKill(played, step.commands, writable);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(fs::exists(writable / "work-in-progress.txt")) << step.name;
      const json resumed = continueIn(writable, step.resume, step.settle);
      const fs::path shot = writable / "continued.png";
      shotTo(shot);
      std::vector<eng::Rect> animated;
      std::set<std::string> animatedPaths;
      collectAnimated(animated, animatedPaths);
      expectSameAs(step, resumed, shot, animated, animatedPaths, onlyWithin);
    }
  }

  // Plays the design's outline stroke by stroke, marking each stroke traced; the finger stays
  // down, as a child's may.
  void traceMarkingEachStroke() {
    run("down 600 200");
    std::string last = "0/0";
    // Looking for the next dot takes frames, in which a stroke may end: look before and after.
    auto markIfTraced = [&] {
      const json s = state();
      const int st = s["stage"], step = s["traceStep"], pass = s["strokePass"];
      const bool waiting = (st % 2 == 0 && st <= 8) || (st == 9 && pass % 2 == 1);
      const std::string at = std::to_string(st) + "/" + std::to_string(pass);
      if (!waiting || step != 0 || at == last) return;
      last = at;
      markTattoo("stroke traced, waiting at " + at, st);
      recordReference();
    };
    for (int guard = 0; guard < 4000 && stage() < 10; ++guard) {
      markIfTraced();
      std::string target = targetDot();
      markIfTraced();
      if (stage() >= 10) break;
      if (target.empty()) {
        run("frames 6");
        continue;
      }
      bringTipTo(target);
      run("frames 1");
    }
  }

  void markTattoo(const std::string& name, int stageNow) {
    mark(name);
    steps.back().resume = {
        {"activity", "tattoo"}, {"design", design}, {"area", area}, {"stage", stageNow}};
  }

  // One design on one body area, uninterrupted, marking every step; then killed at each.
  void playDesignKillingAtEveryStep(int d, const std::string& a) {
    design = d;
    area = a;
    openDesign(d, a);
    markTattoo("opened", 0);
    recordReference();
    traceMarkingEachStroke();
    ASSERT_EQ(stage(), 10);
    markTattoo("outline traced", 10);
    run("up 600 200");
    wait(1.6);
    ASSERT_EQ(stage(), 11);
    markTattoo("sheets in", 11);
    recordReference(kSettleAfterTheOutline);

    tapNode("outlineSheet");
    ASSERT_EQ(stage(), 12);
    markTattoo("sheet tapped", 12);
    recordReference();
    auto [mx, my] = centre("indicator");
    run("down 330 320");
    run("move " + std::to_string(mx) + " " + std::to_string(my));
    ASSERT_EQ(stage(), 13);
    markTattoo("sheets placed", 13);
    run("up " + std::to_string(mx) + " " + std::to_string(my));
    recordReference();
    auto [tx, ty] = centre("towel");
    run("down " + std::to_string(tx) + " " + std::to_string(ty));
    rubOver("outlineSheet", 255);
    ASSERT_EQ(stage(), 15);
    markTattoo("rubbed through", 15);
    run("up 600 600");
    recordReference();
    tapNode("glueSheet");
    wait(1.6);
    ASSERT_EQ(stage(), 16);
    markTattoo("pen in", 16);
    recordReference();
    run("down 330 320");
    rubOver("outlineSheet", 215);
    ASSERT_EQ(stage(), 17);
    markTattoo("outline revealed", 17);
    run("up 600 600");
    recordReference();
    const std::vector<PartPicture> pictures = partPictures(2);
    for (size_t k = 0; k < 2; ++k) {
      auto spot = shownSpotOf(pictures, k);
      ASSERT_TRUE(spot) << k;
      tapNode("colourPanel/colourBoxes[" + std::to_string(k + 3) + "]");
      tap(spot->first, spot->second);
      markTattoo("part " + std::to_string(k + 1) + " painted", 17);
      recordReference();
    }
    driver.reset();
    killAndContinueAtEveryStep();
  }

  std::vector<Step> steps;
  std::vector<eng::Rect> onlyWithin;
  int design = 0;
  std::string area;
};

// A table of every kind of step: the strokes without and with the extra strokes, the outline, each
// transfer step, each part painted; each body area once.
// Under a sanitizer every kill starts a slow program: design two (whose steps include the extra
// strokes) covers every kind of step there, and the other two are left to the plain build.
#ifdef TS_SANITIZED
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "design two covers every kind of step here"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

TEST_F(Restore, DesignOneOnTheBackAtEveryStep) {
  SKIP_UNDER_SANITIZERS();
  playDesignKillingAtEveryStep(1, "back");
}
TEST_F(Restore, DesignTwoOnTheHandAtEveryStep) {
  playDesignKillingAtEveryStep(2, "hand");
}
TEST_F(Restore, DesignFourOnTheLegAtEveryStep) {
  SKIP_UNDER_SANITIZERS();
  playDesignKillingAtEveryStep(4, "leg");
}

// The outfit: killed after each garment put on, the girl comes back dressed as she was (the
// wardrobe itself starts closed again, as on every visit: only the girl is compared).
TEST_F(Restore, TheOutfitAfterEachGarment) {
  start();
  run("frames 1");
  fromTheTitleToTheDressUp();
  ASSERT_EQ(scene(), "girl_DRessup");
  json worn = json::array({1, 1, 1, 1, 1});
  const std::pair<int, int> choices[] = {{1, 3}, {3, 2}};
  for (auto [category, n] : choices) {
    tapNode("slidePanelButton/categoryButtons[" + std::to_string(category - 1) + "]");
    wait(2.1);
    const char* items[] = {"clothItems", "hatItems", "necklaceItems", "purseItems", "shoeItems"};
    tapNode(std::string(items[category - 1]) + "[" + std::to_string(n - 1) + "]");
    wait(1.6);  // the flight lands
    worn[static_cast<size_t>(category - 1)] = n;
    mark("wearing " + std::to_string(category) + "/" + std::to_string(n));
    steps.back().resume = {{"activity", "dressup"}, {"worn", worn}};
    recordReference();
  }
  // Only the girl: her box, as the dump gives it.
  const json body = nodeIn(steps.back().dump, "body");
  ASSERT_FALSE(body.is_null());
  onlyWithin.push_back(eng::Rect(body["box"][0], body["box"][1],
                                 body["box"][2].get<float>() - body["box"][0].get<float>(),
                                 body["box"][3].get<float>() - body["box"][1].get<float>()));
  // The wardrobe's nodes are not the work: compare the girl's layers alone in the dump too.
  for (Step& s : steps) {
    json kept = json::array();
    for (const json& n : s.dump["nodes"]) {
      const std::string path = n["path"];
      if (path == "body" || path.rfind("worn", 0) == 0 || path == "eyeBlink") kept.push_back(n);
    }
    s.dump["nodes"] = kept;
  }
  driver.reset();
  killAndContinueAtEveryStep();
}
