// The parental gate: a question a pre-reader cannot answer by chance and a grown-up can without
// reading, before anything that leaves the app, spends or changes the settings. Two numbers from
// 2 to 9 whose product has two digits (a one-digit answer is one tap in ten), shown as digit
// pictures, to be multiplied; the answer is typed on a pad of ten digit
// keys and judged as soon as it has as many digits as the right one. A right answer lets the
// grown-up through; a wrong one (a tap beside the keys counts as one) brings a new question;
// three wrong answers close the gate and keep its keys resting for a while (half a minute, four
// times as long after every further three), so that a child tapping at random never gets
// through; the rest is kept in the settings file with the time it ends, so restarting the game
// does not end it. The close button and the back key close it. It lies over the screen like the
// leave popup, with the engine paused below it, and ignores touches in its first half second and in
// the first half second of every new question.
#pragma once

#include <array>
#include <functional>

#include "game/app/ScreenOverlay.h"
#include "game/grownups/SoundSettings.h"

namespace eng {
class Sprite;
}

class Parental_Gate : public ScreenOverlay {
 public:
  std::string_view className() const override { return "Parental_Gate"; }
  static Parental_Gate* create() { return createScreen<Parental_Gate>(); }
  bool init() override;
  // The question, for automation only: gate.a and gate.b (the dump shows {"gate": {"a", "b"}}).
  std::vector<std::pair<std::string, int>> debugState() const override;

  // Lays a gate over the screen (at z-order 200, above a leave popup). onPassed runs once, after
  // the gate has gone, when a right answer was given; nothing runs when it is closed. The
  // engine's pause is as it was before the gate when onPassed runs.
  static void openOver(eng::Layer* screen, std::function<void()> onPassed);
  // Forgets the wrong answers and the resting keys, in this process only (the kept rest, if
  // any, comes back with keepRest).
  static void reset();
  // The rest to keep across launches (none after a right answer).
  static GateRest keptRest();
  // Takes up a kept rest (the launch, from the settings file). A rest ending further ahead than
  // the longest one can (the clock was put back) ends after the longest one from now.
  static void keepRest(GateRest rest);

  static constexpr int kWrongAnswersToClose = 3;

 private:
  void newQuestion();
  void onOverlayTouch(eng::Vec2 point) override;
  void onOverlayKey() override { close(false); }
  void type(int digit);
  void wrongAnswer();
  void close(bool passed);
  void showResting();
  bool resting() const;
  int answerLength() const { return a * b >= 10 ? 2 : 1; }
  static void saveRest();

  int a = 0, b = 0;  // the question
  int typed = 0;     // the answer typed so far
  int typedDigits = 0;
  std::function<void()> passed;

  eng::Sprite* backdrop = nullptr;
  eng::Sprite* panel = nullptr;
  eng::Sprite* questionA = nullptr;
  eng::Sprite* times = nullptr;
  eng::Sprite* questionB = nullptr;
  eng::Sprite* equals = nullptr;
  std::array<eng::Sprite*, 2> answerSlots{};
  std::array<eng::Sprite*, 2> answerDigits{};
  std::array<eng::Sprite*, 10> digits{};
  eng::Sprite* closeButton = nullptr;
};
