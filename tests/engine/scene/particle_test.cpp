/*
 * Runs particle systems frame by frame through the shared Director and checks what they draw, how
 * long they live and which definitions they refuse. drawOnce installs a RecordingContext for one
 * paused frame, and the tests then read its vertex batches instead of pixels. Two parameterised
 * suites load the game's definitions and the fixture files, while the ParticleDefinitionParse
 * tests feed the parser lists built in memory. The Director, the search paths, the log sink and
 * the random generator outlive a single test, so whatever a test changes there has to be put back
 * or set afresh.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ParticleDefinition.h"
#include "engine/scene/ParticleSystem.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

// An absolute prefix would be resolved without the search paths; tests also compare it with
// texture names, so the trailing slash matters.
const std::string kFixtures = std::string(TS_TEST_DATA_DIR) + "/particles/";

// Records what nodes hand over, one entry per draw call.
class RecordingContext : public RenderContext {
 public:
  // Owns copies of the vertices and indices, so a batch can be compared after later frames have
  // been drawn. The texture is a bare pointer and must be read while the system that drew it is
  // still held.
  struct Batch {
    const Texture2D* texture;
    BlendFunc blend;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
  };
  // Clearing here rather than in endFrame leaves the last frame's batches readable after drawOnce
  // returns, and lets one context be used for several frames.
  void beginFrame(Size) override { batches.clear(); }
  void endFrame() override {}
  void drawQuad(const TexturedQuad&) override { ++quads; }
  void drawTriangles(const Texture2D* texture, BlendFunc blend, const Vertex* vertices,
                     size_t vertexCount, const uint16_t* indices, size_t indexCount) override {
    // The braces build both vectors from pointer ranges, copying the caller's arrays before the
    // call returns.
    batches.push_back(
        {texture, blend, {vertices, vertices + vertexCount}, {indices, indices + indexCount}});
  }
  size_t drawCallsLastFrame() const override { return batches.size(); }

  std::vector<Batch> batches;
  // Unlike batches, this is not cleared by beginFrame: it counts over the context's whole life, so
  // zero means no frame drew a single quad.
  int quads = 0;
};

// Points the file search at the source tree's assets folder for one test and undoes it afterwards,
// so a bare name such as "pa_for_donut.plist" resolves there.
class ParticleTest : public EngineFixture {
 protected:
  void SetUp() override {
    // Read before the paths are replaced two lines down; the other way round, TearDown would
    // restore the test's own path.
    saved_ = FileUtils::shared().searchPaths();
    FileUtils::shared().setSearchPaths({std::string(TS_SOURCE_DIR) + "/assets/"});
    EngineFixture::SetUp();
  }
  void TearDown() override {
    // Contexts are locals of the tests, so the Director must not keep a pointer to one. The steps
    // here run in the reverse order of SetUp.
    Director::shared().setRenderContext(nullptr);
    EngineFixture::TearDown();
    FileUtils::shared().setSearchPaths(saved_);
  }
  // Draws one frame into `ctx` without advancing time (the director is paused around it).
  void drawOnce(RecordingContext& ctx) {
    Director& d = Director::shared();
    // Remembered so that a test which paused the Director itself finds it still paused afterwards;
    // an unconditional resume would let time run on in the middle of
    // PauseAndLeavingTheTreeFreezeTheSystem.
    bool wasPaused = d.isPaused();
    d.pause();
    d.setRenderContext(&ctx);
    frames(1);
    // Taken away again at once, so the frames that follow are not recorded and `ctx` may go out of
    // scope.
    d.setRenderContext(nullptr);
    if (!wasPaused) d.resume();
  }
  // Rounds up, so at least the given time passes at 60 frames a second: 0.25 s gives 15 frames and
  // 0.26 s gives 16.
  static int framesFor(float seconds) { return static_cast<int>(std::ceil(seconds * 60)); }

 private:
  std::vector<std::string> saved_;
};

// Corners 0 and 3 lie diagonally opposite (bottom left, top right), so their midpoint is the
// centre even when the quad is scaled or turned.
Vec2 centreOf(const Vertex* quad) {
  return {(quad[0].x + quad[3].x) / 2, (quad[0].y + quad[3].y) / 2};
}

// ---- The game's own definitions -------------------------------------------------------------

struct AssetCase {
  const char* file;
  const char* texture;
  // True for a burst that must end and remove itself; false for a system that must still be
  // emitting after the long run.
  bool finite;
};

class ParticleAssets : public ParticleTest, public ::testing::WithParamInterface<AssetCase> {};

// Looks at the system twice: a quarter of a second in, when it must have particles and draw them
// in a single batch, and again after enough time for a burst to end and its last particles to die.
TEST_P(ParticleAssets, EmitAndFinishAsDefined) {
  const AssetCase& c = GetParam();
  // This reference keeps the system alive once it has removed itself from the scene, so the checks
  // at the end can still question it.
  RefPtr<ParticleSystem> ps = ParticleSystem::create(c.file);
  ASSERT_TRUE(ps->isValid()) << c.file;
  EXPECT_EQ(ps->textureName(), c.texture);
  EXPECT_EQ(ps->isAutoRemoveOnFinish(), c.finite);
  scene->addChild(ps.get(), 20);
  frames(framesFor(0.25f));
  EXPECT_GT(ps->getParticleCount(), 0u);
  RecordingContext ctx;
  drawOnce(ctx);
  ASSERT_EQ(ctx.batches.size(), 1u);
  EXPECT_EQ(ctx.batches[0].texture->getName(), c.texture);

  // A burst still emitting gets its full duration plus 2 s for the last particles, so a duration
  // of 1 s runs 180 frames. An endless system, or a burst that has already stopped emitting, gets
  // 8 s, which is 480 frames.
  frames(framesFor(ps->isActive() && ps->getDuration() > 0 ? ps->getDuration() + 2 : 8));
  if (c.finite) {
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), nullptr) << "a finished burst takes itself off the screen";
    EXPECT_EQ(scene->getChildrenCount(), 0u);
  } else {
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), scene);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, ParticleAssets,
    ::testing::Values(AssetCase{"cover_final_.plist", "particle_bubble.png", false},
                      AssetCase{"pa_for_donut.plist", "particle_star.png", true},
                      AssetCase{"star_blink_star.plist", "particle_sparkle.png", true},
                      AssetCase{"dress_final.plist", "particle_heart.png", true}),
    [](const auto& tp) {
      // Test names may hold only letters, digits and underscores, so the name is cut at the first
      // dot: "dress_final.plist" becomes "dress_final".
      std::string n = tp.param.file;
      return n.substr(0, n.find('.'));
    });

// ---- Fixtures --------------------------------------------------------------------------------

struct FixtureCase {
  const char* file;
  const char* texture;  // null: the definition must be refused; "": named after the definition
};

class ParticleFixtures : public ParticleTest, public ::testing::WithParamInterface<FixtureCase> {};

// Every fixture, good or bad, goes through the same steps: create, add, run half a second, draw. A
// refused definition therefore has to give a usable object that can sit in a scene, not a null
// pointer.
TEST_P(ParticleFixtures, ValidOnesEmitBrokenOnesGiveAnEmptySystem) {
  const FixtureCase& c = GetParam();
  RefPtr<ParticleSystem> ps = ParticleSystem::create(kFixtures + c.file);
  ASSERT_TRUE(ps);
  scene->addChild(ps.get());
  frames(30);
  RecordingContext ctx;
  drawOnce(ctx);
  if (c.texture) {
    EXPECT_TRUE(ps->isValid());
    // The dereference looks at the first character, so "" selects the definition's own path as the
    // expected name. A null texture has already gone to the other branch.
    EXPECT_EQ(ps->textureName(), *c.texture ? std::string(c.texture) : kFixtures + c.file);
    EXPECT_GT(ps->getParticleCount(), 0u);
    EXPECT_EQ(ctx.batches.size(), 1u);
  } else {
    EXPECT_FALSE(ps->isValid());
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->textureName(), "");
    EXPECT_TRUE(ctx.batches.empty());
    ps->resetSystem();  // nothing to restart
    frames(5);
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), scene);
  }
}

// The expected paths are joined from literals at compile time because FixtureCase stores plain
// pointers; a pointer into a temporary built from kFixtures would dangle by the time the tests
// run.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ParticleFixtures,
    ::testing::Values(
        // The texture beside the definition, found although it is not on the search path.
        FixtureCase{"still.plist", TS_TEST_DATA_DIR "/particles/fixture_dot.png"},
        FixtureCase{"embedded_gzip.plist", "embedded_gzip.png"},
        FixtureCase{"embedded_zlib_data.plist", ""},
        FixtureCase{"radius_strings.plist", TS_TEST_DATA_DIR "/particles/fixture_dot.png"},
        FixtureCase{"binary_still.plist", TS_TEST_DATA_DIR "/particles/fixture_dot.png"},
        FixtureCase{"does_not_exist.plist", nullptr}, FixtureCase{"not_a_plist.plist", nullptr},
        FixtureCase{"not_xml.plist", nullptr}, FixtureCase{"garbage.plist", nullptr},
        FixtureCase{"binary_garbage.plist", nullptr}, FixtureCase{"truncated.plist", nullptr},
        FixtureCase{"root_array.plist", nullptr}, FixtureCase{"missing_max.plist", nullptr},
        FixtureCase{"max_not_number.plist", nullptr}, FixtureCase{"absurd_max.plist", nullptr},
        FixtureCase{"zero_max.plist", nullptr}, FixtureCase{"bad_emitter_type.plist", nullptr},
        FixtureCase{"no_texture.plist", nullptr}, FixtureCase{"bad_base64.plist", nullptr},
        FixtureCase{"bad_gzip.plist", nullptr}, FixtureCase{"truncated_gzip.plist", nullptr},
        FixtureCase{"gzip_not_png.plist", nullptr},
        FixtureCase{"missing_texture_file.plist", nullptr}, FixtureCase{"deep_xml.plist", nullptr},
        FixtureCase{"deep_binary.plist", nullptr}),
    [](const auto& tp) {
      std::string n = tp.param.file;
      return n.substr(0, n.find('.'));
    });

// ---- The parser on its own -------------------------------------------------------------------

std::optional<ParticleDefinition> parse(const std::string& dictBody) {
  // Wraps the body in a complete XML list, so that callers write just the keys and values they are
  // about.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                     dictBody + "</dict></plist>\n";
  return parseParticleDefinition(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Starts from the smallest definition that parses, a particle count and a texture name, then adds
// values in the loose forms to be accepted: numbers as strings with blanks around them, integers
// where reals are expected, and nonsense that must leave the default alone.
TEST(ParticleDefinitionParse, ReadsValuesAsEditorsWriteThemAndDefaultsTheRest) {
  const std::string base =
      "<key>maxParticles</key><integer>40</integer>"
      "<key>textureFileName</key><string>a.png</string>";
  auto d = parse(base);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->maxParticles, 40);
  EXPECT_EQ(d->duration, -1);
  EXPECT_EQ(d->mode, EmitterMode::Gravity);
  // With a full system of 40 particles, one lifespan's emission replaces exactly 40.
  EXPECT_FLOAT_EQ(d->emissionRate, 40.0f / d->lifespan);  // keeps the system full
  EXPECT_EQ(d->finishSize, -1);
  EXPECT_EQ(d->blend, BlendFunc{});
  EXPECT_FALSE(d->autoRemoveOnFinish);

  d = parse(base +
            "<key>duration</key><string> 2.5 </string>"
            "<key>speed</key><integer>-40</integer>"
            "<key>gravityy</key><real>-9.5</real>"
            "<key>particleLifespan</key><real>0</real>"
            "<key>blendFuncSource</key><integer>1</integer>"
            "<key>blendFuncDestination</key><integer>12345</integer>"
            "<key>startParticleSize</key><string>nonsense</string>"
            "<key>autoRemoveOnFinish</key><integer>1</integer>");
  ASSERT_TRUE(d);
  EXPECT_FLOAT_EQ(d->duration, 2.5f);
  EXPECT_FLOAT_EQ(d->speed, -40);
  EXPECT_FLOAT_EQ(d->gravity.y, -9.5f);
  EXPECT_FLOAT_EQ(d->emissionRate, 40) << "no lifespan: the rate falls back to maxParticles";
  EXPECT_EQ(d->blend.src, 1u);
  EXPECT_EQ(d->blend.dst, BlendFunc{}.dst) << "a factor GL does not know is ignored";
  EXPECT_FLOAT_EQ(d->startSize, ParticleDefinition{}.startSize);
  EXPECT_TRUE(d->autoRemoveOnFinish);

  // The flag is read from a boolean, a string or an integer, and the upper-case "YES" counts as
  // true.
  for (const char* flag : {"<true/>", "<string>true</string>", "<string>YES</string>"})
    EXPECT_TRUE(parse(base + "<key>autoRemoveOnFinish</key>" + flag)->autoRemoveOnFinish) << flag;
  for (const char* flag : {"<false/>", "<string>false</string>", "<integer>0</integer>"})
    EXPECT_FALSE(parse(base + "<key>autoRemoveOnFinish</key>" + flag)->autoRemoveOnFinish) << flag;

  EXPECT_FALSE(parse("<key>maxParticles</key><integer>40</integer>")) << "no texture at all";
  EXPECT_FALSE(parse(base + "<key>textureImageData</key><string>AAAA</string>"))
      << "embedded data that is no picture";
  EXPECT_TRUE(parse(base + "<key>textureImageData</key><string></string>"))
      << "an empty string means nothing is embedded";
  // An empty span stands for an empty file: refused, with no reason asked for.
  EXPECT_FALSE(parseParticleDefinition({}));
}

// ---- Bounds checked before any parsing --------------------------------------------------------

std::string nestedArrays(int levels, bool closed = true) {
  // A closed level takes 15 bytes and an open one 7. So 200,000 closed levels make 3,000,000
  // bytes, while 60,000 closed (900,000) and 140,000 open (980,000) stay below the limit of
  // 1,048,576 and reach the depth check.
  std::string out;
  for (int i = 0; i < levels; ++i) out += "<array>";
  // Without the closing tags the text is malformed as well as deep, which shows that depth is
  // judged before the list has to be well formed.
  for (int i = 0; closed && i < levels; ++i) out += "</array>";
  return out;
}

// A view, not a copy: the string must outlive it.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Binary property-list arrays nested `levels` deep (4-byte offsets and references), 9 bytes a
// level.
std::string binaryChain(uint32_t levels) {
  // Appends the low `bytes` bytes of v, highest first, as the binary format stores its numbers:
  // 258 in 4 bytes becomes 00 00 01 02.
  auto be = [](std::string& out, uint64_t v, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < levels; ++i) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // The low half of the marker is the element count: an array of one, followed by a reference to
    // the next object, or an empty array at the innermost level.
    out += static_cast<char>(i + 1 < levels ? 0xA1 : 0xA0);
    if (i + 1 < levels) be(out, i + 1, 4);
  }
  // The offset table begins where the objects end. For 100,000 levels the objects and header take
  // 500,004 bytes, the table 400,000 and the trailer 32: 900,036 in all, below the size limit.
  const uint64_t table = out.size();
  for (uint32_t at : offsets) be(out, at, 4);
  // The zeros are built by count because a literal starting with a null character would be taken
  // as empty. The two fours that follow are the byte widths of the offsets and of the references.
  out += std::string(6, '\0') + "\x04\x04";
  be(out, levels, 8);
  // Object 0, the outermost array, is the root, so a reader starting there meets the whole chain.
  be(out, 0, 8);
  be(out, table, 8);
  return out;
}

// Size is tested before depth: the 200,000-level file breaks both bounds and must be refused for
// its size. The other refused files stay within the size limit, so the reason names the bound they
// were built for.
TEST(ParticleDefinitionParse, RefusesFilesTooLargeDeepOrFullBeforeParsing) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
      "<key>maxParticles</key><integer>40</integer>"
      "<key>textureFileName</key><string>a.png</string><key>nested</key>";
  const std::string tail = "</dict></plist>\n";
  std::string many = "<array>";
  // Seven bytes a value make about 459 KB at a depth of three, so neither the size nor the depth
  // bound can be what refuses this file.
  for (size_t i = 0; i < kMaxParticleDefinitionValues; ++i) many += "<true/>";
  many += "</array>";
  struct Case {
    const char* name;
    std::string file;
    const char* why;  // null: parsed
  };
  // <plist> and <dict> are the first two levels.
  const Case cases[] = {
      {"32 levels", head + nestedArrays(kMaxParticleDefinitionDepth - 2) + tail, nullptr},
      {"33 levels", head + nestedArrays(kMaxParticleDefinitionDepth - 1) + tail,
       "nested deeper than 32 levels"},
      // What crashed the game: libplist freed such a tree recursively and ran out of stack.
      {"200,000 levels (3 MB)", head + nestedArrays(200000) + tail, "larger than 1048576 bytes"},
      {"60,000 levels within the size", head + nestedArrays(60000) + tail,
       "nested deeper than 32 levels"},
      {"140,000 levels never closed", head + nestedArrays(140000, false),
       "nested deeper than 32 levels"},
      // libplist reads binary lists recursively: this one overflowed the stack while parsing.
      {"100,000 binary levels (900 KB)", binaryChain(100000), "nested deeper than 32 levels"},
      {"65,536 values beside the definition's own", head + many + tail, "more than 65536 values"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto d = parseParticleDefinition(bytesOf(c.file), &why);
    EXPECT_EQ(d.has_value(), c.why == nullptr) << c.name;
    // Guarded because comparing a string with a null pointer is undefined.
    if (c.why) {
      EXPECT_EQ(why, c.why) << c.name;
    }
  }
}

// A refused definition is an empty system, said once in the log with the file and the reason.
TEST_F(ParticleTest, ADefinitionBeyondTheBoundsIsOneWarningAndAnEmptySystem) {
  // A writable array, since mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/ts-deep-particles-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>n</key>" +
                           nestedArrays(200000) + "</dict></plist>";
  struct Case {
    const char* file;
    std::string bytes;
    const char* why;
  };
  // The second file is the first cut to 900,000 bytes: it ends among the opening tags, some
  // 128,000 levels deep with none closed, and small enough to pass the size check.
  const Case cases[] = {
      {"deep.plist", deep, "larger than 1048576 bytes"},
      {"deep_small.plist", deep.substr(0, 900000), "nested deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    const std::string path = (folder / c.file).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::vector<std::pair<LogPriority, std::string>> logged;
    setLogSink([&](LogPriority p, std::string_view, std::string_view text) {
      // Copied, because a string_view does not own its characters.
      logged.emplace_back(p, std::string(text));
    });
    RefPtr<ParticleSystem> ps = ParticleSystem::create(path);
    scene->addChild(ps.get());
    frames(10);
    // Made again, as a screen does every second: nothing more is said.
    RefPtr<ParticleSystem> again = ParticleSystem::create(path);
    // Reset before the checks: the sink refers to `logged`, which dies with this round of the
    // loop, and a failing ASSERT would leave the function at once.
    setLogSink({});
    EXPECT_FALSE(again->isValid());
    EXPECT_FALSE(ps->isValid()) << c.file;
    EXPECT_EQ(ps->getParticleCount(), 0u) << c.file;
    // One entry for two creations and ten frames: the second attempt at the same path must fail
    // silently.
    ASSERT_EQ(logged.size(), 1u) << c.file;
    EXPECT_EQ(logged[0].first, LogPriority::Warn);
    EXPECT_NE(logged[0].second.find(path), std::string::npos) << logged[0].second;
    EXPECT_NE(logged[0].second.find(c.why), std::string::npos) << logged[0].second;
  }
  std::filesystem::remove_all(folder);
}

// ---- Duration, pause and the life cycle ------------------------------------------------------

TEST_F(ParticleTest, SetDurationEndsAnEndlessSystem) {
  RefPtr<ParticleSystem> ps = ParticleSystem::create("cover_final_.plist");
  ps->setDuration(5);
  EXPECT_EQ(ps->getDuration(), 5);
  scene->addChild(ps.get(), 20);
  // 294 frames, then 12 more, so the two checks stand at 4.9 s and 5.1 s, either side of the 5 s
  // set above.
  frames(framesFor(4.9f));
  EXPECT_TRUE(ps->isActive());
  frames(framesFor(0.2f));
  EXPECT_FALSE(ps->isActive());
  size_t left = ps->getParticleCount();
  EXPECT_GT(left, 0u) << "stopping emission leaves the living particles alone";
  // Compared frame by frame, so that even one late emission would show as a rise.
  for (int i = 0; i < 60; ++i) {
    frames(1);
    EXPECT_LE(ps->getParticleCount(), left);
    left = ps->getParticleCount();
  }
  frames(framesFor(10));
  EXPECT_EQ(ps->getParticleCount(), 0u);
  EXPECT_EQ(ps->getParent(), scene) << "this definition does not ask for removal";
  // Set after the last particle has died: an idle system must still notice the flag at its next
  // update.
  ps->setAutoRemoveOnFinish(true);
  frames(1);
  EXPECT_EQ(ps->getParent(), nullptr);

  ps->resetSystem();
  scene->addChild(ps.get());  // re-entering schedules the updates again
  frames(framesFor(0.5f));
  EXPECT_TRUE(ps->isActive());
  EXPECT_GT(ps->getParticleCount(), 0u);
}

TEST_F(ParticleTest, PauseAndLeavingTheTreeFreezeTheSystem) {
  RefPtr<ParticleSystem> ps = ParticleSystem::create("pa_for_donut.plist");
  scene->addChild(ps.get());
  frames(10);
  RecordingContext before, after;
  drawOnce(before);
  Director::shared().pause();
  // Goes through a second of frames while paused; drawOnce leaves the pause in place, so the two
  // recordings must match byte for byte.
  frames(60);
  drawOnce(after);
  ASSERT_EQ(after.batches.size(), 1u);
  EXPECT_EQ(ps->getParticleCount(), before.batches[0].vertices.size() / 4);
  EXPECT_EQ(0, std::memcmp(before.batches[0].vertices.data(), after.batches[0].vertices.data(),
                           before.batches[0].vertices.size() * sizeof(Vertex)));
  Director::shared().resume();
  frames(1);
  // Reuses `after`; beginFrame has dropped its old batches, so batches[0] is the new picture.
  drawOnce(after);
  EXPECT_NE(0, std::memcmp(before.batches[0].vertices.data(), after.batches[0].vertices.data(),
                           before.batches[0].vertices.size() * sizeof(Vertex)));

  // Taken out and kept (no clean-up), it waits; put back, it goes on.
  ps->removeFromParent(false);
  // Taken while detached, then compared after 30 frames out of the tree and 30 back in it.
  size_t count = ps->getParticleCount();
  frames(30);
  EXPECT_EQ(ps->getParticleCount(), count);
  scene->addChild(ps.get());
  frames(30);
  EXPECT_NE(ps->getParticleCount(), count);
}

TEST_F(ParticleTest, SeededRunsReplayExactly) {
  auto run = [&] {
    // Seeded before the system is created, so that creation and emission both draw from the start
    // of the same sequence.
    Random::shared().seed(1234);
    RefPtr<ParticleSystem> ps = ParticleSystem::create("pa_for_donut.plist");
    ps->setPosition(512, 384);
    scene->addChild(ps.get());
    frames(20);
    RecordingContext ctx;
    drawOnce(ctx);
    // Removed so that the second run draws its own system alone; otherwise batches.at(0) would be
    // the first run's.
    ps->removeFromParent();
    return ctx.batches.at(0).vertices;
  };
  std::vector<Vertex> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)));
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST_F(ParticleTest, DrawsOneBatchPerSystemWithQuadsCentredOnTheParticles) {
  // still.plist: particles sit on the emitter, 10 units wide, opaque white, blend (1, 771).
  RefPtr<ParticleSystem> a = ParticleSystem::create(kFixtures + "still.plist");
  RefPtr<ParticleSystem> b = ParticleSystem::create(kFixtures + "still.plist");
  a->setPosition(100, 200);
  b->setPosition(300, 400);
  b->setScale(2);
  b->setOpacity(128);
  b->setColor({255, 0, 0});
  scene->addChild(a.get());
  scene->addChild(b.get());
  frames(framesFor(0.5f));
  RecordingContext ctx;
  drawOnce(ctx);
  // Two batches although texture and blend are the same: systems are not merged, and they come in
  // the order they were added.
  ASSERT_EQ(ctx.batches.size(), 2u);
  EXPECT_EQ(ctx.quads, 0);
  struct Expect {
    ParticleSystem* ps;
    Vec2 centre;
    float width;
    Color4B color;
  };
  // The second system's scale doubles the width from 10 to 20, and its colour and opacity reach
  // the vertices as red with alpha 128, not multiplied together.
  Expect expects[] = {{a.get(), {100, 200}, 10, {255, 255, 255, 255}},
                      {b.get(), {300, 400}, 20, {255, 0, 0, 128}}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& batch = ctx.batches[i];
    const Expect& e = expects[i];
    ASSERT_GT(e.ps->getParticleCount(), 0u);
    // Four corners a particle, and six indices for its two triangles.
    ASSERT_EQ(batch.vertices.size(), e.ps->getParticleCount() * 4);
    ASSERT_EQ(batch.indices.size(), e.ps->getParticleCount() * 6);
    EXPECT_EQ(batch.texture->getName(), kFixtures + "fixture_dot.png");
    EXPECT_EQ(batch.blend, (BlendFunc{1, 771}));
    for (uint16_t index : batch.indices) EXPECT_LT(index, batch.vertices.size());
    for (size_t q = 0; q < batch.vertices.size(); q += 4) {
      const Vertex* v = &batch.vertices[q];
      Vec2 c = centreOf(v);
      EXPECT_NEAR(c.x, e.centre.x, 1e-3);
      EXPECT_NEAR(c.y, e.centre.y, 1e-3);
      // Bottom left, bottom right, top left, top right; v = 0 is the picture's top row.
      EXPECT_NEAR(v[1].x - v[0].x, e.width, 1e-3);
      EXPECT_NEAR(v[2].y - v[0].y, e.width, 1e-3);
      EXPECT_EQ(v[2].u, 0);
      EXPECT_EQ(v[2].v, 0);
      EXPECT_EQ(v[1].u, 1);
      EXPECT_EQ(v[1].v, 1);
      EXPECT_EQ(v[0].color, e.color);
    }
  }
}

// Moves the emitter between two stretches of 27 and 18 frames. With the parent at (50, 50), the
// emitter's places (100, 200) and (400, 300) are drawn at (150, 250) and (450, 350).
TEST_F(ParticleTest, EmittedParticlesStayWhereTheyLeftTheMovingEmitter) {
  RefPtr<ParticleSystem> ps = ParticleSystem::create(kFixtures + "still.plist");
  Node* holder = Node::create();
  holder->setPosition(50, 50);  // the parent's space is not the world's
  scene->addChild(holder);
  holder->addChild(ps.get());
  ps->setPosition(100, 200);
  frames(framesFor(0.45f));
  size_t early = ps->getParticleCount();
  ASSERT_GT(early, 0u);
  ps->setPosition(400, 300);
  frames(framesFor(0.3f));
  RecordingContext ctx;
  drawOnce(ctx);
  ASSERT_EQ(ctx.batches.size(), 1u);
  size_t atOld = 0, atNew = 0;
  for (size_t q = 0; q < ctx.batches[0].vertices.size(); q += 4) {
    Vec2 c = centreOf(&ctx.batches[0].vertices[q]);
    if (std::abs(c.x - 150) < 1e-3 && std::abs(c.y - 250) < 1e-3) ++atOld;
    if (std::abs(c.x - 450) < 1e-3 && std::abs(c.y - 350) < 1e-3) ++atNew;
  }
  // Equality needs the early particles to outlive the whole 0.75 s as well as to stay put.
  EXPECT_EQ(atOld, early);
  EXPECT_GT(atNew, 0u);
  // Leaves no particle in between, as there would be if the old ones were dragged along.
  EXPECT_EQ(atOld + atNew, ps->getParticleCount());
}

TEST_F(ParticleTest, RadiusModeCirclesBetweenItsRadii) {
  // radius_strings.plist: from 50 units in to 10 over a 2 s life, 1 s of emission, auto-removal.
  RefPtr<ParticleSystem> ps = ParticleSystem::create(kFixtures + "radius_strings.plist");
  ASSERT_TRUE(ps->isValid());
  ps->setPosition(512, 384);
  scene->addChild(ps.get());
  frames(framesFor(0.8f));
  RecordingContext ctx;
  drawOnce(ctx);
  ASSERT_EQ(ctx.batches.size(), 1u);
  ASSERT_GT(ps->getParticleCount(), 2u);
  // Start values outside the expected range of 10 to 50, so the first particle replaces both.
  float nearest = 100, farthest = 0;
  for (size_t q = 0; q < ctx.batches[0].vertices.size(); q += 4) {
    float r = (centreOf(&ctx.batches[0].vertices[q]) - Vec2{512, 384}).length();
    nearest = std::min(nearest, r);
    farthest = std::max(farthest, r);
  }
  // After 0.8 s of a 2 s life the radius is 10 + 40 * 0.6 = 34; one unit of slack makes the bound
  // 33.
  EXPECT_GE(nearest, 10 + 40 * (1 - 0.8f / 2) - 1) << "the oldest has moved in for 0.8 s";
  EXPECT_LE(farthest, 50.01f);
  EXPECT_LT(nearest, farthest);
  // Brings the total to 3.3 s, past the 3 s at which a particle emitted at the end of the first
  // second dies.
  frames(framesFor(2.5f));
  EXPECT_EQ(ps->getParent(), nullptr);
}

}  // namespace
