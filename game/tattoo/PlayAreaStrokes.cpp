// Stroke completion: 0.3 s after a stroke's last dot, praise, fade in that stroke's clean outline
// piece, advance the stroke bar and lay out the next stroke; after the last stroke, a burst, the
// complete outline and, 1.5 s later, the transfer.
#include "engine/actions/Actions.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

void TattooPlayArea::last_tatoo_creator(float) {
  // Decided by the state now: a lift in the meantime may have thrown the stroke away.
  if (!isTracingStroke() || stage > TracingLastStrokes) return;
  const int j = currentStrokeIndex();  // 0-based: stroke j + 1 is complete
  const bool last = j == design_.strokeCount() - 1;

  sound_method(0);
  if (!last) {
    traceStep = 0;
    if (stage == TracingLastStrokes)
      ++strokePass;
    else
      ++stage;
    parkDots();
    strokeBar->setPercentage(strokeBar->getPercentage() + design_.barIncrement);
    liveSegment->clear();
    tracedSegments->clear();
    outlineParts[static_cast<size_t>(j)]->runAction(FadeIn(1));
    circle_texture(0);
    placeDotsOf(j + 1);
    keepProgress();
    return;
  }

  starParticles = ParticleSystem::create("pa_for_donut.plist");
  starParticles->setPosition(design(318.32f, 339.07f));
  starParticles->setScale(scaleX, scaleY);
  addChild(starParticles, 20, "starParticles");
  traceStep = 0;
  stage = WatchingOutlineAppear;
  if (design_.hasStrokePass) strokePass = design_.lastStrokePass() + 1;
  parkDots();
  strokeBar->setPercentage(strokeBar->getPercentage() + design_.barIncrement);
  liveSegment->clear();
  tracedSegments->clear();
  outlineParts[static_cast<size_t>(j)]->runAction(FadeIn(0.5));
  greenStroke->runAction(FadeOut(0.5));
  pencil->runAction(MoveTo::create(0.5, pencil->getPosition() - Vec2(0, 500)));
  // The pieces cross-fade into the complete outline.
  for (int i = 0; i < design_.strokeCount(); ++i)
    outlineParts[static_cast<size_t>(i)]->runAction(
        Sequence::create({DelayTime::create(0.5), FadeOut(0.7)}));
  outline->runAction(Sequence::create({DelayTime::create(0.5), FadeIn(0.7)}));
  scheduleOnce([this](float t) { tatooo_completed(t); }, 1.5f, "tatooo_completed");
  keepProgress();
}
