#include "game/ads/Promolux.h"

#include <cctype>
#include <charconv>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/jni/JniSupport.h"
#include "engine/ui/WebView.h"

std::atomic<PromoluxRewardListener*> promoluxRewardListener{nullptr};

namespace {

constexpr const char* kFacadeClass = "com/sdk/promolux/PromoluxVantri";
constexpr const char* kStringResult = "()Ljava/lang/String;";

// A facade method that throws must not leave its exception pending for whatever JNI call comes
// next on this thread, so every call is followed by this check. Returns true if the call threw.
bool threw(JNIEnv* env) {
  return eng::jni::clearPendingException(env);
}

int requestsHeld = 0;  // live Promolux::RequestsHeld

template <class... Args>
void callVoid(const char* name, const char* signature, Args... args) {
  if (requestsHeld > 0) return;
  eng::jni::StaticMethodInfo info;
  if (!eng::jni::getStaticMethodInfo(info, kFacadeClass, name, signature)) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID, args...);
  threw(info.env);
  info.env->DeleteLocalRef(info.classID);
}

// The answer of a ()Ljava/lang/String; method; nullopt when the method is missing or throws. A null
// answer reads as the empty string.
std::optional<std::string> callString(const char* name) {
  eng::jni::StaticMethodInfo info;
  if (!eng::jni::getStaticMethodInfo(info, kFacadeClass, name, kStringResult)) return std::nullopt;
  JNIEnv* env = info.env;
  auto answer = static_cast<jstring>(env->CallStaticObjectMethod(info.classID, info.methodID));
  std::optional<std::string> text;
  if (!threw(env)) text = eng::jni::jstringToUtf8(env, answer);
  if (answer) env->DeleteLocalRef(answer);
  env->DeleteLocalRef(info.classID);
  return text;
}

bool isYes(const std::optional<std::string>& answer) {
  return answer && *answer == "YES";
}

// Truncation toward zero, with NaN as 0 and values beyond the int range clamped, where a plain
// cast would be undefined.
jint truncateToJint(float v) {
  if (std::isnan(v)) return 0;
  constexpr double kMin = std::numeric_limits<jint>::min();
  constexpr double kMax = std::numeric_limits<jint>::max();
  double t = std::trunc(static_cast<double>(v));
  if (t <= kMin) return std::numeric_limits<jint>::min();
  if (t >= kMax) return std::numeric_limits<jint>::max();
  return static_cast<jint>(t);
}

void sendIconRect(float x, float y, float width, float height) {
  // The conversion the engine offers works on a node's box, so a throwaway web view stands in for
  // the native icon view; the autorelease pool frees it at the end of the frame.
  eng::WebView* box = eng::WebView::create();
  box->setPosition(x, y);
  box->setContentSize({width, height});
  box->setBackgroundTransparent(true);
  box->setTouchEnabled(true);
  box->setSwallowTouches(true);
  eng::Rect r = eng::nodeBoxToScreenRect(box);
  callVoid("showIconAd", "(IIII)V", truncateToJint(r.origin.x), truncateToJint(r.origin.y),
           truncateToJint(r.size.width), truncateToJint(r.size.height));
}

}  // namespace

Promolux::RequestsHeld::RequestsHeld() {
  ++requestsHeld;
}

Promolux::RequestsHeld::~RequestsHeld() {
  --requestsHeld;
}

void Promolux::showBannerAdsTop() {
  callVoid("bannerAdTop", "()V");
}

void Promolux::showBannerAdsBottom() {
  callVoid("bannerAdBottom", "()V");
}

void Promolux::hideBannerAds() {
  callVoid("hideBanner", "()V");
}

int Promolux::getBannerHeight() {
  std::optional<std::string> answer = callString("bannerHeight");
  if (!answer) return 0;
  // A number after any spaces, whatever follows it, in no locale's grouping; none, or one beyond
  // int, counts as no banner rather than a clamped value.
  const char* p = answer->data();
  const char* end = p + answer->size();
  while (p != end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-') ++p;
  int height = 0;
  if (std::from_chars(p, end, height).ec != std::errc()) return 0;
  return height;
}

void Promolux::showInterstitialAds() {
  callVoid("interstitialAd", "()V");
}

void Promolux::showRectangleBanner(rectangleBannerPostion position) {
  callVoid("showRectangleBanner", "(I)V", static_cast<jint>(position));
}

void Promolux::hideRectangleBanner() {
  callVoid("rectangleBannerHide", "()V");
}

void Promolux::showMoreApps() {
  callVoid("moreApps", "()V");
}

void Promolux::showRewardAds() {
  callVoid("RewardVideoAD", "()V");
}

void Promolux::ShowOverlayAD() {
  callVoid("ShowAlertAD", "()V");
}

bool Promolux::isOverlayADLoaded() {
  return isYes(callString("isAlertLoaded"));
}

bool Promolux::isIconADLoaded() {
  return isYes(callString("isIconLoaded"));
}

void Promolux::showIconAd(float x, float y, float width, float height) {
  sendIconRect(x, y, width, height);
}

void Promolux::hideIconAd() {
  sendIconRect(0, 0, 0, 0);
}

void setPromoluxRewardListener(PromoluxRewardListener* listener) {
  promoluxRewardListener.store(listener, std::memory_order_release);
}

void removePromoluxRewardListener() {
  promoluxRewardListener.store(nullptr, std::memory_order_release);
}

namespace {

// A C++ exception must not unwind into the Java frames that called a native; a listener that
// throws has its event dropped.
template <void (PromoluxRewardListener::*Event)()>
void forwardReward() noexcept {
  PromoluxRewardListener* listener = promoluxRewardListener.load(std::memory_order_acquire);
  if (!listener) return;
  try {
    (listener->*Event)();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardADLoaded(JNIEnv*, jobject) {
  forwardReward<&PromoluxRewardListener::onRewardAdLoaded>();
}

JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardAdFailedToLoad(JNIEnv*, jobject) {
  forwardReward<&PromoluxRewardListener::onRewardAdFailedToLoad>();
}

JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnUserEarnedReward(JNIEnv*, jobject) {
  forwardReward<&PromoluxRewardListener::onUserEarnedReward>();
}

}  // extern "C"
