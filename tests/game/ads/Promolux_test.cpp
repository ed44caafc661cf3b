#include "game/ads/Promolux.h"

#include <gtest/gtest.h>

#include "engine/base/Ref.h"

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/scene/Scene.h"
#include "tests/engine/jni/JniFixture.h"

namespace {

using eng::jni::test::kFacade;
using eng::jni::test::ObservedCall;
using Value = eng::jni::JavaStandIn::Value;

// JNI descriptor of a method that takes nothing and returns a String. The facade table and the
// expected calls share it, so the two cannot drift apart.
constexpr const char* kString = "()Ljava/lang/String;";

// Every bridge operation, run through one shape so that tables can cover all of them. The result
// is the operation's value as text ("" for a void operation).
struct Operation {
  // The C++ name, used in failure messages; the Java method often has another name, as
  // hideBannerAds calls hideBanner.
  const char* label;
  std::function<std::string()> run;
  const char* fallback;  // the result of a failed call
};

std::string text(bool b) {
  return b ? "true" : "false";
}

// Taking the function as a template argument gives each void operation its own plain function of
// the shape that Operation::run wants. Operations with parameters do not fit and use lambdas in
// the table instead.
template <void (*Op)()>
std::string voidOp() {
  Op();
  return {};
}

const std::vector<Operation>& allOperations() {
  // Built once and shared by the failure tests. A new bridge operation needs a row here, or those
  // tests pass without covering it.
  static const std::vector<Operation> ops = {
      {"showBannerAdsTop", voidOp<&Promolux::showBannerAdsTop>, ""},
      {"showBannerAdsBottom", voidOp<&Promolux::showBannerAdsBottom>, ""},
      {"hideBannerAds", voidOp<&Promolux::hideBannerAds>, ""},
      {"getBannerHeight", [] { return std::to_string(Promolux::getBannerHeight()); }, "0"},
      {"showInterstitialAds", voidOp<&Promolux::showInterstitialAds>, ""},
      {"showRectangleBanner",
       [] {
         Promolux::showRectangleBanner(Promolux::kRectangleBannerPopup);
         return std::string();
       },
       ""},
      {"hideRectangleBanner", voidOp<&Promolux::hideRectangleBanner>, ""},
      {"showMoreApps", voidOp<&Promolux::showMoreApps>, ""},
      {"showRewardAds", voidOp<&Promolux::showRewardAds>, ""},
      {"ShowOverlayAD", voidOp<&Promolux::ShowOverlayAD>, ""},
      {"isOverlayADLoaded", [] { return text(Promolux::isOverlayADLoaded()); }, "false"},
      {"isIconADLoaded", [] { return text(Promolux::isIconADLoaded()); }, "false"},
      {"showIconAd",
       [] {
         Promolux::showIconAd(100, 200, 50, 30);
         return std::string();
       },
       ""},
      {"hideIconAd", voidOp<&Promolux::hideIconAd>, ""},
  };
  return ops;
}

struct FacadeMethod {
  const char* name;
  const char* signature;
};
// Thirteen methods serve the fourteen operations above, because showIconAd and hideIconAd both
// call the Java showIconAd.
constexpr FacadeMethod kFacadeMethods[] = {
    {"bannerAdTop", "()V"},         {"bannerAdBottom", "()V"},  {"hideBanner", "()V"},
    {"bannerHeight", kString},      {"interstitialAd", "()V"},  {"showRectangleBanner", "(I)V"},
    {"rectangleBannerHide", "()V"}, {"moreApps", "()V"},        {"RewardVideoAD", "()V"},
    {"ShowAlertAD", "()V"},         {"isAlertLoaded", kString}, {"isIconLoaded", kString},
    {"showIconAd", "(IIII)V"},
};

// The facade served by the stand-in: void methods do nothing, string methods answer from
// `answers` (a std::string, or nullptr for a null string). Every call is in `calls` (JniFixture),
// and TearDown checks for leaked references and JNI misuse such as a call with an exception
// pending.
class PromoluxTest : public eng::jni::test::JniFixture {
 protected:
  // The icon rectangle's web view goes to the autorelease pool, which the frame loop drains; no
  // frame runs here, so drain it after each test.
  void TearDown() override {
    eng::AutoreleasePool::instance().drain();
    JniFixture::TearDown();
  }
  void serveFacade() {
    for (const FacadeMethod& m : kFacadeMethods) {
      // The lambda is kept and runs after this loop, so it holds its own copy of the name. It
      // reaches answers through the fixture, which lets a test change an answer after registering.
      std::string name = m.name;
      java.registerStaticMethod(kFacade, m.name, m.signature, [this, name](const auto&) {
        auto it = answers.find(name);
        // A method without an entry returns a default Value, which is enough for the void methods.
        // A test that depends on a string sets its answer first.
        return it == answers.end() ? Value{} : it->second;
      });
    }
  }
  void serveThrowingFacade() {
    for (const FacadeMethod& m : kFacadeMethods)
      java.registerStaticMethod(kFacade, m.name, m.signature, [this](const auto&) {
        java.throwJavaException("no fill", "java/lang/IllegalStateException");
        // The value returned beside the exception is a tempting one: a bridge that ignored the
        // exception would read YES and report an ad as loaded, where the fallback is false.
        return Value{std::string("YES")};
      });
  }
  bool exceptionPending() { return java.env()->ExceptionCheck() == JNI_TRUE; }

  // Keyed by the Java method name, not the C++ one: isOverlayADLoaded reads the entry
  // "isAlertLoaded".
  std::map<std::string, Value> answers;
};

TEST_F(PromoluxTest, BannerHeightReadsTheAnswerAsADecimalIntLikeAStream) {
  serveFacade();
  struct Case {
    Value answer;
    int height;
  };
  // Negative heights pass through: judging a usable height is the caller's business.
  const Case cases[] = {
      {std::string("50"), 50},
      {std::string(" 50"), 50},
      {std::string("\t\n 50"), 50},
      {std::string("50abc"), 50},
      {std::string("+7"), 7},
      {std::string("-3"), -3},
      {std::string("0x20"), 0},
      {std::string(""), 0},
      {std::string("abc"), 0},
      {std::string("- 3"), 0},
      {std::string("+-3"), 0},
      {std::string("+"), 0},
      {nullptr, 0},
      {std::string("99999999999"), 0},
      {std::string("2147483647"), 2147483647},
  };
  for (const Case& c : cases) {
    answers["bannerHeight"] = c.answer;
    calls.clear();
    EXPECT_EQ(Promolux::getBannerHeight(), c.height)
        << (std::holds_alternative<std::string>(c.answer) ? std::get<std::string>(c.answer)
                                                          : "null");
    EXPECT_EQ(calls, (std::vector<ObservedCall>{{kFacade, "bannerHeight", kString, {}}}));
  }
}

TEST_F(PromoluxTest, LoadedChecksAreTrueOnlyForExactlyYES) {
  serveFacade();
  struct Case {
    Value answer;
    bool loaded;
  };
  // The last row is four bytes long, with a null byte after YES, and catches a comparison that
  // stops at the null. Its explicit length is needed, as a string built from the literal alone
  // would end before that byte.
  const Case cases[] = {
      {std::string("YES"), true},       {std::string("yes"), false},  {std::string("Yes"), false},
      {std::string("YESS"), false},     {std::string("YES "), false}, {std::string(" YES"), false},
      {std::string("NO"), false},       {std::string(""), false},     {nullptr, false},
      {std::string("YES\0", 4), false},
  };
  const std::pair<const char*, bool (*)()> checks[] = {
      {"isAlertLoaded", &Promolux::isOverlayADLoaded},
      {"isIconLoaded", &Promolux::isIconADLoaded},
  };
  for (const auto& [method, check] : checks) {
    for (const Case& c : cases) {
      answers.clear();
      answers[method] = c.answer;
      calls.clear();
      EXPECT_EQ(check(), c.loaded) << method << " answered "
                                   << (std::holds_alternative<std::string>(c.answer)
                                           ? '"' + std::get<std::string>(c.answer) + '"'
                                           : "null");
      EXPECT_EQ(calls, (std::vector<ObservedCall>{{kFacade, method, kString, {}}}));
    }
  }
}

TEST_F(PromoluxTest, EachVoidOperationCallsItsMethodOnceWithItsArguments) {
  serveFacade();
  struct Case {
    std::function<void()> run;
    ObservedCall expected;
  };
  // kRectangleBannerPopup must arrive in Java as 4. The row with the cast 2 shows that the
  // argument is passed through and not fixed at 4.
  const Case cases[] = {
      {Promolux::showBannerAdsTop, {kFacade, "bannerAdTop", "()V", {}}},
      {Promolux::showBannerAdsBottom, {kFacade, "bannerAdBottom", "()V", {}}},
      {Promolux::hideBannerAds, {kFacade, "hideBanner", "()V", {}}},
      {Promolux::showInterstitialAds, {kFacade, "interstitialAd", "()V", {}}},
      {[] { Promolux::showRectangleBanner(Promolux::kRectangleBannerPopup); },
       {kFacade, "showRectangleBanner", "(I)V", {int32_t{4}}}},
      {[] { Promolux::showRectangleBanner(static_cast<Promolux::rectangleBannerPostion>(2)); },
       {kFacade, "showRectangleBanner", "(I)V", {int32_t{2}}}},
      {Promolux::hideRectangleBanner, {kFacade, "rectangleBannerHide", "()V", {}}},
      {Promolux::showMoreApps, {kFacade, "moreApps", "()V", {}}},
      {Promolux::showRewardAds, {kFacade, "RewardVideoAD", "()V", {}}},
      {Promolux::ShowOverlayAD, {kFacade, "ShowAlertAD", "()V", {}}},
  };
  for (const Case& c : cases) {
    calls.clear();
    c.run();
    EXPECT_EQ(calls, std::vector<ObservedCall>{c.expected}) << c.expected.name;
  }
}

// Frame sizes as the driver's --size sets them, with the game's 1024 x 768 exact-fit design, and
// what Java receives for: an icon centred at (100, 200), 51 x 31 design units (left 74.5, top
// 768 - 215.5 = 552.5); the same icon half off the left edge at x = 10 (left -15.5, which
// truncates toward zero); and hideIconAd, an empty box at the design origin, the bottom-left
// corner of the screen.
struct IconCase {
  eng::Size frame;
  // One row of x, y, width and height for each call, in the order the test makes them: the icon
  // inside the screen, the icon over the left edge, then hideIconAd.
  std::vector<std::vector<int32_t>> sent;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of IconCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const IconCase& c, std::ostream* os) {
  *os << c.frame.width << "x" << c.frame.height;
}

class PromoluxIconTest : public PromoluxTest, public ::testing::WithParamInterface<IconCase> {
 protected:
  void SetUp() override {
    PromoluxTest::SetUp();
    serveFacade();
    eng::Director& d = eng::Director::shared();
    // The Director is shared by all tests in the process, so it is reset here as well as in
    // TearDown.
    d.reset();
    eng::GLView* view = eng::GLView::create("test", GetParam().frame);
    // Exact fit scales each axis on its own: a 1280 x 720 frame gives 1280 / 1024 = 1.25 across
    // and 720 / 768 = 0.9375 down.
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
    d.setOpenGLView(view);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.mainLoop(1.0 / 60);
  }
  void TearDown() override {
    eng::Director::shared().reset();
    PromoluxTest::TearDown();
  }
  // Borrowed, never released by the fixture; kept so that a test can count the scene's children.
  eng::Scene* scene = nullptr;
};

TEST_P(PromoluxIconTest, IconRectangleReachesJavaInFramePixelsTruncatedTowardZero) {
  Promolux::showIconAd(100, 200, 51, 31);
  Promolux::showIconAd(10, 200, 51, 31);
  Promolux::hideIconAd();

  std::vector<ObservedCall> expected;
  for (const auto& r : GetParam().sent)
    expected.push_back({kFacade, "showIconAd", "(IIII)V", {r[0], r[1], r[2], r[3]}});
  EXPECT_EQ(calls, expected);
  // The measuring node is never shown.
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FrameSizes, PromoluxIconTest,
    ::testing::Values(
        IconCase{{1024, 768}, {{74, 552, 51, 31}, {-15, 552, 51, 31}, {0, 768, 0, 0}}},
        // x 1.25, y 0.9375: 93.125, 517.97, 63.75, 29.06 and -19.375.
        IconCase{{1280, 720}, {{93, 517, 63, 29}, {-19, 517, 63, 29}, {0, 720, 0, 0}}},
        IconCase{{2048, 1536}, {{149, 1105, 102, 62}, {-31, 1105, 102, 62}, {0, 1536, 0, 0}}}),
    [](const ::testing::TestParamInfo<IconCase>& param) {
      // The frame size becomes the end of the test's name. GoogleTest allows only letters, digits
      // and underscores there, so the sizes are cast to int to keep a decimal point out.
      return std::to_string(static_cast<int>(param.param.frame.width)) + "x" +
             std::to_string(static_cast<int>(param.param.frame.height));
    });

// A screen made again in place of one made a moment before holds its set-up's requests: while
// any RequestsHeld lives (nested too), no request to show or hide reaches Java, the questions
// still do and answer as ever, and once the last one goes requests reach Java again.
TEST_F(PromoluxTest, HeldRequestsGoNowhereWhileQuestionsAreStillAsked) {
  serveFacade();
  answers["bannerHeight"] = std::string("50");
  answers["isAlertLoaded"] = std::string("YES");
  {
    Promolux::RequestsHeld outer;
    {
      Promolux::RequestsHeld inner;
      for (const Operation& op : allOperations()) op.run();
    }
    Promolux::hideRectangleBanner();
    EXPECT_EQ(Promolux::getBannerHeight(), 50);
  }
  std::vector<std::string> reached;
  for (const ObservedCall& c : calls) reached.push_back(c.name);
  EXPECT_EQ(reached, (std::vector<std::string>{"bannerHeight", "isAlertLoaded", "isIconLoaded",
                                               "bannerHeight"}));
  calls.clear();
  Promolux::showBannerAdsTop();
  EXPECT_EQ(calls, (std::vector<ObservedCall>{{kFacade, "bannerAdTop", "()V", {}}}));
}

TEST_F(PromoluxTest, MissingMethodsMakeEveryOperationAFailedCall) {
  // No facade class at all, then the class with none of the methods (another class's method makes
  // the class exist).
  for (bool classExists : {false, true}) {
    if (classExists)
      java.registerStaticMethod(kFacade, "unrelated", "()V", [](auto&) { return Value{}; });
    for (const Operation& op : allOperations()) {
      EXPECT_EQ(op.run(), op.fallback) << op.label;
      EXPECT_FALSE(exceptionPending()) << op.label;
    }
  }
  // The list is not cleared between the two passes, so this covers both: no operation reached a
  // Java method.
  EXPECT_TRUE(calls.empty());
}

TEST_F(PromoluxTest, ThrowingMethodsAreFailedCallsAndLeaveNoExceptionPending) {
  serveThrowingFacade();
  for (const Operation& op : allOperations()) {
    calls.clear();
    EXPECT_EQ(op.run(), op.fallback) << op.label;
    EXPECT_FALSE(exceptionPending()) << op.label;
    EXPECT_EQ(calls.size(), 1u) << op.label;  // the method was reached
  }
  // Work after a failure is unaffected.
  serveFacade();
  // Reading 50 also relies on serveFacade replacing the throwing methods registered under the same
  // names.
  answers["bannerHeight"] = std::string("50");
  EXPECT_EQ(Promolux::getBannerHeight(), 50);
}

TEST_F(PromoluxTest, OperationsWorkFromAThreadTheVmDoesNotKnowYet) {
  serveFacade();
  answers["bannerHeight"] = std::string("50");
  int height = 0;
  // A new std::thread has no JNI environment, so the bridge has to attach it before it can call
  // Java. Joining at once makes height and calls readable below without a lock.
  std::thread([&] {
    height = Promolux::getBannerHeight();
    Promolux::showBannerAdsTop();
  }).join();
  EXPECT_EQ(height, 50);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PromoluxTest, NoVmMeansFailedCalls) {
  // Without a VM there is no environment to call through, so each operation must return its
  // fallback and not use a null one.
  eng::jni::setJavaVM(nullptr);
  for (const Operation& op : allOperations()) EXPECT_EQ(op.run(), op.fallback) << op.label;
}

// Records the slots it receives; its destructor is how a test notices the bridge destroying it.
class RecordingListener final : public PromoluxRewardListener {
 public:
  explicit RecordingListener(std::vector<std::string>& events, std::string name)
      : events_(events), name_(std::move(name)) {}
  ~RecordingListener() { destroyed_ = true; }
  void onRewardAdLoaded() override { events_.push_back(name_ + ":loaded"); }
  void onRewardAdFailedToLoad() override { events_.push_back(name_ + ":failed"); }
  void onUserEarnedReward() override { events_.push_back(name_ + ":earned"); }
  bool destroyed() const { return destroyed_; }

 private:
  // A reference, so that two listeners can write to one list and the order across them shows. The
  // vector must outlive the listener; the tests pass the fixture's member to listeners that are
  // locals.
  std::vector<std::string>& events_;
  std::string name_;
  bool destroyed_ = false;
};

// Stands in for Java by calling the natives directly, under the names by which JNI binds them. The
// expected lists in the tests depend on this order: loaded, failed, earned.
void fireAllRewardEvents(JNIEnv* env) {
  Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardADLoaded(env, nullptr);
  Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardAdFailedToLoad(env, nullptr);
  Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnUserEarnedReward(env, nullptr);
}

class PromoluxRewardTest : public PromoluxTest {
 protected:
  void TearDown() override {
    // The tests register listeners that are local variables and are gone by now, so the global
    // pointer must be cleared before another event can follow it.
    removePromoluxRewardListener();
    PromoluxTest::TearDown();
  }
  std::vector<std::string> events;
};

TEST_F(PromoluxRewardTest, EventsReachTheCurrentListenerOnlyAndListenersAreNeverDestroyed) {
  EXPECT_EQ(promoluxRewardListener.load(), nullptr);
  fireAllRewardEvents(java.env());  // nobody listening: nothing happens
  EXPECT_TRUE(events.empty());

  RecordingListener first(events, "first"), second(events, "second");
  setPromoluxRewardListener(&first);
  fireAllRewardEvents(java.env());
  // Replaces the first listener without removing it. The next three events must go to the second
  // alone, which makes six entries in all and not nine.
  setPromoluxRewardListener(&second);
  EXPECT_FALSE(first.destroyed());
  fireAllRewardEvents(nullptr);  // the natives use neither argument
  removePromoluxRewardListener();
  fireAllRewardEvents(java.env());
  EXPECT_FALSE(second.destroyed());
  EXPECT_EQ(promoluxRewardListener.load(), nullptr);

  const std::vector<std::string> expected = {"first:loaded",  "first:failed",  "first:earned",
                                             "second:loaded", "second:failed", "second:earned"};
  EXPECT_EQ(events, expected);
}

TEST_F(PromoluxRewardTest, EventsRaisedOnAnotherThreadReachTheListenerOnThatThread) {
  RecordingListener listener(events, "l");
  setPromoluxRewardListener(&listener);
  // No frame runs after the join, yet all three events must be in the list: the natives deliver
  // before they return and do not queue for the game loop. A listener therefore cannot assume that
  // it is called on the game's thread.
  std::thread([] { fireAllRewardEvents(nullptr); }).join();
  EXPECT_EQ(events, (std::vector<std::string>{"l:loaded", "l:failed", "l:earned"}));
}

// Throws one standard exception and one plain int, so a native that caught only std::exception
// would let the second escape. A C++ exception must not unwind into the Java frames that called
// the native.
class ThrowingListener final : public PromoluxRewardListener {
 public:
  void onRewardAdLoaded() override { throw std::runtime_error("listener failed"); }
  void onRewardAdFailedToLoad() override { throw 1; }
  void onUserEarnedReward() override { ++earned; }
  int earned = 0;
};

TEST_F(PromoluxRewardTest, AListenerThatThrowsLosesThatEventOnly) {
  ThrowingListener listener;
  setPromoluxRewardListener(&listener);
  fireAllRewardEvents(java.env());
  // The third event still arrives after two failures, so a throw does not unregister the listener.
  EXPECT_EQ(listener.earned, 1);
  EXPECT_FALSE(exceptionPending());
}

}  // namespace
