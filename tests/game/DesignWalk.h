// The walk from the title to a design's play area, by touches, the same for every player of the
// game: the tests' (GameRun and the players built on it) and the benchmarks' (bench/GamePlayer.h).
// Written once so that every test and benchmark reaching a design taps the same buttons and waits
// the same animations out; a change to the way there is made here. A player gives its own
// tapNode(path), tap(x, y), frames(n) and wait(seconds): the tests send them as driver commands,
// the benchmarks time each frame.
#pragma once

#include <string>

namespace walk {

// The activity choice's button for a body area: "back", "hand" or "leg" (anything else: the back).
inline std::string bodyAreaButton(const std::string& area) {
  return area == "hand" ? "viewButtons[2]" : area == "leg" ? "viewButtons[3]" : "viewButtons[0]";
}

// From the title, its first frame drawn, to the activity choice.
template <class Player>
void fromTheTitleToTheChoice(Player& p) {
  p.tapNode("playButton");
  p.frames(1);
}

// From the activity choice to a body area's book, its cover still closed.
template <class Player>
void fromTheChoiceToTheBook(Player& p, const std::string& area) {
  p.tapNode(bodyAreaButton(area));
  p.frames(1);
}

// From a book just come (its cover closed) to the play area of design 1 to 6, the pencil in.
template <class Player>
void fromTheBookToTheDesign(Player& p, int design) {
  p.wait(1.1);  // the cover opens
  for (int i = 1; i < design; ++i) {
    p.tapNode("nextButton");
    p.wait(0.7);  // the page turns
  }
  p.tap(700, 400);  // the page showing
  p.frames(1);
  p.wait(0.6);  // the pencil flies in
}

// From the title, its first frame drawn, to the play area of design 1 to 6 on a body area.
template <class Player>
void fromTheTitleToTheDesign(Player& p, int design, const std::string& area) {
  fromTheTitleToTheChoice(p);
  fromTheChoiceToTheBook(p, area);
  fromTheBookToTheDesign(p, design);
}

}  // namespace walk
