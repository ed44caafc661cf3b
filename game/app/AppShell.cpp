#include "game/app/AppShell.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/scene/Scene.h"
#include "game/ads/Promolux.h"
#include "game/app/Praise.h"
#include "game/app/SharedGlobals.h"
#include "game/grownups/GrownUps.h"
#include "game/resume/Resume.h"
#include "game/screens/Main_Screen.h"
#include "game/tattoo/TattooPlayArea.h"

namespace {

constexpr const char* kBackgroundMusic = "background2.mp3";

void startBackgroundMusic() {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  audio.playMusic(kBackgroundMusic, true);
  audio.setMusicVolume(0.4f);
  audio.setEffectsVolume(1.2f);
  // The praise is the game's voice: the music steps back while it speaks.
  audio.setDuckingSounds({kPraiseSounds.begin(), kPraiseSounds.end()});
}

}  // namespace

void AppShell::initGLContextAttributes() {
  eng::GLView::setContextAttributes({8, 8, 8, 8, 24, 8, 0});
}

bool AppShell::applicationDidFinishLaunching() {
  resetSharedGlobals();
  eng::Director& director = eng::Director::shared();
  if (!director.getOpenGLView()) director.setOpenGLView(eng::GLView::create("My Game"));
  director.getOpenGLView()->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
  ResolutionSize = director.getWinSize();
  Device_Resosultion_Height = ResolutionSize.height;
  registerSharedGlobals();
  prepareGrownUpsCorner();
  resume::prepareAtLaunch();
  TattooPlayArea::forgetGhostHand();
  director.setDisplayStats(false);
  director.setAnimationInterval(1.0 / 60);
  director.runWithScene(Main_Screen::createScene());
  startBackgroundMusic();
  return true;
}

// Only the frame loop stops and starts; sound is left to the host and the screens. A host may end
// an app in the background without a word: the work in progress is kept first.
void AppShell::applicationDidEnterBackground() {
  resume::keepRunningScreen();
  eng::Director::shared().stopAnimation();
}

void AppShell::applicationWillEnterForeground() {
  eng::Director::shared().startAnimation();
}

void AppShell::GetBannerHeight(eng::Layer* layer) {
  if (!eng::AudioEngine::shared().isBackgroundMusicPlaying()) startBackgroundMusic();
  if (!layer || layer->getScaleY() != 1.0f) return;
  layer->setAnchorPoint({0.5f, 0.0f});
  int height = Promolux::getBannerHeight();
  // A negative height, or one that leaves no screen, would flip or blank the whole screen: such
  // an answer counts as no banner yet, and the next tick asks again.
  if (height <= 0 || static_cast<float>(height) >= Device_Resosultion_Height) return;
  layer->setScaleY(layer->getScaleY() - static_cast<float>(height) / Device_Resosultion_Height);
}
