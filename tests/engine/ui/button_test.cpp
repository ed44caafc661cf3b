/*
 * Sends touches at a Button and at a second listener on the scene behind it, then checks which of
 * the two hears them. The fixture collects the button's phases in events and the lower listener's
 * hits in belowHeard, so a swallowed touch shows as a count that stays put. The last two tests
 * leave touches aside and check the conversion from node box to screen and the sharing of
 * textures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestPictures.h"

using namespace eng;
using Type = Button::TouchEventType;

namespace {

class ButtonTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    pictures.add("yes.png", 100, 60);
    button = Button::create("yes.png", "yes.png", "");
    button->setPosition(500, 400);
    scene->addChild(button, 100);
    button->addTouchEventListener([this](Ref*, Type t) { events.push_back(t); });
    auto* below = EventListenerTouchOneByOne::create();
    // Counts the touch and claims it in one expression, since the count is above zero after the
    // increment.
    below->onTouchBegan = [this](Touch*, Event*) { return ++belowHeard > 0; };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(below, scene);
  }
  TestPictures pictures;
  Button* button = nullptr;
  std::vector<Type> events;
  int belowHeard = 0;
};

TEST_F(ButtonTest, ReportsPhasesAndSwallowsTouchesOnItsPicture) {
  EXPECT_EQ(button->getContentSize(), Size(100, 60));
  EXPECT_EQ(button->textureName(), "yes.png");
  touch(TouchPhase::Began, 520, 410);
  touch(TouchPhase::Moved, 700, 700);  // sliding off does not take back the began
  touch(TouchPhase::Ended, 700, 700);
  // The release at (700, 700) is outside the button, so it is reported as Canceled instead of
  // Ended.
  EXPECT_EQ(events, (std::vector<Type>{Type::Began, Type::Moved, Type::Canceled}));
  EXPECT_EQ(belowHeard, 0);

  tap(300, 300);  // off the picture: passes to what lies below
  EXPECT_EQ(belowHeard, 1);
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(ButtonTest, MovedOffScreenOrHiddenItCannotBeHit) {
  button->setPosition(10000, 10000);
  tap(500, 400);
  button->setPosition(500, 400);
  button->setVisible(false);
  tap(500, 400);
  EXPECT_TRUE(events.empty());
  // Both taps fell through: one with the button moved away, one with it hidden in place.
  EXPECT_EQ(belowHeard, 2);
}

TEST_F(ButtonTest, NodeBoxToScreenRectMeasuresFromTheTop) {
  WebView* w = WebView::create();
  w->setContentSize({200, 100});
  w->setPosition(300, 700);  // centre, drawing coordinates
  Rect r = nodeBoxToScreenRect(w);
  EXPECT_FLOAT_EQ(r.minX(), 200);
  // The box is 100 high around y = 700, so its upper edge is at 750 from the bottom, which is 18
  // from the top.
  EXPECT_FLOAT_EQ(r.minY(), 768 - 750);
  EXPECT_FLOAT_EQ(r.size.width, 200);
  EXPECT_FLOAT_EQ(r.size.height, 100);
  Director::shared().getOpenGLView()->setFrameSize({2048, 1536});
  r = nodeBoxToScreenRect(w);
  EXPECT_FLOAT_EQ(r.minX(), 400);
  EXPECT_FLOAT_EQ(r.size.height, 200);
  // An empty box at the origin is the bottom-left corner, 1536 pixels down in the doubled frame.
  EXPECT_EQ(nodeBoxToScreenRect(WebView::create()), Rect(0, 768 * 2, 0, 0));
}

TEST_F(ButtonTest, SpriteChangesPictureAndTextureCacheShares) {
  pictures.add("small.png", 10, 20);
  Sprite* a = Sprite::create("yes.png");
  Sprite* b = Sprite::create("yes.png");
  EXPECT_EQ(a->getTexture(), b->getTexture());
  a->setTexture("small.png");
  EXPECT_EQ(a->getContentSize(), Size(10, 20));
  // No picture has this name, so the sprite must drop the old texture and size, not keep those of
  // small.png.
  a->setTexture("gone.png");
  EXPECT_EQ(a->getContentSize(), Size(0, 0));
  EXPECT_EQ(a->getTexture(), nullptr);
  Director::shared().getTextureCache().removeAllTextures();
  EXPECT_EQ(b->getContentSize(), Size(100, 60));  // a shown texture stays alive
  EXPECT_NE(Sprite::create("yes.png")->getTexture(), b->getTexture());  // read afresh
}

}  // namespace
