// Engine hot paths without drawing: one frame's update of many nodes running eased actions, and
// the dispatch of one touch through a scene full of listeners.
#include <benchmark/benchmark.h>

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

Scene* freshScene() {
  Director& d = Director::shared();
  d.reset();
  GLView* view = GLView::create("bench", {1024, 768});
  view->setDesignResolutionSize(1024, 768, ResolutionPolicy::ExactFit);
  d.setOpenGLView(view);
  Scene* scene = Scene::create();
  d.runWithScene(scene);
  d.mainLoop(1.0 / 60);
  return scene;
}

// Each node pulses for ever: [ease-back-out scale, ease-bounce-out move], like the game's buttons.
void BM_FrameUpdate_EasedRepeatForever(benchmark::State& state) {
  Scene* scene = freshScene();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    Sprite* s = Sprite::create();
    s->setPosition(static_cast<float>(i % 1024), static_cast<float>(i % 768));
    scene->addChild(s);
    s->runAction(RepeatForever::create(Sequence::create(
        {EaseBackOut(ScaleTo::create(0.5, 1.1f)), EaseBounceOut(MoveBy::create(1.0, {5, 5}))})));
  }
  Director& d = Director::shared();
  for (auto _ : state) d.mainLoop(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * count);
  d.reset();
}
BENCHMARK(BM_FrameUpdate_EasedRepeatForever)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One touch (began, moved, ended) through a scene whose 50 nodes each listen; none swallows, so
// every listener is asked.
void BM_TouchDispatch_50Listeners(benchmark::State& state) {
  Scene* scene = freshScene();
  int heard = 0;
  for (int i = 0; i < 50; ++i) {
    Sprite* s = Sprite::create();
    scene->addChild(s, i % 5);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&heard](Touch*, Event*) { return ++heard > 0; };
    l->onTouchMoved = [&heard](Touch*, Event*) { ++heard; };
    l->onTouchEnded = [&heard](Touch*, Event*) { ++heard; };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, s);
  }
  GLView* view = Director::shared().getOpenGLView();
  for (auto _ : state) {
    view->handleTouchBegin(0, 100, 100);
    view->handleTouchMove(0, 110, 110);
    view->handleTouchEnd(0, 110, 110);
  }
  benchmark::DoNotOptimize(heard);
  state.SetItemsProcessed(state.iterations() * 3);  // three dispatches per iteration
  Director::shared().reset();
}
BENCHMARK(BM_TouchDispatch_50Listeners)->Unit(benchmark::kMicrosecond);

}  // namespace
