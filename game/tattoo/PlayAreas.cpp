/*
 * Makes the scene for a design number and puts it in place of the running one, after the ads and
 * the fanfare are started; a caller can set up the new play area before the swap.
 */
#include "game/tattoo/PlayAreas.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/ads/Promolux.h"

eng::Scene* createPlayAreaScene(int design) {
  switch (design) {
    case 1:
      return Tatoo_Draw_Playarea_one::createScene();
    case 2:
      return Tatoo_Draw_Playarea_two::createScene();
    case 3:
      return Tatoo_Draw_Playarea_three::createScene();
    case 4:
      return Tatoo_Draw_Playarea_four::createScene();
    case 5:
      return Tatoo_Draw_Playarea_five::createScene();
    case 6:
      return Tatoo_Draw_Playarea_six::createScene();
    default:
      return nullptr;
  }
}

void openPlayArea(int design, const std::function<void(TattooPlayArea*)>& prepare) {
  Promolux::hideRectangleBanner();
  Promolux::showBannerAdsTop();
  Promolux::showInterstitialAds();
  eng::AudioEngine::shared().stopAllEffects();
  playEffectOnce("maze_success.mp3");
  eng::Scene* scene = createPlayAreaScene(design);
  // createScene returns the scene, not the play area inside it, so the children are searched by
  // type; prepare is skipped when no scene was made.
  if (prepare && scene)
    for (eng::Node* child : scene->getChildren())
      if (auto* playArea = dynamic_cast<TattooPlayArea*>(child)) prepare(playArea);
  eng::Director::shared().replaceScene(scene);
}
