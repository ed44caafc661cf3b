#include "game/gallery/AfterDone.h"

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameScreen.h"
#include "game/app/PictogramButton.h"
#include "game/gallery/PhotoAlbum.h"
#include "game/resume/Resume.h"
#include "game/screens/Level_screen_book.h"
#include "game/tattoo/PlayAreas.h"

using namespace eng;

namespace {

// On the floor at the left, clear of the home button and of the body: at stage 18 nothing else
// of the play area is there.
struct NextStep {
  const char* picture;
  const char* name;
  float x, y;
  double delay;  // the second comes in just after the first
};
constexpr NextStep kAgain{"Again_Button.png", "againButton", 190, 92, 0.4};
constexpr NextStep kBook{"Book_Button.png", "bookButton", 330, 92, 0.55};

void comeIn(Button* button, const NextStep& step) {
  const Vec2 rest = button->getPosition();
  const Size win = Director::shared().getWinSize();
  button->setPositionY(-120 * win.height / 768);  // below the window
  button->runAction(
      Sequence::create({DelayTime::create(step.delay), EaseBackOut(MoveTo::create(0.5, rest))}));
}

}  // namespace

void afterTattooSaved(Layer* playArea, int design, std::shared_ptr<const Image> photo) {
  // The tattoo is finished once its picture and photo are kept: nothing is left to come back to.
  PhotoAlbum::keep(std::move(photo), [playArea](bool) { resume::forgetWorkOf(playArea); });
  if (!playArea || !playArea->isRunning()) return;
  // An "again" is a new design pick, with its interstitial, as the book's page tap is.
  Button* again = addPictogramButton(
      playArea, kAgain.picture, kAgain.x, kAgain.y, kAgain.name, 60,
      [design] { openPlayArea(design); }, /*click=*/false);
  // Back to the book, as from the choice screen: the music plays on, no ad on the way.
  Button* book = addPictogramButton(
      playArea, kBook.picture, kBook.x, kBook.y, kBook.name, 60,
      [] {
        AudioEngine::shared().stopAllEffects();
        playEffectOnce(kClickSound);
        Director::shared().replaceScene(Level_screen_book::createScene());
      },
      /*click=*/false);
  comeIn(again, kAgain);
  comeIn(book, kBook);
}
