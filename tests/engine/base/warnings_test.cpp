// The engine fails softly and says so: every refused call and every missing or unreadable file
// of its own logs one warning naming the call, the node or file and the reason, still does what
// it did before, and says nothing more when the same call comes again (a screen may repeat it
// every frame). One row per bad call; a new refusal (the texture cache's, say) is one more row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/WebView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/audio/AudioFixtures.h"

using namespace eng;

namespace {

// Holds its own strings, because the sink is handed views that need not outlive the call.
struct Logged {
  LogPriority priority;
  std::string tag, text;
};

// What a bad call may use: the running scene, an audio engine of its own, and a folder for files.
struct Stage {
  // Null until the test body fills it in, since the stage is built before the fixture has set up a
  // scene.
  Scene* scene;
  AudioEngine& audio;
  const audio_test::TempFolder& folder;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct BadCall {
  const char* name;  // the row, as gtest shows it
  const char* tag;
  // Parts and not the whole text, so the wording around them can change without breaking the row.
  std::vector<std::string> says;  // parts the text holds, in any order
  // Makes the bad call and checks that the outcome is what it always was. Called twice.
  std::function<void(Stage&)> call;
};

// gtest finds this by its name and argument type, and uses it in place of a raw byte dump of the
// row.
void PrintTo(const BadCall& row, std::ostream* os) {
  *os << row.name;
}

// Returns the plain Node pointer for use within an expression, so a caller that needs the subclass
// has to cast back.
Node* named(Node* node, const char* name) {
  node->setName(name);
  return node;
}

// Each row runs twice in one test, on the same scene and audio engine. A row must therefore undo
// what it adds to shared objects, or its own checks fail the second time. The second run usually
// makes new nodes with the same names, so a warning has to count as repeated by what it says and
// not by which object it concerns.
const BadCall kBadCalls[] = {
    // ---- scene ----
    {"AddChildNull",
     "scene",
     {"Node::addChild", "Layer \"box\"", "null child"},
     [](Stage&) {
       Node* box = named(Layer::create(), "box");
       box->addChild(nullptr);
       EXPECT_EQ(box->getChildrenCount(), 0u);
     }},
    {"AddChildItself",
     "scene",
     {"Node::addChild", "Node \"loop\"", "its own child"},
     [](Stage&) {
       Node* n = named(Node::create(), "loop");
       // Accepting this would make the node its own ancestor, and a walk up or down the tree would
       // never end.
       n->addChild(n, 3, "loop");
       EXPECT_EQ(n->getChildrenCount(), 0u);
       EXPECT_EQ(n->getParent(), nullptr);
     }},
    {"AddChildTwice",
     "scene",
     {"Node::addChild", "Node \"star\"", "already its child"},
     [](Stage& s) {
       Node* star = named(Node::create(), "star");
       s.scene->addChild(star);
       // The refused call must not apply its other argument either: the z order stays 0 and does
       // not become 5.
       s.scene->addChild(star, 5);
       EXPECT_EQ(star->getLocalZOrder(), 0);
       EXPECT_EQ(s.scene->getChildrenCount(), 1u);
       // Leaves the scene empty again, as the second run expects exactly one child.
       star->removeFromParent();
     }},
    {"AddChildOfAnother",
     "scene",
     {"Node::addChild", "on Node \"second\"", "Sprite \"hat\"", "already has a parent",
      "Node \"first\""},
     [](Stage&) {
       // The references keep both parents alive until the checks are done.
       RefPtr<Node> first = named(Node::create(), "first");
       RefPtr<Node> second = named(Node::create(), "second");
       Node* hat = named(Sprite::create(), "hat");
       first->addChild(hat);
       // Neither the parent nor the name may change, so a refusal has to come before anything is
       // assigned.
       second->addChild(hat, 0, "renamed");
       EXPECT_EQ(hat->getParent(), first.get());
       EXPECT_EQ(hat->getName(), "hat");
     }},
    {"RunNullAction",
     "scene",
     {"Node::runAction", "Node \"idle\"", "null action"},
     [](Stage&) { EXPECT_EQ(named(Node::create(), "idle")->runAction(nullptr), nullptr); }},
    {"ScheduleNoFunction",
     "scene",
     {"Node::scheduleOnce", "Node \"late\"", "\"tick\""},
     [](Stage& s) {
       Node* n = named(Node::create(), "late");
       s.scene->addChild(n);
       // The empty braces make a function object with nothing to call. The key is given all the
       // same, so the warning can name it.
       n->scheduleOnce({}, 0.1f, "tick");
       EXPECT_FALSE(n->isScheduled("tick"));
       n->removeFromParent();
     }},
    {"SegmentOfNoWidth",
     "scene",
     {"DrawNode::drawSegment", "DrawNode \"ink\"", "radius"},
     [](Stage&) {
       // The cast is valid because named returns the very node it was given.
       auto* ink = static_cast<DrawNode*>(named(DrawNode::create(), "ink"));
       ink->drawSegment({0, 0}, {10, 10}, 0, {1, 0, 0, 1});
       EXPECT_EQ(ink->segmentCount(), 0u);
     }},
    {"SegmentToNowhere",
     "scene",
     {"DrawNode::drawSegment", "DrawNode \"ink\"", "not finite"},
     [](Stage&) {
       auto* ink = static_cast<DrawNode*>(named(DrawNode::create(), "ink"));
       // One bad coordinate out of four is enough for the whole segment to be refused.
       ink->drawSegment({0, 0}, {NAN, 10}, 2, {1, 0, 0, 1});
       EXPECT_EQ(ink->segmentCount(), 0u);
     }},
    {"MissingParticleDefinition",
     "ParticleSystem",
     {"not found", "no_such_sparkle.plist"},
     [](Stage&) { EXPECT_FALSE(ParticleSystem::create("no_such_sparkle.plist")->isValid()); }},
    // ---- actions ----
    {"SequenceOfNothing",
     "actions",
     {"Sequence::create", "all 2 actions are null", "returns null"},
     [](Stage&) {
       // With nothing left to run the result is null and not an empty sequence, so callers must be
       // ready for null.
       EXPECT_EQ(Sequence::create({nullptr, nullptr}), nullptr);
     }},
    {"SequenceWithAHole",
     "actions",
     {"Sequence::create", "1 null action(s) of 3"},
     [](Stage&) {
       // The hole is skipped and the rest is kept: 1 + 2 = 3 seconds.
       Sequence* seq = Sequence::create({DelayTime::create(1), nullptr, DelayTime::create(2)});
       ASSERT_NE(seq, nullptr);
       EXPECT_DOUBLE_EQ(seq->getDuration(), 3);
     }},
    {"SpawnOfNothing",
     "actions",
     {"Spawn::create", "all 2 actions are null"},
     [](Stage&) {
       EXPECT_EQ(Spawn::create({nullptr, nullptr}), nullptr);
     }},
    {"SpawnWithAHole",
     "actions",
     {"Spawn::create", "1 null action(s) of 2"},
     [](Stage&) {
       // One usable action is enough for a spawn, even when it comes after the null.
       EXPECT_NE(Spawn::create({nullptr, DelayTime::create(1)}), nullptr);
     }},
    {"RepeatNothing",
     "actions",
     {"RepeatForever::create", "null action"},
     [](Stage&) { EXPECT_EQ(RepeatForever::create(nullptr), nullptr); }},
    {"EaseNothing",
     "actions",
     {"EaseAction::create", "null action"},
     [](Stage&) { EXPECT_EQ(EaseBounceOut(nullptr), nullptr); }},
    {"AnimateNothing",
     "actions",
     {"Animate::create", "null animation"},
     [](Stage&) { EXPECT_EQ(Animate::create(nullptr), nullptr); }},
    {"AnimateANode",
     "actions",
     {"Animate", "Layer \"flipbook\"", "not a sprite"},
     [](Stage& s) {
       // Animate cannot know its target when it is created, so this refusal comes only once the
       // action runs. The node has to be in the running scene for that.
       Node* book = named(Layer::create(), "flipbook");
       s.scene->addChild(book);
       book->runAction(Animate::create(Animation::create({}, 0.1)));
       // Two frames, and still a single warning in the log.
       for (int i = 0; i < 2; ++i) Director::shared().mainLoop(1.0 / 60);
       book->removeFromParent();
     }},
    {"ManagerNullAction",
     "actions",
     {"ActionManager::addAction", "Node \"bare\"", "null action"},
     [](Stage&) {
       RefPtr<Node> bare = named(Node::create(), "bare");
       ActionManager& m = Director::shared().getActionManager();
       // Goes to the manager directly, past the check in runAction, which has a warning of its
       // own.
       m.addAction(nullptr, bare.get(), false);
       EXPECT_EQ(m.numberOfRunningActionsInTarget(bare.get()), 0u);
     }},
    // ---- events ----
    {"ListenNullListener",
     "events",
     {"addEventListenerWithSceneGraphPriority", "Node \"deaf\"", "null listener"},
     [](Stage&) {
       EventDispatcher& d = Director::shared().getEventDispatcher();
       // The dispatcher is shared and may already hold listeners, so the count is compared with
       // its earlier value and not with 0.
       const size_t before = d.listenerCount();
       d.addEventListenerWithSceneGraphPriority(nullptr, named(Node::create(), "deaf"));
       EXPECT_EQ(d.listenerCount(), before);
     }},
    {"ListenNullNode",
     "events",
     {"addEventListenerWithSceneGraphPriority", "null node"},
     [](Stage&) {
       EventDispatcher& d = Director::shared().getEventDispatcher();
       const size_t before = d.listenerCount();
       // The listener is good here and only the node is missing, the reverse of the row above.
       d.addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), nullptr);
       EXPECT_EQ(d.listenerCount(), before);
     }},
    {"ListenTwice",
     "events",
     {"addEventListenerWithSceneGraphPriority", "Node \"ears\"", "already registered"},
     [](Stage& s) {
       EventDispatcher& d = Director::shared().getEventDispatcher();
       Node* ears = named(Node::create(), "ears");
       s.scene->addChild(ears);
       auto* l = EventListenerKeyboard::create();
       // The first registration is the valid one, with a fixed priority. The second asks for the
       // scene graph and must leave the first as it was.
       d.addEventListenerWithFixedPriority(l, 1);
       const size_t before = d.listenerCount();
       d.addEventListenerWithSceneGraphPriority(l, ears);
       EXPECT_EQ(d.listenerCount(), before);
       // A target would mean that the refused call had already tied the listener to the node.
       EXPECT_EQ(l->getTarget(), nullptr);
       // The dispatcher outlives the test, so the listener has to be taken out by hand.
       d.removeEventListener(l);
       ears->removeFromParent();
     }},
    {"ListenAtPriorityZero",
     "events",
     {"addEventListenerWithFixedPriority", "priority 0", "scene graph"},
     [](Stage&) {
       EventDispatcher& d = Director::shared().getEventDispatcher();
       const size_t before = d.listenerCount();
       // Priority 0 belongs to scene graph listeners, so a fixed one has to use another number.
       d.addEventListenerWithFixedPriority(EventListenerKeyboard::create(), 0);
       EXPECT_EQ(d.listenerCount(), before);
     }},
    {"DispatchNoTouch",
     "events",
     {"dispatchTouch", "null touch"},
     [](Stage&) {
       // There is no result to compare; the row shows that the call returns and logs its warning.
       Director::shared().getEventDispatcher().dispatchTouch(TouchPhase::Began, nullptr);
     }},
    // ---- render: the texture cache ----
    {"MissingPicture",
     "TextureCache",
     {"picture missing", "no_such_star.png"},
     [](Stage&) {
       EXPECT_EQ(Director::shared().getTextureCache().addImage("no_such_star.png"), nullptr);
     }},
    {"UnreadablePicture",
     "TextureCache",
     {"picture unreadable", "scribble.png", "not a PNG"},
     [](Stage& s) {
       // The file exists, which sets this apart from the missing picture. The second run writes
       // the same path again, so the warning's text is the same as well.
       const std::string path = s.folder.write("scribble.png", {'n', 'o', 't', ' ', 'a', 'n', 'y'});
       EXPECT_EQ(Director::shared().getTextureCache().addImage(path), nullptr);
     }},
    // ---- ui ----
    {"BoxOfNoNode",
     "ui",
     {"nodeBoxToScreenRect", "null node"},
     [](Stage&) {
       const Rect r = nodeBoxToScreenRect(nullptr);
       // The answer for no node is a rectangle without area, which a caller can use without a null
       // check.
       EXPECT_EQ(r.size.width, 0);
       EXPECT_EQ(r.size.height, 0);
     }},
    // ---- audio ----
    {"MissingEffect",
     "audio",
     {"sound not found", "no_such_boing.mp3", "playEffect"},
     [](Stage& s) {
       // The sound is asked for twice within one run, so the single warning is already tested
       // before the row is repeated. The id is still valid.
       s.audio.playEffect("no_such_boing.mp3");
       EXPECT_NE(s.audio.playEffect("no_such_boing.mp3"), 0u);
     }},
    {"MissingEffectWhileMuted",
     "audio",
     {"sound not found", "no_such_click.wav"},
     [](Stage& s) {
       // Muting must not hide a missing file: the name is looked up and reported although nothing
       // would be heard.
       s.audio.setEffectsMuted(true);
       EXPECT_NE(s.audio.playEffect("no_such_click.wav"), 0u);
     }},
    {"MissingMusic",
     "audio",
     {"sound not found", "no_such_tune.mp3", "playMusic"},
     [](Stage& s) {
       s.audio.playMusic("no_such_tune.mp3", true);
       EXPECT_FALSE(s.audio.isBackgroundMusicPlaying());
     }},
    {"UnreadableMusic",
     "audio",
     {"sound unreadable", "noise.mp3", "playMusic", "WAV nor an MP3"},
     [](Stage& s) {
       // Seven bytes that are there but cannot be recognised, so the warning must say unreadable
       // and not missing.
       const std::string path = s.folder.write("noise.mp3", {'n', 'o', 't', ' ', 'a', 'n', 'y'});
       s.audio.playMusic(path, false);
     }},
};

// Sends the log into a list for the length of one test. What has been said is remembered for the
// whole process, so that memory is cleared before and after.
class Warnings : public EngineFixture {
 protected:
  void SetUp() override {
    // The base goes first, as it provides the scene, and anything it logs stays out of the list.
    EngineFixture::SetUp();
    // Without this, a warning already given by an earlier test would stay unsaid here and the
    // count would be 0.
    forgetWarningsSaid();
    setLogSink([this](LogPriority p, std::string_view tag, std::string_view text) {
      logged.push_back({p, std::string(tag), std::string(text)});
    });
  }
  void TearDown() override {
    // The sink captures this object, so it must be gone before the object is destroyed.
    setLogSink({});
    // What was said here must not silence the tests that follow in this process.
    forgetWarningsSaid();
    EngineFixture::TearDown();
  }

  audio_test::TempFolder folder;
  // No backend is installed, so the audio rows run on the engine's default one.
  AudioEngine audio;
  // Keeps references to the two members above and so has to be declared after them.
  Stage stage{nullptr, audio, folder};
  std::vector<Logged> logged;
};

class RefusedCall : public Warnings, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RefusedCall, WarnsOnceAndDoesWhatItDid) {
  const BadCall& row = GetParam();
  // The fixture's scene exists only after SetUp, which is why the stage gets it here.
  stage.scene = scene;
  row.call(stage);
  // Fatal, since the first entry is read below. Exactly one line is allowed, so a call that warns
  // at two levels fails too.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].priority, LogPriority::Warn);
  EXPECT_EQ(logged[0].tag, row.tag);
  for (const std::string& part : row.says)
    EXPECT_NE(logged[0].text.find(part), std::string::npos)
        << logged[0].text << "\n lacks " << part;
  // The same call again, as the next frame would make it: nothing more is said.
  row.call(stage);
  // logged cannot be empty at this point, so back() is valid in the message.
  EXPECT_EQ(logged.size(), 1u) << logged.back().text;
}

// The last argument names each test after its row, as in
// Engine/RefusedCall.WarnsOnceAndDoesWhatItDid/AddChildNull, so one row can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Engine, RefusedCall, ::testing::ValuesIn(kBadCalls),
                         [](const auto& row) { return std::string(row.param.name); });

// The calls above made well say nothing.
TEST_F(Warnings, GoodCallsSayNothing) {
  // The counterpart of the table: valid uses of much the same calls, to catch a check that refuses
  // too much.
  Node* box = named(Layer::create(), "box");
  scene->addChild(box);
  Sprite* hat = Sprite::create();
  box->addChild(hat, 1, "hat");
  hat->runAction(Sequence::create({DelayTime::create(0.05), CallFunc::create([] {})}));
  // The same empty animation as in the AnimateANode row. On a sprite it is accepted, so the
  // warning there is about the target and not about the missing frames.
  hat->runAction(Animate::create(Animation::create({}, 0.1)));
  box->runAction(EaseBounceOut(MoveBy::create(0.05, {1, 1})));
  box->scheduleOnce([](float) {}, 0.01f, "tick");
  auto* ink = DrawNode::create();
  box->addChild(ink);
  ink->drawSegment({0, 0}, {10, 10}, 2, {1, 0, 0, 1});
  auto* listener = EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [](Touch*, Event*) { return true; };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, box);
  // Sends a real touch through the dispatcher to the listener just registered.
  tap(10, 10);
  nodeBoxToScreenRect(box);
  const std::string tune = folder.write("tune.wav", audio_test::wav({}));
  audio.playMusic(tune, true);
  audio.playEffect(tune);
  // Some refusals come only while actions and timers run, so the frames have to pass before the
  // log is read.
  frames(10);
  // Prints each unexpected line, which tells more than a failed count would.
  for (const Logged& l : logged) ADD_FAILURE() << l.tag << ": " << l.text;
}

// Past its bound the memory of what was said takes no more, and says so once.
TEST_F(Warnings, TheMemoryOfWhatWasSaidIsBounded) {
  // Every number is a new text. The first kMaxWarningCauses are logged, the next one brings the
  // notice that the memory is full, and the nine after it bring nothing. That makes
  // kMaxWarningCauses + 1 lines.
  for (size_t i = 0; i < kMaxWarningCauses + 10; ++i) warnOnce("test", std::to_string(i));
  ASSERT_EQ(logged.size(), kMaxWarningCauses + 1);
  EXPECT_EQ(logged.back().tag, "log");
  EXPECT_NE(logged.back().text.find("further ones go unsaid"), std::string::npos);
  // False means that nothing was logged. "0" is refused because it is remembered, and "new"
  // because there is no room left to remember it.
  EXPECT_FALSE(warnOnce("test", "0"));
  EXPECT_FALSE(warnOnce("test", "new"));
}

}  // namespace
