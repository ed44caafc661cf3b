#include "game/resume/Resume.h"

#include "engine/base/Log.h"
#include "engine/core/DebugGlobals.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/FileWriter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/ads/Promolux.h"
#include "game/app/GameScreen.h"
#include "game/app/PictogramButton.h"
#include "game/app/SharedGlobals.h"
#include "game/dressup/girl_DRessup.h"
#include "game/tattoo/PlayAreas.h"

namespace resume {
namespace {

constexpr const char* kResumeLogTag = "resume";
// A snapshot is a few hundred bytes: anything larger is not one, and is not read whole.
constexpr size_t kMaxSnapshotBytes = 4096;

// On the title, right of the play button and clear of its largest pulse (its box reaches x 408),
// left of the character; 150 px, between the gallery's door and the play button.
constexpr eng::Vec2 kContinueAt{495, 180};

struct State {
  std::optional<WorkInProgress> kept;
  const void* keptFrom = nullptr;
  bool failing = false;  // the last write failed: the next failure says nothing
  // The work takeUp brought its screen to last, for a host that makes that screen again before
  // it enters (takeUpAgain).
  std::optional<WorkInProgress> takenUp;
};

// The name of the scene takeUp made: a scene made later at the same address has none, so only
// that one is taken up again.
constexpr const char* kTakenUpScene = "resume: taken up";

State& state() {
  static State s;
  return s;
}

std::string snapshotPath() {
  return eng::FileUtils::shared().writablePath() + kFileName;
}

const char* areaName(TattooArea a) {
  return a == TattooArea::Back ? "back" : a == TattooArea::Hand ? "hand" : "leg";
}

// The dump's `resume` field: null, or what a new start would come back to.
std::string dumpJson() {
  const auto& k = state().kept;
  if (!k) return "null";
  // Built as a string rather than a stream: the web program carries no stream or locale code.
  std::string out;
  if (k->activity == Activity::DressUp) {
    out += "{\"activity\":\"dressup\",\"worn\":[";
    for (size_t i = 0; i < k->worn.size(); ++i) out += (i ? "," : "") + std::to_string(k->worn[i]);
    out += "]}";
  } else {
    out += "{\"activity\":\"tattoo\",\"design\":" + std::to_string(k->design) + ",\"area\":\"" +
           areaName(k->area) + "\",\"stage\":" + std::to_string(k->stage) + '}';
  }
  return out;
}

void written(bool ok) {
  State& s = state();
  if (!ok && !s.failing)
    eng::log(
        eng::LogPriority::Warn, kResumeLogTag,
        "the work in progress cannot be kept (the folder is read-only or full): " + snapshotPath());
  s.failing = !ok;
}

template <class Screen>
Screen* screenIn(eng::Scene* scene) {
  if (!scene) return nullptr;
  for (eng::Node* child : scene->getChildren())
    if (auto* screen = dynamic_cast<Screen*>(child)) return screen;
  return nullptr;
}

// The button shows the work waiting: the design as its page of the book does, or a dress.
std::string pictogramOf(const WorkInProgress& w) {
  if (w.activity == Activity::DressUp) return "Continue_DressUp.png";
  return pictureName("Continue_Tattoo_%d.png", w.design);
}

}  // namespace

void prepareAtLaunch() {
  eng::registerDebugField("resume", dumpJson);
  State& s = state();
  s = State{};
  const std::string path = snapshotPath();
  eng::FileReadFailure failure = eng::FileReadFailure::None;
  auto bytes = eng::FileUtils::shared().getDataFromFile(path, kMaxSnapshotBytes, &failure);
  if (failure == eng::FileReadFailure::Missing) return;
  std::string why = failure == eng::FileReadFailure::TooLarge ? "too long" : "unreadable";
  if (bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    s.kept = fromSnapshotText(text, &why);
    if (s.kept) return;
  }
  eng::log(eng::LogPriority::Warn, kResumeLogTag,
           "the work in progress is ignored and removed (" + why + "): " + path);
  eng::FileWriter::remove(path);
}

const std::optional<WorkInProgress>& kept() {
  return state().kept;
}

void keep(const WorkInProgress& work, const void* from) {
  State& s = state();
  s.kept = work;
  s.keptFrom = from;
  eng::FileWriter::write(snapshotPath(), toSnapshotText(work), written);
}

void forget() {
  State& s = state();
  if (!s.kept) return;
  s.kept.reset();
  s.keptFrom = nullptr;
  eng::FileWriter::remove(snapshotPath());
}

void forgetWorkOf(const void* from) {
  if (state().keptFrom == from) forget();
}

void keepRunningScreen() {
  eng::Scene* scene = eng::Director::shared().getRunningScene();
  if (auto* playArea = screenIn<TattooPlayArea>(scene)) {
    playArea->keepProgress();
  } else if (auto* dressUp = screenIn<girl_DRessup>(scene)) {
    dressUp->keepOutfit();
  }
}

void takeUp(const WorkInProgress& w) {
  State& s = state();
  s.takenUp = w;
  if (w.activity == Activity::DressUp) {
    // As the choice screen opens the dress-up.
    Promolux::hideRectangleBanner();
    Promolux::showBannerAdsTop();
    Promolux::showInterstitialAds();
    eng::Scene* scene = girl_DRessup::createScene();
    if (auto* dressUp = screenIn<girl_DRessup>(scene)) dressUp->wear(w.worn);
    if (scene) scene->setName(kTakenUpScene);
    eng::Director::shared().replaceScene(scene);
    return;
  }
  back_view = w.area == TattooArea::Back ? 1 : 0;
  hand_view = w.area == TattooArea::Hand ? 1 : 0;
  leg_view = w.area == TattooArea::Leg ? 1 : 0;
  // As a page of the book opens it: the same ad and music rules.
  openPlayArea(w.design, [&w](TattooPlayArea* playArea) { playArea->resumeAt(w); });
  if (eng::Scene* made = eng::Director::shared().getPendingScene())
    if (screenIn<TattooPlayArea>(made)) made->setName(kTakenUpScene);
}

void takeUpAgain(const eng::Scene* early, eng::Scene* fresh) {
  State& s = state();
  if (!early || early->getName() != kTakenUpScene || !s.takenUp) return;
  const WorkInProgress w = *s.takenUp;
  if (w.activity == Activity::DressUp) {
    if (auto* dressUp = screenIn<girl_DRessup>(fresh)) dressUp->wear(w.worn);
  } else if (auto* playArea = screenIn<TattooPlayArea>(fresh)) {
    playArea->resumeAt(w);
  }
  if (fresh) fresh->setName(kTakenUpScene);
}

void addContinueButtonTo(eng::Layer* title) {
  const auto& work = state().kept;
  if (!work) return;
  const WorkInProgress w = *work;
  addPictogramButton(title, pictogramOf(w), kContinueAt.x, kContinueAt.y, "continueButton", 0,
                     [w] { takeUp(w); });
}

}  // namespace resume
