// The finger the engine follows, when a second one lands: a first finger resting (within a small
// tolerance) for half a second of the frame clock gives the touch up, with a cancel to its
// handlers; a moving one keeps it. What happens to each finger's later moves and lifts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

class RestingFinger : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto* l = EventListenerTouchOneByOne::create();
    auto at = [](Touch* t) {
      return std::to_string(t->getId()) + "@" +
             std::to_string(static_cast<int>(t->getLocation().x));
    };
    l->onTouchBegan = [=, this](Touch* t, Event*) {
      log.push_back("began " + at(t));
      return true;
    };
    l->onTouchMoved = [=, this](Touch* t, Event*) { log.push_back("moved " + at(t)); };
    l->onTouchEnded = [=, this](Touch* t, Event*) { log.push_back("ended " + at(t)); };
    l->onTouchCancelled = [=, this](Touch* t, Event*) { log.push_back("cancelled " + at(t)); };
    Node* n = Node::create();
    scene->addChild(n);
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, n);
  }
  std::vector<std::string> log;
};

// Each case: the first finger (id 1) lands at x 100 and, over the frames given, moves by the
// step given each frame; then the second (id 2) lands at x 500, moves to 510 and lifts; then the
// first moves and lifts.
TEST_F(RestingFinger, ASecondFingerTakesTheTouchOnlyFromOneThatRests) {
  struct Case {
    const char* what;
    int frames;  // 1/60 s each
    float step;  // design units a frame
    std::vector<std::string> want;
  };
  const std::vector<std::string> taken = {"began 1@100", "cancelled 1@100", "began 2@500",
                                          "moved 2@510", "ended 2@510"};
  const Case cases[] = {
      {"resting half a second", 31, 0, taken},
      {"resting a little longer", 60, 0, taken},
      {"trembling within the tolerance",
       31,
       0.25f,
       {"began 1@100", "moved 1@107", "cancelled 1@107", "began 2@500", "moved 2@510",
        "ended 2@510"}},
      {"resting too briefly", 24, 0, {"began 1@100", "moved 1@130", "ended 1@130"}},
      {"moving all along", 60, 2, {"began 1@100", "moved 1@250", "ended 1@250"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    GLView* v = Director::shared().getOpenGLView();
    v->handleTouchBegin(1, 100, 400);
    float x = 100;
    for (int i = 0; i < c.frames; ++i) {
      frames(1);
      if (c.step > 0) {
        x += c.step;
        v->handleTouchMove(1, x, 400);
      }
    }
    v->handleTouchBegin(2, 500, 400);
    v->handleTouchMove(2, 510, 400);
    v->handleTouchEnd(2, 510, 400);
    v->handleTouchMove(1, x + 30, 400);
    v->handleTouchEnd(1, x + 30, 400);
    v->handleTouchEnd(2, 510, 400);  // nothing follows either any more
    // Of a run of moves the last one is kept.
    auto moved = [&](size_t i) { return i < log.size() && log[i].rfind("moved", 0) == 0; };
    std::vector<std::string> seen;
    for (size_t i = 0; i < log.size(); ++i)
      if (!(moved(i) && moved(i + 1))) seen.push_back(log[i]);
    EXPECT_EQ(seen, c.want);
    frames(1);
  }
}

}  // namespace
