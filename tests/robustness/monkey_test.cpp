// The monkey: seeded random streams of taps, drags, lifts and back keys (and now and then the
// game sent to the background and back), sent through the driver's command lines on the virtual
// clock, over every screen. Each segment starts a fresh game, walks to one screen the way a child
// would, and lets the monkey loose there; the monkey may go anywhere from it.
//
// TS_MONKEY_EVENTS  driver commands in all (CI default: see kDefaultEvents)
// TS_MONKEY_SEED    the first segment's seed; segment i uses seed + i
// TS_MONKEY_SEGMENT run only this segment (to replay a failure quickly)
// A failure, a crash or a sanitizer report prints the seed, the segment and the event index:
// the same three variables with the same event count replay it exactly.
#include <signal.h>

#include <cinttypes>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <tuple>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/grownups/SoundSettings.h"
#include "tests/robustness/Robustness.h"

#ifdef TS_ROBUSTNESS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using robustness::envNumber;
using robustness::mib;
using robustness::residentBytes;

// Where the monkey is, for the crash report: plain integers, read by a signal handler.
volatile sig_atomic_t gActive = 0;
volatile long long gSeed = 0, gSegment = 0, gEvent = 0, gEvents = 0;

void writeNumber(long long n) {
  char buf[24];
  int i = sizeof buf;
  bool negative = n < 0;
  unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(n) : n;
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u && i > 1);
  if (negative) buf[--i] = '-';
  ssize_t ignored = ::write(2, buf + i, sizeof buf - static_cast<size_t>(i));
  (void)ignored;
}

void writeText(const char* s) {
  ssize_t ignored = ::write(2, s, std::strlen(s));
  (void)ignored;
}

// Async-signal-safe: only write(2) and integers.
void reportPosition() {
  if (!gActive) return;
  writeText("\nmonkey: died at TS_MONKEY_EVENTS=");
  writeNumber(gEvents);
  writeText(" TS_MONKEY_SEED=");
  writeNumber(gSeed);
  writeText(" TS_MONKEY_SEGMENT=");
  writeNumber(gSegment);
  writeText(" event ");
  writeNumber(gEvent);
  writeText("\n");
}

#ifndef TS_ROBUSTNESS_SANITIZED
void onFatalSignal(int sig) {
  reportPosition();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
#endif

void installCrashReport() {
#ifdef TS_ROBUSTNESS_SANITIZED
  // The sanitizers own the fatal signals; they call this before they exit.
  __sanitizer_set_death_callback(reportPosition);
#else
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, onFatalSignal);
#endif
}

// Screens the segments start on; each is reached by touches from launch.
enum class Entry {
  Title,
  Choice,
  Book,
  PlayStart,      // a design's first dot
  PlayTransfer,   // the tracing done: the sheets, the towel, the pen
  PlayColouring,  // the palette
  DressUp,
  PlayPopup,     // the leave popup over a play area
  DressUpPopup,  // the leave popup over the wardrobe
  GalleryPhoto,  // a photo shown large in the gallery, with its grown-ups' buttons
};

struct Segment {
  Entry entry;
  int design;
  const char* area;
  const char* name;
};

// Play areas in both halves: the second half must end no higher than the first half reached.
const Segment kSegments[] = {
    {Entry::Title, 0, "", "title"},
    {Entry::PlayStart, 1, "back", "design 1 on the back"},
    {Entry::Choice, 0, "", "activity choice"},
    {Entry::PlayStart, 2, "hand", "design 2 on the hand"},
    {Entry::Book, 0, "", "tattoo book"},
    {Entry::PlayTransfer, 4, "back", "transfer of design 4 on the back"},
    {Entry::DressUp, 0, "", "dress-up"},
    {Entry::PlayColouring, 2, "hand", "colouring of design 2 on the hand"},
    {Entry::PlayStart, 3, "leg", "design 3 on the leg"},
    {Entry::PlayPopup, 5, "leg", "leave popup over design 5 on the leg"},
    {Entry::PlayStart, 4, "back", "design 4 on the back"},
    {Entry::PlayColouring, 4, "back", "colouring of design 4 on the back"},
    {Entry::PlayStart, 5, "hand", "design 5 on the hand"},
    {Entry::DressUpPopup, 0, "", "leave popup over the dress-up"},
    {Entry::PlayStart, 6, "leg", "design 6 on the leg"},
    {Entry::GalleryPhoto, 0, "", "a photo in the gallery"},
};

// CI's event count: at least 200,000, in the Debug build and under the sanitizers alike
// (docs/robustness.md has the measurements).
constexpr long long kDefaultEvents = 210000;

class Monkey : public RobustPlayer {
 protected:
  void reach(const Segment& s) {
    // A host with a more-apps page, as on a phone: the popup's More is there to be tapped.
    demoAds = true;
    // Photos the child took earlier, which only a grown-up may remove.
    std::filesystem::create_directories(folder / "gallery");
    for (int n = 1; n <= 3; ++n)
      for (const char* suffix : {".png", "-thumb.png"})
        std::filesystem::copy_file(
            TS_SOURCE_DIR "/assets/Photo_Frame.png",
            folder / "gallery" / ("photo-00000" + std::to_string(n) + suffix),
            std::filesystem::copy_options::overwrite_existing);
    switch (s.entry) {
      case Entry::Title:
        start();
        run("frames 1");
        break;
      case Entry::GalleryPhoto:
        start();
        run("frames 1");
        tapNode("galleryButton");
        run("frames 1");
        tapNode("thumbnails[0]");
        break;
      case Entry::Choice:
      case Entry::Book:
        start();
        run("frames 1");
        walk::fromTheTitleToTheChoice(*this);
        if (s.entry == Entry::Choice) break;
        walk::fromTheChoiceToTheBook(*this, "back");
        wait(1.7);
        break;
      case Entry::DressUp:
      case Entry::DressUpPopup:
        start();
        run("frames 1");
        fromTheTitleToTheDressUp();
        if (s.entry == Entry::DressUpPopup) run("back");
        break;
      case Entry::PlayStart:
      case Entry::PlayTransfer:
      case Entry::PlayColouring:
      case Entry::PlayPopup:
        openDesign(s.design, s.area);
        if (s.entry == Entry::PlayPopup) run("back");
        if (s.entry == Entry::PlayStart || s.entry == Entry::PlayPopup) break;
        traceAll();
        if (s.entry == Entry::PlayTransfer) break;
        transfer();
        break;
    }
  }

  // Middles of the boxes of the nodes on screen, refreshed as the screen changes: half of the
  // monkey's touches land on something, as a child's do.
  void collectTargets() {
    targets_.clear();
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    scene_ = scene;
    if (!scene) return;
    std::vector<const eng::Node*> todo(scene->getChildren().begin(), scene->getChildren().end());
    while (!todo.empty()) {
      const eng::Node* n = todo.back();
      todo.pop_back();
      for (const eng::Node* c : n->getChildren()) todo.push_back(c);
      if (!n->isVisible() || n->textureName().empty()) continue;
      eng::Rect b = n->getWorldBoundingBox();
      float x = (b.minX() + b.maxX()) / 2, y = (b.minY() + b.maxY()) / 2;
      if (x >= 0 && x <= 1024 && y >= 0 && y <= 768) targets_.push_back({x, y});
    }
  }

  // The class name of the running screen layer, as the dump gives it.
  static std::string runningScreen() {
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    if (!scene) return "";
    for (const eng::Node* child : scene->getChildren())
      if (auto* layer = dynamic_cast<const eng::Layer*>(child))
        return std::string(layer->className());
    return std::string(scene->className());
  }

  // What only a grown-up may do never happened in the trace so far: the gate never passed, no
  // more-apps page, no photo taken out or removed, the sound never switched off (the settings
  // file is written when the gate rests too). (The trace starts again when the game does: call
  // it before a restart.)
  void expectNoGrownUpsStep() {
    std::ifstream kept(folder / SoundSettings::kFileName);
    const std::string settings{std::istreambuf_iterator<char>(kept),
                               std::istreambuf_iterator<char>()};
    if (settings.find("=off") != std::string::npos) {
      ADD_FAILURE() << where() << ": the sound settings were changed: " << settings;
      failed_ = true;
      return;
    }
    for (const json& e : trace()) {
      const bool step =
          (e["ev"] == "java" && e["method"] == "moreApps") ||
          (e["ev"] == "log" && ((e["tag"] == "gate" && e["text"] == "passed") ||
                                e["text"].get<std::string>().rfind("photo removed", 0) == 0 ||
                                e["text"].get<std::string>().rfind("photo taken out", 0) == 0));
      if (step) {
        ADD_FAILURE() << where() << ": a grown-up's step passed the gate: " << e.dump();
        failed_ = true;
        return;
      }
    }
    for (int n = 1; n <= 3; ++n)
      if (!std::filesystem::exists(folder / "gallery" /
                                   ("photo-00000" + std::to_string(n) + ".png"))) {
        ADD_FAILURE() << where() << ": photo " << n << " was removed";
        failed_ = true;
      }
  }

  // One driver command, counted; a command the driver refuses is the monkey's own fault.
  void send(const std::string& line) {
    gEvent = event_;
    std::string answer = driver->executeLine(line, static_cast<int>(event_ % 1000000000));
    ++event_;
    if (answer.rfind("error", 0) == 0) {
      ADD_FAILURE() << where() << ": " << line << " -> " << answer;
      failed_ = true;
    }
  }

  std::string where() const {
    return "TS_MONKEY_EVENTS=" + std::to_string(gEvents) +
           " TS_MONKEY_SEED=" + std::to_string(gSeed) +
           " TS_MONKEY_SEGMENT=" + std::to_string(gSegment) + " event " + std::to_string(event_);
  }

  static std::string point(const char* verb, float x, float y) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %.2f %.2f", verb, static_cast<double>(x),
                  static_cast<double>(y));
    return buf;
  }

  std::pair<float, float> somewhere() {
    if (!targets_.empty() && coin(0.5)) {
      auto [x, y] = targets_[pick(targets_.size())];
      return {x + uniform(-8, 8), y + uniform(-8, 8)};
    }
    // Anywhere, a little past the edges too.
    return {uniform(-20, 1044), uniform(-20, 788)};
  }

  // One burst of the monkey's input: a tap, a drag, a stray lift, the back key, a pause.
  void burst() {
    double r = uniform(0, 1);
    if (r < 0.40) {  // a tap, perhaps held for a moment
      auto [x, y] = somewhere();
      send(point("down", x, y));
      if (coin(0.6)) send("frames " + std::to_string(1 + pick(3)));
      send(point("up", x, y));
      send("frames 1");
    } else if (r < 0.70) {  // a drag, fast or slow
      auto [x, y] = somewhere();
      send(point("down", x, y));
      int moves = 2 + static_cast<int>(pick(14));
      float step = uniform(2, 60);
      for (int i = 0; i < moves && !failed_; ++i) {
        x += uniform(-step, step);
        y += uniform(-step, step);
        send(point("move", x, y));
        if (coin(0.4)) send("frames 1");
      }
      if (coin(0.3)) std::tie(x, y) = somewhere();  // flicked off to elsewhere
      send(point("up", x, y));
    } else if (r < 0.76) {  // the finger's story out of order: a lift or a move never landed
      auto [x, y] = somewhere();
      send(point(coin(0.5) ? "up" : "move", x, y));
    } else if (r < 0.80) {
      send("back");
      send("frames 1");
    } else if (r < 0.81) {  // the phone rings
      send("background");
      send("frames 3");
      send("foreground");
    } else if (r < 0.97) {
      send("frames " + std::to_string(1 + pick(6)));
    } else {  // long enough for a flight, a lock or a page to finish
      send("wait " + std::to_string(0.3 + uniform(0, 2)));
    }
  }

  bool coin(double p) { return uniform(0, 1) < p; }
  float uniform(double lo, double hi) {
    return static_cast<float>(lo + (hi - lo) * (static_cast<double>(rng_() >> 11) * 0x1.0p-53));
  }
  size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }

  std::mt19937_64 rng_;
  std::vector<std::pair<float, float>> targets_;
  const eng::Scene* scene_ = nullptr;
  long long event_ = 0;
  bool failed_ = false;
};

TEST_F(Monkey, RandomTouchesAndBackKeysOverEveryScreen) {
  const long long total = envNumber("TS_MONKEY_EVENTS", kDefaultEvents);
  const long long seed = envNumber("TS_MONKEY_SEED", 20240611);
  const long long only = envNumber("TS_MONKEY_SEGMENT", -1);
  // The first half of the segments warms up (libraries, GL, the allocator's high-water mark of
  // the biggest screens); the second half must stay within what the first reached.
  const long long segments = static_cast<long long>(std::size(kSegments));
  const long long half = segments / 2;
  const long long perSegment = (total + segments - 1) / segments;
  installCrashReport();
  gEvents = total;
  gSeed = seed;

  long long survived = 0;
  std::set<std::string> scenes;
  struct Sample {
    size_t resident = 0, live = 0;
  };
  Sample warmedUp, later, last;
  for (long long i = 0; i < segments; ++i) {
    if (only >= 0 && i != only) continue;
    const Segment& s = kSegments[i];
    SCOPED_TRACE(s.name);
    freshGame();
    reach(s);
    ASSERT_FALSE(HasFatalFailure()) << "could not reach " << s.name;
    rng_.seed(static_cast<uint64_t>(seed + i));
    gSegment = i;
    event_ = 0;
    failed_ = false;
    gActive = 1;
    scenes.insert(runningScreen());
    collectTargets();
    long long sinceTargets = 0;
    while (event_ < perSegment && !failed_) {
      burst();
      // A child who left the game starts it again.
      if (!eng::Director::shared().getRunningScene()) {
        send("frames 1");
        expectNoGrownUpsStep();
        start();
        send("frames 1");
      }
      if (eng::Director::shared().getRunningScene() != scene_ || ++sinceTargets >= 40) {
        scenes.insert(runningScreen());
        collectTargets();
        sinceTargets = 0;
      }
    }
    gActive = 0;
    survived += event_;
    expectNoGrownUpsStep();
    ASSERT_FALSE(failed_);
    // Memory once the game is torn down: what a segment leaves behind.
    driver.reset();
    last = {residentBytes(), robustness::liveHeapBytes()};
    Sample& peak = i < half ? warmedUp : later;
    peak.resident = std::max(peak.resident, last.resident);
    peak.live = std::max(peak.live, last.live);
    std::printf("monkey: segment %lld (%s): %lld events, resident %.1f MiB, heap in use %.1f MiB\n",
                i, s.name, event_, mib(last.resident), mib(last.live));
  }
  std::string visited;
  for (const std::string& name : scenes) visited += " " + name;
  std::printf("monkey: %lld events survived (seed %lld); screens seen:%s\n", survived, seed,
              visited.c_str());
  if (only >= 0) return;
  EXPECT_GE(survived, total);
  for (const char* screen :
       {"Main_Screen", "Level_Screen", "Level_screen_book", "girl_DRessup",
        "Tatoo_Draw_Playarea_one", "Tatoo_Draw_Playarea_six", "Gallery_Screen"})
    EXPECT_TRUE(scenes.count(screen)) << screen;
  std::printf(
      "monkey: highest after a segment, first half: resident %.1f MiB, heap %.1f MiB; "
      "second half: resident %.1f MiB, heap %.1f MiB\n",
      mib(warmedUp.resident), mib(warmedUp.live), mib(later.resident), mib(later.live));
  // Flat: the second half over the same kinds of screen stays where the first got to, give or
  // take the allocator's and the GL driver's slack; the heap in use after a game is torn down
  // comes back to the same bytes.
#if !defined(TS_ROBUSTNESS_SANITIZED) && !defined(TS_ROBUSTNESS_EMULATED)
  // Under AddressSanitizer freed memory sits in quarantine, and under qemu the resident size
  // counts the emulator's translated code: only the live heap tells there.
  EXPECT_LT(mib(later.resident), mib(warmedUp.resident) * 1.05 + 4) << "resident memory grows";
#endif
  EXPECT_LT(mib(later.live), mib(warmedUp.live) + 1) << "the heap in use grows";
}

}  // namespace
