#include "game/grownups/Parental_Gate.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Over everything of a screen, the leave popup (z-order 100) included.
constexpr int kGateZ = 200;

constexpr Vec2 kPanelAt{512, 384};
constexpr const char* kPanelPicture = "Gate_Panel.png";
// The question along the panel's top strip: A x B = [ ][ ].
constexpr Vec2 kQuestionAAt{300, 538};
constexpr Vec2 kTimesAt{370, 538};
constexpr Vec2 kQuestionBAt{440, 538};
constexpr Vec2 kEqualsAt{510, 538};
constexpr std::array<Vec2, 2> kSlotsAt = {{{590, 538}, {670, 538}}};
constexpr Vec2 kCloseAt{800, 622};
// The keys in two rows of five: 1 to 5 above, 6 to 9 and 0 below, as on a phone's number row.
constexpr float kKeyRowTop = 390, kKeyRowBottom = 270, kKeyLeft = 288, kKeyStep = 112;

constexpr const char* kKeySound = "Button_Click.mp3";
constexpr const char* kWrongSound = "change2_2.mp3";
constexpr const char* kRightSound = "selected.mp3";

// Keys resting after three wrong answers: half a minute, four times as long after each further
// three, at most half an hour; a right answer forgets them, a new launch does not. A grown-up
// rarely rests at all; a child tapping at random gets a handful of tries an hour.
constexpr double kFirstRestSeconds = 30;
constexpr double kRestGrowth = 4;
constexpr double kLongestRestSeconds = 1800;
constexpr uint8_t kRestingOpacity = 110;

struct GateMemory {
  int wrongAnswers = 0;  // since the last right answer or rest
  int rests = 0;
  double restingUntil = 0;  // the host's time of day, seconds since 1970
};
GateMemory& memory() {
  static GateMemory m;
  return m;
}

Vec2 keyAt(int digit) {
  const int index = digit == 0 ? 9 : digit - 1;  // the order on the pad
  const float x = kKeyLeft + kKeyStep * static_cast<float>(index % 5);
  return {x, index < 5 ? kKeyRowTop : kKeyRowBottom};
}

std::string digitPicture(int d) {
  return pictureName("Gate_Digit_%d.png", d);
}

}  // namespace

void Parental_Gate::openOver(Layer* screen, std::function<void()> onPassed) {
  // Pictures still on their way (a page loading them): the tap does nothing yet.
  if (!screen || !HostServices::current().isAssetAvailable(kPanelPicture)) return;
  Parental_Gate* gate = create();
  if (!gate) return;
  gate->passed = std::move(onPassed);
  layOver(screen, gate, kGateZ, "Parental_Gate");
}

void Parental_Gate::reset() {
  memory() = GateMemory{};
}

GateRest Parental_Gate::keptRest() {
  const GateMemory& m = memory();
  if (m.rests == 0) return {};
  return {static_cast<int64_t>(std::ceil(m.restingUntil)), m.rests};
}

void Parental_Gate::keepRest(GateRest rest) {
  GateMemory& m = memory();
  m.rests = rest.rests;
  const double latest = HostServices::current().wallClockSeconds() + kLongestRestSeconds;
  m.restingUntil = std::min(static_cast<double>(rest.endsAt), latest);
}

void Parental_Gate::saveRest() {
  SoundSettings::current().save();
}

bool Parental_Gate::init() {
  if (!Layer::init()) return false;
  readWindowMetrics();
  backdrop = addPicture("trans-bg_new.png", 512, 384, "backdrop");
  panel = addPicture(kPanelPicture, kPanelAt.x, kPanelAt.y, "panel");
  questionA = addPicture(digitPicture(2), kQuestionAAt.x, kQuestionAAt.y, "questionA");
  times = addPicture("Gate_Times.png", kTimesAt.x, kTimesAt.y, "times");
  questionB = addPicture(digitPicture(2), kQuestionBAt.x, kQuestionBAt.y, "questionB");
  equals = addPicture("Gate_Equals.png", kEqualsAt.x, kEqualsAt.y, "equals");
  for (size_t i = 0; i < answerSlots.size(); ++i) {
    answerSlots[i] = addPicture("Gate_Answer_Slot.png", kSlotsAt[i].x, kSlotsAt[i].y,
                                memberName("answerSlots", static_cast<int>(i)));
    answerDigits[i] = addPicture(digitPicture(0), kSlotsAt[i].x, kSlotsAt[i].y,
                                 memberName("answerDigits", static_cast<int>(i)));
    answerDigits[i]->setScale(0.8f * scaleX, 0.8f * scaleY);
  }
  for (int d = 0; d <= 9; ++d) {
    const Vec2 at = keyAt(d);
    digits[static_cast<size_t>(d)] =
        addPicture(pictureName("Gate_Key_%d.png", d), at.x, at.y, memberName("digits", d));
  }
  closeButton = addPicture("Gate_Close.png", kCloseAt.x, kCloseAt.y, "closeButton");

  takeAllInput();

  newQuestion();
  if (resting()) showResting();
  return true;
}

std::vector<std::pair<std::string, int>> Parental_Gate::debugState() const {
  return {{"gate.a", a}, {"gate.b", b}};
}

void Parental_Gate::newQuestion() {
  Random& random = Random::shared();
  do {
    a = 2 + static_cast<int>(random.next() % 8);
    b = 2 + static_cast<int>(random.next() % 8);
  } while (a * b < 10);
  questionA->setTexture(digitPicture(a));
  questionB->setTexture(digitPicture(b));
  typed = 0;
  typedDigits = 0;
  for (size_t i = 0; i < answerSlots.size(); ++i) {
    answerSlots[i]->setVisible(static_cast<int>(i) < answerLength());
    answerDigits[i]->setVisible(false);
  }
  // A new question is read before it is answered; taps meanwhile are not answers.
  grace.start();
}

bool Parental_Gate::resting() const {
  return HostServices::current().wallClockSeconds() < memory().restingUntil;
}

void Parental_Gate::showResting() {
  for (Sprite* key : digits) key->setOpacity(resting() ? kRestingOpacity : 255);
}

void Parental_Gate::onOverlayTouch(Vec2 p) {
  auto hit = [&](const Sprite* s) { return s->getBoundingBox().containsPoint(p); };
  if (hit(closeButton)) {
    playEffectOnce(kClickSound);
    close(false);
    return;
  }
  showResting();
  if (resting()) return;  // the keys rest: nothing is an answer yet
  for (int d = 0; d <= 9; ++d) {
    if (!hit(digits[static_cast<size_t>(d)])) continue;
    playEffectOnce(kKeySound);
    type(d);
    return;
  }
  wrongAnswer();  // a tap beside the keys
}

void Parental_Gate::type(int digit) {
  Sprite* shown = answerDigits[static_cast<size_t>(typedDigits)];
  shown->setTexture(digitPicture(digit));
  shown->setVisible(true);
  typed = typed * 10 + digit;
  if (++typedDigits < answerLength()) return;
  if (typed == a * b) {
    playEffectOnce(kRightSound);
    close(true);
  } else {
    wrongAnswer();
  }
}

void Parental_Gate::wrongAnswer() {
  playEffectOnce(kWrongSound);
  GateMemory& m = memory();
  if (++m.wrongAnswers < kWrongAnswersToClose) {
    newQuestion();
    return;
  }
  m.wrongAnswers = 0;
  double rest = kFirstRestSeconds;
  for (int i = 0; i < m.rests && rest < kLongestRestSeconds; ++i) rest *= kRestGrowth;
  rest = std::min(rest, kLongestRestSeconds);
  ++m.rests;
  m.restingUntil = HostServices::current().wallClockSeconds() + rest;
  saveRest();
  close(false);
}

void Parental_Gate::close(bool rightAnswer) {
  std::function<void()> then = std::move(passed);
  passed = nullptr;
  closeOverlay();
  if (!rightAnswer) return;
  // For the trace: a grown-up's step follows (a test's monkey must never see it).
  log(LogPriority::Info, "gate", "passed");
  const bool restWasKept = keptRest() != GateRest{};
  memory() = GateMemory{};
  if (restWasKept) saveRest();
  if (then) then();
}
