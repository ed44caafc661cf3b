// What the GLES renderer puts on the window: blending, transforms and the 3D camera, progress
// bars, segments and draw-call batching.
#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using rendertest::near;
using rendertest::Rgba;

namespace {

constexpr uint32_t kRed = 0xff0000ffu, kGreen = 0x00ff00ffu, kWhite = 0xffffffffu;
const Rgba kBlack{0, 0, 0, 255};

class Render : public rendertest::RenderFixture {
 protected:
  // 100 x 50: the left half red, the right half green, so turns and mirrors show.
  Sprite* halves() {
    rendertest::addPicture(pictures, "halves.png", 100, 50,
                           [](int x, int) { return x < 50 ? kRed : kGreen; });
    Sprite* s = Sprite::create("halves.png");
    s->setPosition(512, 384);
    scene->addChild(s);
    return s;
  }
  Sprite* solid(const std::string& name, float x, float y, float w, float h, uint32_t rgba) {
    pictures.add(name, 8, 8, rgba);
    Sprite* s = Sprite::create(name);
    s->setAnchorPoint({0, 0});
    s->setPosition(x, y);
    s->setScale(w / 8, h / 8);
    scene->addChild(s);
    return s;
  }
  // Rows (from the bottom) of column x that are not black.
  static int litHeight(const Image& frame, int x) {
    int n = 0;
    for (int y = 0; y < frame.height; ++y)
      if (!near(pixel(frame, x, y), kBlack, 8)) ++n;
    return n;
  }
};

TEST_F(Render, TintedTranslucentQuadsBlendOverTheBackground) {
  struct Case {
    const char* what;
    uint32_t picture;
    Color3B tint;
    uint8_t opacity;
    Rgba expected;  // over the blue background
  };
  const Case cases[] = {
      {"tint and half opacity", kWhite, {255, 128, 0}, 128, {128, 64, 127, 255}},
      {"half-transparent picture", 0x00ff0080u, {255, 255, 255}, 255, {0, 128, 127, 255}},
      {"both", 0xffffff80u, {0, 0, 0}, 128, {0, 0, 191, 255}},
  };
  solid("bg.png", 0, 0, 1024, 768, 0x0000ffffu)->setLocalZOrder(-1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sprite* s = solid("quad" + std::to_string(n++) + ".png", 100, 100, 100, 100, c.picture);
    s->setColor(c.tint);
    s->setOpacity(c.opacity);
    Image frame = shot();
    EXPECT_TRUE(near(pixel(frame, 150, 150), c.expected, 2));
    // z = 0 maps exactly onto the window: the quad covers pixels 100..199 and no more.
    EXPECT_TRUE(near(pixel(frame, 100, 100), c.expected, 2));
    EXPECT_TRUE(near(pixel(frame, 199, 199), c.expected, 2));
    EXPECT_TRUE(near(pixel(frame, 99, 150), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(pixel(frame, 200, 150), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(pixel(frame, 150, 200), {0, 0, 255, 255}, 1));
    s->removeFromParent();
  }
}

TEST_F(Render, AWindowOfAnotherSizeStretchesTheDesignSpace) {
  makeRenderer(512, 192);
  solid("quad.png", 100, 100, 100, 100, kWhite);
  Image frame = shot();
  ASSERT_EQ(frame.width, 512);
  ASSERT_EQ(frame.height, 192);
  // x halves, y quarters: the quad covers columns 50..99 and rows 25..49 from the bottom.
  EXPECT_TRUE(near(pixel(frame, 50, 25), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near(pixel(frame, 99, 49), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near(pixel(frame, 49, 30), kBlack, 1));
  EXPECT_TRUE(near(pixel(frame, 100, 30), kBlack, 1));
  EXPECT_TRUE(near(pixel(frame, 60, 50), kBlack, 1));
}

TEST_F(Render, RotationTurnsClockwise) {
  Sprite* s = halves();
  s->setRotation(90);
  Image frame = shot();
  // The right (green) half swings down; the picture now spans x 487..537, y 334..434.
  EXPECT_TRUE(near(pixel(frame, 512, 350), {0, 255, 0, 255}, 2));
  EXPECT_TRUE(near(pixel(frame, 512, 420), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel(frame, 470, 384), kBlack, 1));
  EXPECT_TRUE(near(pixel(frame, 512, 440), kBlack, 1));
}

TEST_F(Render, TurnsAboutYShowEdgeOnNothingAndTheBackMirrored) {
  Sprite* s = halves();
  s->setRotation3D({0, 90, 0});
  Image edgeOn = shot();
  int lit = 0;
  for (int y = 300; y < 470; ++y)
    for (int x = 400; x < 620; ++x)
      if (!near(pixel(edgeOn, x, y), kBlack, 8)) ++lit;
  EXPECT_LE(lit, 50) << "a sprite seen edge-on is at most a hairline";

  s->setRotation3D({0, 180, 0});
  Image back = shot();  // back faces are not culled
  EXPECT_TRUE(near(pixel(back, 480, 384), {0, 255, 0, 255}, 2));
  EXPECT_TRUE(near(pixel(back, 545, 384), {255, 0, 0, 255}, 2));

  // Halfway through a turn the near edge is taller than the far one: a real perspective.
  s->setRotation3D({0, 45, 0});
  Image half = shot();
  int left = 0, right = 0;
  for (int x = 0; x < 1024; ++x)
    if (litHeight(half, x) > 0) {
      left = left ? left : x;
      right = x;
    }
  ASSERT_GT(right - left, 20);
  EXPECT_GT(litHeight(half, left + 2), litHeight(half, right - 2) + 2);
}

TEST_F(Render, ProgressBarShowsItsShareOfThePicture) {
  struct Case {
    const char* what;
    Vec2 midpoint, rate;
    float percent;
    // Expected at four probes (design x, y): left-bottom, left-top, right-bottom, right-top
    // quarters of the 100 x 50 picture centred at (512, 384).
    bool lit[4];
  };
  const Case cases[] = {
      {"grows from the left", {0, 0}, {1, 0}, 50, {true, true, false, false}},
      {"grows from the right", {1, 0}, {1, 0}, 50, {false, false, true, true}},
      {"grows from the bottom", {0, 0}, {0, 1}, 50, {true, false, true, false}},
      {"rate 0 keeps the axis full", {0, 0}, {0, 0}, 50, {true, true, true, true}},
      {"above 100 is full", {0, 0}, {1, 0}, 150, {true, true, true, true}},
      {"below 0 is nothing", {0, 0}, {1, 0}, -5, {false, false, false, false}},
  };
  const int probes[4][2] = {{475, 372}, {475, 396}, {549, 372}, {549, 396}};
  rendertest::addPicture(pictures, "halves.png", 100, 50,
                         [](int x, int) { return x < 50 ? kRed : kGreen; });
  ProgressTimer* bar = ProgressTimer::create(Sprite::create("halves.png"));
  bar->setType(ProgressTimer::Type::Bar);
  bar->setPosition(512, 384);
  scene->addChild(bar);
  EXPECT_EQ(bar->getContentSize(), Size(100, 50));
  EXPECT_EQ(bar->textureName(), "halves.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar->setMidpoint(c.midpoint);
    bar->setBarChangeRate(c.rate);
    bar->setPercentage(c.percent);
    EXPECT_GE(bar->getPercentage(), 0);
    EXPECT_LE(bar->getPercentage(), 100);
    Image frame = shot();
    for (int i = 0; i < 4; ++i) {
      Rgba p = pixel(frame, probes[i][0], probes[i][1]);
      // The part shown is that part of the picture, not the whole picture squeezed.
      Rgba expected = i < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
      EXPECT_TRUE(near(p, c.lit[i] ? expected : kBlack, 2)) << "probe " << i;
    }
  }
}

TEST_F(Render, RadialProgressSweepsClockwiseFromTwelve) {
  pictures.add("w.png", 100, 100, kWhite);
  ProgressTimer* timer = ProgressTimer::create(Sprite::create("w.png"));
  timer->setPosition(512, 384);
  timer->setPercentage(25);
  scene->addChild(timer);
  Image frame = shot();
  EXPECT_TRUE(near(pixel(frame, 540, 420), {255, 255, 255, 255}, 2));  // top right
  EXPECT_TRUE(near(pixel(frame, 484, 420), kBlack, 2));                // top left
  EXPECT_TRUE(near(pixel(frame, 540, 350), kBlack, 2));                // bottom right
}

TEST_F(Render, SegmentHasRoundEndsAndAnEvenColour) {
  DrawNode* d = DrawNode::create();
  scene->addChild(d);
  d->drawSegment({100, 100}, {300, 100}, 10, {1, 0, 0, 1});
  d->drawSegment({100, 300}, {300, 300}, 10, {0, 1, 0, 0.5f});
  d->drawSegment({500, 500}, {500, 500}, 10, {1, 1, 1, 1});  // a dot
  d->drawSegment({0, 0}, {50, 50}, 0, {1, 1, 1, 1});         // nothing
  EXPECT_EQ(d->segmentCount(), 3u);
  Image frame = shot();
  const Rgba red{255, 0, 0, 255};
  EXPECT_TRUE(near(pixel(frame, 200, 100), red, 1));
  EXPECT_TRUE(near(pixel(frame, 200, 108), red, 1));
  EXPECT_TRUE(near(pixel(frame, 200, 111), kBlack, 1));
  EXPECT_TRUE(near(pixel(frame, 92, 100), red, 1));     // the round end reaches past the point
  EXPECT_TRUE(near(pixel(frame, 92, 108), kBlack, 1));  // but not into a square corner
  EXPECT_TRUE(near(pixel(frame, 308, 92), kBlack, 1));
  // The translucent band is one even colour, caps included: no overlapping triangles.
  const Rgba halfGreen{0, 128, 0, 255};
  for (int x : {93, 110, 200, 290, 306}) EXPECT_TRUE(near(pixel(frame, x, 300), halfGreen, 1)) << x;
  EXPECT_TRUE(near(pixel(frame, 500, 500), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near(pixel(frame, 500, 512), kBlack, 1));

  d->clear();
  EXPECT_EQ(d->segmentCount(), 0u);
  Image cleared = shot();
  EXPECT_TRUE(near(pixel(cleared, 200, 100), kBlack, 0));
}

TEST_F(Render, OneDrawCallPerChangeOfTextureOrBlend) {
  pictures.add("a.png", 4, 4, kRed);
  pictures.add("b.png", 4, 4, kGreen);
  const BlendFunc additive{0x0302, 1};
  struct Case {
    const char* what;
    std::string sequence;  // a, b: sprites of those pictures; A: a.png added; d: a segment
    size_t calls;
  };
  const Case cases[] = {
      {"one picture, many sprites", "aaaaaaaaaa", 1},
      {"grouped", "aaabbb", 2},
      {"interleaved", "ababa", 5},
      {"a blend change splits", "aaAaa", 3},
      {"solid colour between pictures", "adda", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->removeAllChildren();
    for (char k : c.sequence) {
      if (k == 'd') {
        DrawNode* d = DrawNode::create();
        d->drawSegment({10, 10}, {20, 20}, 3, {1, 1, 1, 1});
        scene->addChild(d);
        continue;
      }
      Sprite* s = Sprite::create(k == 'b' ? "b.png" : "a.png");
      s->setPosition(100, 100);
      if (k == 'A') s->setBlendFunc(additive);
      scene->addChild(s);
    }
    frames(1);
    EXPECT_EQ(renderer->drawCallsLastFrame(), c.calls);
  }
}

TEST_F(Render, APictureThatCannotShowCostsNoDrawCall) {
  // Between two sprites of a.png, one of b.png (16 x 16, centred where given): seen, it splits
  // the batch into three draw calls; dropped, one remains. Each picture is a texture of its own
  // here: drawn together they would share an atlas page and one draw call whatever showed.
  TextureAtlas& atlas = Director::shared().getTextureCache().atlas();
  atlas.setEnabled(false);
  pictures.add("a.png", 4, 4, kRed);
  pictures.add("b.png", 16, 16, kGreen);
  struct Case {
    const char* what;
    Vec2 at;
    float turnY;  // degrees about y: a turned quad is seen through the perspective
    Vec2 scale;
    size_t calls;
  };
  const Case cases[] = {
      {"on screen", {500, 300}, 0, {1, 1}, 3},
      {"parked far away", {200000, 200000}, 0, {1, 1}, 1},
      {"just past the right edge", {1024 + 9, 300}, 0, {1, 1}, 1},
      {"straddling the left edge", {-7, 300}, 0, {1, 1}, 3},
      {"below the bottom", {500, -9}, 0, {1, 1}, 1},
      {"turned, near the edge", {1024 + 9, 300}, 30, {1, 1}, 3},
      {"shrunk to nothing", {500, 300}, 0, {0, 0}, 1},
      {"squeezed flat", {500, 300}, 0, {1, 0}, 1},
      {"squeezed flat and turned", {500, 300}, 30, {0, 1}, 1},
      {"tiny but there", {500, 300}, 0, {0.01f, 0.01f}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->removeAllChildren();
    for (const char* name : {"a.png", "b.png", "a.png"}) {
      Sprite* s = Sprite::create(name);
      s->setPosition(100, 100);
      scene->addChild(s);
    }
    Sprite* b = static_cast<Sprite*>(scene->getChildren()[1]);
    b->setPosition(c.at);
    b->setRotation3D({0, c.turnY, 0});
    b->setScale(c.scale.x, c.scale.y);
    frames(1);
    EXPECT_EQ(renderer->drawCallsLastFrame(), c.calls);
  }
  // What straddles the edge shows its part on screen.
  scene->removeAllChildren();
  Sprite* edge = Sprite::create("b.png");
  edge->setPosition(-7, 300);
  scene->addChild(edge);
  EXPECT_TRUE(near(pixel(shot(), 0, 300), {0, 255, 0, 255}, 2));
  atlas.setEnabled(true);
}

TEST_F(Render, AdditiveBlendAddsTheSourceByItsAlpha) {
  solid("bg.png", 0, 0, 1024, 768, 0x404040ffu)->setLocalZOrder(-1);
  Sprite* s = solid("glow.png", 100, 100, 100, 100, 0xff000080u);
  s->setBlendFunc({0x0302, 1});  // GL_SRC_ALPHA, GL_ONE, as particle definitions give it
  Image frame = shot();
  EXPECT_TRUE(near(pixel(frame, 150, 150), {64 + 128, 64, 64, 255}, 2));
}

// Geometry the renderer cannot take draws nothing and says so once per cause, however often it
// comes (a node may send it every frame).
TEST_F(Render, RefusedTrianglesDrawNothingAndSaySoOnce) {
  std::vector<std::string> said;
  setLogSink([&](LogPriority, std::string_view tag, std::string_view text) {
    if (tag == "GlesRenderer") said.emplace_back(text);
  });
  forgetWarningsSaid();
  const Vertex v[3] = {{100, 100, 0, 0, 0, {255, 255, 255, 255}},
                       {200, 100, 0, 1, 0, {255, 255, 255, 255}},
                       {150, 200, 0, 0, 1, {255, 255, 255, 255}}};
  const uint16_t whole[3] = {0, 1, 2}, partial[2] = {0, 1}, past[3] = {0, 1, 3};
  struct Case {
    const char* what;
    const uint16_t* indices;
    size_t indexCount;
    const char* says;
  };
  const Case cases[] = {
      {"indices not whole triangles", partial, 2, "not whole triangles"},
      {"an index past the last vertex", past, 3, "past the last vertex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    for (int frame = 0; frame < 2; ++frame) {
      renderer->beginFrame({1024, 768});
      renderer->drawTriangles(nullptr, {}, v, 3, c.indices, c.indexCount);
      renderer->endFrame();
      EXPECT_EQ(renderer->drawCallsLastFrame(), 0u);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
  }
  // Whole triangles draw and say nothing.
  said.clear();
  renderer->beginFrame({1024, 768});
  renderer->drawTriangles(nullptr, {}, v, 3, whole, 3);
  renderer->endFrame();
  EXPECT_EQ(renderer->drawCallsLastFrame(), 1u);
  EXPECT_TRUE(said.empty());
  setLogSink({});
  forgetWarningsSaid();
}

}  // namespace
