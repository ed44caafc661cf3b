// Touch areas larger than the pictures: how they are laid out around buttons, neighbours,
// drawing areas and the screen's edge, and how the dispatcher takes a touch landing in one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/events/TouchAreas.h"
#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

// Two layers are checked against the same 1024 x 768 screen. The table test gives layOutTouchAreas
// bare rectangles and compares the areas it returns, without the engine fixture. The fixture tests
// hand the dispatcher a source function that builds such a request from a live button, send
// touches through the engine, and read the outcome from the events the button's listener recorded.
constexpr Rect kScreen{0, 0, 1024, 768};

TEST(TouchAreas, GrowToTheMinimumWhereThereIsRoomAndStopWhereThereIsNot) {
  struct Case {
    const char* what;
    std::vector<Rect> pictures;
    std::vector<Rect> keepOut;
    std::vector<Rect> want;
  };
  // Two rows worked through: the close neighbours leave a gap from 160 to 180, cut at 170.
  // Centred, the first area would span 70 to 190, so it slides left to 50 to 170 and keeps its
  // full width. By the edge only 0 to 90 is free, even with the whole gap, so that area stays 90
  // wide, under the minimum of 120.
  const Case cases[] = {
      {"alone: centred on its picture", {{500, 400, 60, 40}}, {}, {{470, 370, 120, 100}}},
      {"larger than the minimum: the picture", {{500, 400, 200, 150}}, {}, {{500, 400, 200, 150}}},
      {"by the screen's corner: slid onto the screen", {{0, 0, 60, 60}}, {}, {{0, 0, 120, 100}}},
      {"two close neighbours share the gap at its middle",
       {{100, 400, 60, 60}, {180, 400, 60, 60}},
       {},
       {{50, 380, 120, 100}, {170, 380, 120, 100}}},
      {"by the edge, a neighbour that needs less leaves it the rest of the gap",
       {{10, 400, 60, 60}, {90, 300, 300, 300}},
       {},
       {{0, 380, 90, 100}, {90, 300, 300, 300}}},
      {"a drawing area beside it: the area grows away from it",
       {{100, 400, 60, 60}},
       {{170, 0, 500, 768}},
       {{50, 380, 120, 100}}},
      {"a picture drawn over a drawing area grows over it too",
       {{300, 400, 60, 60}},
       {{200, 300, 400, 300}},
       {{270, 380, 120, 100}}},
      {"pictures drawn over each other grow only where they are clear",
       {{100, 400, 60, 60}, {130, 400, 60, 60}},
       {},
       {{40, 400, 120, 100}, {130, 360, 120, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TouchAreaRequest r;
    r.minimum = {120, 100};
    r.screen = kScreen;
    r.keepOut = c.keepOut;
    for (const Rect& p : c.pictures) r.targets.push_back({nullptr, p});
    const std::vector<TouchArea> areas = layOutTouchAreas(r);
    ASSERT_EQ(areas.size(), c.want.size());
    for (size_t i = 0; i < areas.size(); ++i) {
      // Results are matched to targets by index, and the picture must come back exactly as it was
      // given.
      EXPECT_EQ(areas[i].picture, c.pictures[i]);
      EXPECT_NEAR(areas[i].area.minX(), c.want[i].minX(), 0.01) << i;
      EXPECT_NEAR(areas[i].area.minY(), c.want[i].minY(), 0.01) << i;
      EXPECT_NEAR(areas[i].area.maxX(), c.want[i].maxX(), 0.01) << i;
      EXPECT_NEAR(areas[i].area.maxY(), c.want[i].maxY(), 0.01) << i;
    }
  }
}

// A button of 60 x 60 at (500, 400) and a drawing area to its right from x 600.
class AimedTouches : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    button = Button::create("");
    button->setContentSize({60, 60});
    button->setPosition(500, 400);
    scene->addChild(button);
    button->addTouchEventListener([this](Ref*, Button::TouchEventType t) { events.push_back(t); });
    // With these numbers the button's area spans x 440 to 560 and y 340 to 460, centred on the
    // picture and just touching the drawing area at 560.
    Director::shared().getEventDispatcher().setTouchAreaSource([this] {
      TouchAreaRequest r;
      r.minimum = {120, 120};
      r.screen = kScreen;
      r.targets.push_back({button, button->getWorldBoundingBox()});
      r.keepOut.push_back({560, 0, 464, 768});
      return r;
    });
  }
  void TearDown() override {
    // The source captures this fixture's pointer, so the shared dispatcher must let go of it
    // before the fixture is destroyed.
    Director::shared().getEventDispatcher().setTouchAreaSource({});
    EngineFixture::TearDown();
  }
  Button* button = nullptr;
  std::vector<Button::TouchEventType> events;
};

TEST_F(AimedTouches, ALandingBesideTheButtonIsTakenOnItAndStaysOnIt) {
  // The picture starts at x 470 and the area at 440, so 455 can reach the button only through the
  // area. The later points at 458 are off the picture too.
  touch(TouchPhase::Began, 455, 380);  // 15 left of the picture's edge
  touch(TouchPhase::Moved, 458, 382);
  touch(TouchPhase::Ended, 458, 382);
  using T = Button::TouchEventType;
  EXPECT_EQ(events, (std::vector<T>{T::Began, T::Moved, T::Ended}));
}

TEST_F(AimedTouches, ALandingOnTheDrawingAreaOrFarAwayIsTakenWhereItLands) {
  touch(TouchPhase::Began, 565, 400);  // inside the drawing area, 5 right of the picture
  touch(TouchPhase::Ended, 565, 400);
  // This landing is 140 left of the area's edge at 440, with no drawing area involved.
  touch(TouchPhase::Began, 300, 400);
  touch(TouchPhase::Ended, 300, 400);
  EXPECT_TRUE(events.empty());
}

}  // namespace
