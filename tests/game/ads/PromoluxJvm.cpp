// The ad bridge against a real Java VM: the facade and rewarded-video classes from java/, the
// game's native library loaded by the rewarded-video class (so the natives bind by their JNI
// names), and every bridge operation checked against what the Java side recorded.
//
// One VM per process: it is created once in a global environment and shared by every test. Run
// with --facade=missing to put a facade without any method ahead of the real one on the class
// path; the tests of the other mode then skip.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/jni/JniSupport.h"
#include "game/ads/Promolux.h"

namespace {

bool missingFacade = false;
JavaVM* vm = nullptr;

// Everything the VM prints (through its vfprintf hook): -Xcheck:jni reports JNI misuse there, such
// as a call made with an exception pending or an exception left unchecked after a call.
std::mutex vmOutputMutex;
std::string vmOutput;

jint JNICALL captureVmOutput(FILE*, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return n;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  std::lock_guard lock(vmOutputMutex);
  vmOutput += text;
  return n;
}

std::string takeVmOutput() {
  std::lock_guard lock(vmOutputMutex);
  return std::exchange(vmOutput, {});
}

JNIEnv* env() {
  return eng::jni::currentEnv();
}

// Fails the test (with Java's stack trace in the output) if the test's own JNI calls threw.
void expectNoJavaException(const char* what) {
  JNIEnv* e = env();
  if (e->ExceptionCheck()) {
    e->ExceptionDescribe();
    e->ExceptionClear();
    ADD_FAILURE() << what << " threw in Java";
  }
}

// Calls a static method of a test-side Java class directly (not through the bridge).
template <class... Args>
void callJavaVoid(const char* cls, const char* name, const char* signature, Args... args) {
  JNIEnv* e = env();
  jclass c = e->FindClass(cls);
  if (!c) return expectNoJavaException(cls);
  jmethodID m = e->GetStaticMethodID(c, name, signature);
  if (m) e->CallStaticVoidMethod(c, m, args...);
  expectNoJavaException(name);
  e->DeleteLocalRef(c);
}

constexpr const char* kFacade = "com/sdk/promolux/PromoluxVantri";
constexpr const char* kRewarded = "com/sdk/promolux/PromoluxRewardedAdmob";

// The facade's test controls.
void setFacadeAnswer(const char* setter, const char* answer) {
  JNIEnv* e = env();
  jstring s = answer ? e->NewStringUTF(answer) : nullptr;
  callJavaVoid(kFacade, setter, "(Ljava/lang/String;)V", s);
  if (s) e->DeleteLocalRef(s);
}

void setFacadeThrowing(const char* method, bool shouldThrow) {
  JNIEnv* e = env();
  jstring s = e->NewStringUTF(method);
  callJavaVoid(kFacade, "setThrowing", "(Ljava/lang/String;Z)V", s,
               static_cast<jboolean>(shouldThrow ? JNI_TRUE : JNI_FALSE));
  e->DeleteLocalRef(s);
}

std::vector<std::string> takeFacadeCalls() {
  JNIEnv* e = env();
  std::vector<std::string> calls;
  jclass c = e->FindClass(kFacade);
  if (!c) {
    expectNoJavaException("FindClass");
    return calls;
  }
  jmethodID m = e->GetStaticMethodID(c, "takeCalls", "()Ljava/lang/String;");
  jobject all = m ? e->CallStaticObjectMethod(c, m) : nullptr;
  expectNoJavaException("takeCalls");
  std::istringstream lines(eng::jni::jstringToUtf8(e, static_cast<jstring>(all)));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  if (all) e->DeleteLocalRef(all);
  e->DeleteLocalRef(c);
  return calls;
}

class JvmEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string classPath = "-Djava.class.path=";
    if (missingFacade) classPath += TS_PROMOLUX_MISSING_JAR ":";
    classPath += TS_PROMOLUX_JAR;
    std::string library = "-Dpromolux.native.library=" TS_NATIVE_LIBRARY;
    std::string checkJni = "-Xcheck:jni", hook = "vfprintf";
    // Small and quick to start: the tests need neither a big heap nor the optimising compiler.
    std::string serialGc = "-XX:+UseSerialGC", quickJit = "-XX:TieredStopAtLevel=1",
                heap = "-Xmx64m", noPerfData = "-XX:-UsePerfData";
    JavaVMOption options[] = {
        {classPath.data(), nullptr}, {library.data(), nullptr},
        {checkJni.data(), nullptr},  {hook.data(), reinterpret_cast<void*>(&captureVmOutput)},
        {serialGc.data(), nullptr},  {quickJit.data(), nullptr},
        {heap.data(), nullptr},      {noPerfData.data(), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    void* mainEnv = nullptr;
    ASSERT_EQ(JNI_CreateJavaVM(&vm, &mainEnv, &args), JNI_OK) << takeVmOutput();
    eng::jni::setJavaVM(vm);

    // Initialising the rewarded-video class runs its System.load of the game's native library.
    JNIEnv* e = env();
    jclass rewarded = e->FindClass(kRewarded);
    ASSERT_NE(rewarded, nullptr);
    EXPECT_NE(e->GetStaticMethodID(rewarded, "fireRewardAdLoaded", "()V"), nullptr);
    expectNoJavaException("loading the native library");
    e->DeleteLocalRef(rewarded);
  }

  void TearDown() override {
    eng::jni::setJavaVM(nullptr);
    if (vm) vm->DestroyJavaVM();
    vm = nullptr;
  }
};

// Every bridge operation with its result as text ("" for void) and the result of a failed call.
struct Operation {
  const char* javaMethod;
  std::function<std::string()> run;
  const char* fallback;
};

std::string text(bool b) {
  return b ? "true" : "false";
}

template <void (*Op)()>
std::string voidOp() {
  Op();
  return {};
}

const std::vector<Operation>& allOperations() {
  static const std::vector<Operation> ops = {
      {"bannerAdTop", voidOp<&Promolux::showBannerAdsTop>, ""},
      {"bannerAdBottom", voidOp<&Promolux::showBannerAdsBottom>, ""},
      {"hideBanner", voidOp<&Promolux::hideBannerAds>, ""},
      {"bannerHeight", [] { return std::to_string(Promolux::getBannerHeight()); }, "0"},
      {"interstitialAd", voidOp<&Promolux::showInterstitialAds>, ""},
      {"showRectangleBanner",
       [] {
         Promolux::showRectangleBanner(Promolux::kRectangleBannerPopup);
         return std::string();
       },
       ""},
      {"rectangleBannerHide", voidOp<&Promolux::hideRectangleBanner>, ""},
      {"moreApps", voidOp<&Promolux::showMoreApps>, ""},
      {"RewardVideoAD", voidOp<&Promolux::showRewardAds>, ""},
      {"ShowAlertAD", voidOp<&Promolux::ShowOverlayAD>, ""},
      {"isAlertLoaded", [] { return text(Promolux::isOverlayADLoaded()); }, "false"},
      {"isIconLoaded", [] { return text(Promolux::isIconADLoaded()); }, "false"},
      {"showIconAd",
       [] {
         Promolux::showIconAd(100, 200, 51, 31);
         return std::string();
       },
       ""},
      {"showIconAd", voidOp<&Promolux::hideIconAd>, ""},
  };
  return ops;
}

// Resets the facade and the engine's view (1024 x 768 frame, 1024 x 768 exact-fit design) before
// each test; after it, checks that no Java exception was left pending and that -Xcheck:jni had
// nothing to say.
class JvmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(vm, nullptr) << "no Java VM";
    if (!missingFacade) callJavaVoid(kFacade, "reset", "()V");
    useFrame({1024, 768});
    takeVmOutput();
  }
  void TearDown() override {
    removePromoluxRewardListener();
    eng::Director::shared().reset();
    EXPECT_FALSE(env()->ExceptionCheck()) << "a Java exception was left pending";
    env()->ExceptionClear();
    std::string output = takeVmOutput();
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_EQ(output.find("FATAL"), std::string::npos) << output;
  }
  static void useFrame(eng::Size frame) {
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::GLView* view = eng::GLView::create("test", frame);
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
    d.setOpenGLView(view);
  }
  static bool pending() { return env()->ExceptionCheck() == JNI_TRUE; }
};

class PromoluxJvm : public JvmTest {
 protected:
  void SetUp() override {
    if (missingFacade) GTEST_SKIP() << "runs with the full facade only";
    JvmTest::SetUp();
  }
};

TEST_F(PromoluxJvm, EveryOperationReachesTheFacadeWithItsArguments) {
  for (const Operation& op : allOperations()) op.run();
  useFrame({1280, 720});
  Promolux::showIconAd(100, 200, 51, 31);

  const std::vector<std::string> expected = {
      "bannerAdTop()",
      "bannerAdBottom()",
      "hideBanner()",
      "bannerHeight()",
      "interstitialAd()",
      "showRectangleBanner(4)",
      "rectangleBannerHide()",
      "moreApps()",
      "RewardVideoAD()",
      "ShowAlertAD()",
      "isAlertLoaded()",
      "isIconLoaded()",
      "showIconAd(74,552,51,31)",  // centre (100, 200), 51 x 31, at 1024 x 768
      "showIconAd(0,768,0,0)",     // hideIconAd
      "showIconAd(93,517,63,29)",  // the same icon at 1280 x 720
  };
  EXPECT_EQ(takeFacadeCalls(), expected);
}

TEST_F(PromoluxJvm, BannerHeightAnswersReadAsDecimalInts) {
  const std::pair<const char*, int> cases[] = {
      {"50", 50}, {" 50", 50}, {"50abc", 50}, {"-3", -3}, {"", 0}, {"abc", 0}, {nullptr, 0},
  };
  for (const auto& [answer, height] : cases) {
    setFacadeAnswer("setBannerHeight", answer);
    EXPECT_EQ(Promolux::getBannerHeight(), height) << (answer ? answer : "null");
  }
}

TEST_F(PromoluxJvm, LoadedAnswersAreTrueOnlyForExactlyYES) {
  const std::pair<const char*, bool> cases[] = {
      {"YES", true}, {"yes", false}, {"YESS", false},  {"YES ", false},
      {"NO", false}, {"", false},    {nullptr, false},
  };
  for (const auto& [answer, loaded] : cases) {
    setFacadeAnswer("setAlertLoaded", answer);
    setFacadeAnswer("setIconLoaded", answer);
    EXPECT_EQ(Promolux::isOverlayADLoaded(), loaded) << (answer ? answer : "null");
    EXPECT_EQ(Promolux::isIconADLoaded(), loaded) << (answer ? answer : "null");
  }
}

TEST_F(PromoluxJvm, AThrowingMethodIsAFailedCallAndLeavesNoExceptionPending) {
  setFacadeAnswer("setBannerHeight", "50");
  setFacadeAnswer("setAlertLoaded", "YES");
  setFacadeAnswer("setIconLoaded", "YES");
  for (const Operation& op : allOperations()) {
    setFacadeThrowing(op.javaMethod, true);
    EXPECT_EQ(op.run(), op.fallback) << op.javaMethod;
    EXPECT_FALSE(pending()) << op.javaMethod;
    setFacadeThrowing(op.javaMethod, false);
    // The method was reached, and the next call works.
    EXPECT_EQ(takeFacadeCalls().size(), 1u) << op.javaMethod;
    EXPECT_EQ(Promolux::getBannerHeight(), 50) << "after " << op.javaMethod;
    takeFacadeCalls();
  }
}

TEST_F(PromoluxJvm, OperationsWorkFromANativeThreadTheVmDoesNotKnowYet) {
  setFacadeAnswer("setBannerHeight", "50");
  int height = 0;
  std::thread([&] {
    height = Promolux::getBannerHeight();
    Promolux::showBannerAdsTop();
  }).join();
  EXPECT_EQ(height, 50);
  EXPECT_EQ(takeFacadeCalls(), (std::vector<std::string>{"bannerHeight()", "bannerAdTop()"}));
}

class RecordingListener final : public PromoluxRewardListener {
 public:
  void onRewardAdLoaded() override { record("loaded"); }
  void onRewardAdFailedToLoad() override { record("failed"); }
  void onUserEarnedReward() override { record("earned"); }
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;

 private:
  void record(const char* event) {
    std::lock_guard lock(mutex_);
    events.push_back(event);
    threads.push_back(std::this_thread::get_id());
  }
  std::mutex mutex_;
};

void fireFromJava() {
  callJavaVoid(kRewarded, "fireRewardAdLoaded", "()V");
  callJavaVoid(kRewarded, "fireRewardAdFailedToLoad", "()V");
  callJavaVoid(kRewarded, "fireUserEarnedReward", "()V");
}

TEST_F(PromoluxJvm, RewardEventsFromJavaReachTheCurrentListener) {
  fireFromJava();  // no listener: nothing happens, nothing breaks

  RecordingListener first, second;
  setPromoluxRewardListener(&first);
  fireFromJava();
  setPromoluxRewardListener(&second);
  // An ad network raises its events on a thread of its own.
  callJavaVoid(kRewarded, "fireAllOnNewThread", "()V");
  removePromoluxRewardListener();
  fireFromJava();

  const std::vector<std::string> all = {"loaded", "failed", "earned"};
  EXPECT_EQ(first.events, all);
  EXPECT_EQ(second.events, all);
  for (std::thread::id t : first.threads) EXPECT_EQ(t, std::this_thread::get_id());
  for (std::thread::id t : second.threads) EXPECT_NE(t, std::this_thread::get_id());
}

class PromoluxJvmMissingFacade : public JvmTest {
 protected:
  void SetUp() override {
    if (!missingFacade) GTEST_SKIP() << "runs with --facade=missing only";
    JvmTest::SetUp();
  }
};

TEST_F(PromoluxJvmMissingFacade, EveryOperationIsAFailedCallAndLeavesNoExceptionPending) {
  for (const Operation& op : allOperations()) {
    EXPECT_EQ(op.run(), op.fallback) << op.javaMethod;
    EXPECT_FALSE(pending()) << op.javaMethod;
  }
  // The natives still bind and deliver.
  RecordingListener listener;
  setPromoluxRewardListener(&listener);
  fireFromJava();
  EXPECT_EQ(listener.events, (std::vector<std::string>{"loaded", "failed", "earned"}));
}

}  // namespace

// HotSpot takes SIGSEGV and SIGBUS for its own null checks and safepoints, and keeps memory until
// exit that LeakSanitizer would report; under AddressSanitizer these defaults leave both to it,
// also when the binary is run by hand (ctest sets the same through ASAN_OPTIONS).
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:allow_user_segv_handler=1:detect_leaks=0";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--facade=missing") {
      missingFacade = true;
    } else {
      std::fprintf(stderr, "usage: %s [gtest options] [--facade=missing]\n", argv[0]);
      return 2;
    }
  }
  ::testing::AddGlobalTestEnvironment(new JvmEnvironment);
  return RUN_ALL_TESTS();
}
