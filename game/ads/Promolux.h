// The native side of the app's ad and promotion service. Every request becomes a call of a static
// method of the Java facade "com/sdk/promolux/PromoluxVantri" through the engine's JNI support
// (engine/jni/JniSupport.h), on the calling thread's JNI environment; the few string answers are
// turned into native values. Rewarded-video events come back through the three Java_ natives below
// and are forwarded to the current PromoluxRewardListener.
//
// Failure contract: a facade method that cannot be found, or that throws, counts as a failed call:
// a void operation does nothing, getBannerHeight returns 0, the loaded checks return false. No
// Java exception is ever left pending, and nothing is reported or logged.
#pragma once

#include <jni.h>

#include <atomic>

class Promolux {
 public:
  // Where the Java side puts the rectangle banner, passed to Java as the int value; what a value
  // means is the Java side's business, so only the one the game uses has a name: 4, the position
  // under the leave popup. Other values may be cast in and are passed through unchanged.
  enum rectangleBannerPostion : int {
    kRectangleBannerPopup = 4,
  };

  Promolux() = delete;

  // While one lives, the facade's requests that show or hide something (every void method
  // below) go nowhere; its questions (the banner height, what is loaded) are still asked. For a
  // host that makes a screen again in place of one made a moment before, which the child sees
  // enter once (the web page, once the screen's pictures have landed): the first one's set-up
  // made the requests already. Game thread only; they nest.
  class RequestsHeld {
   public:
    RequestsHeld();
    ~RequestsHeld();
    RequestsHeld(const RequestsHeld&) = delete;
    RequestsHeld& operator=(const RequestsHeld&) = delete;
  };

  static void showBannerAdsTop();     // "bannerAdTop" ()V
  static void showBannerAdsBottom();  // "bannerAdBottom" ()V
  static void hideBannerAds();        // "hideBanner" ()V
  // "bannerHeight" ()Ljava/lang/String;, read as a decimal int the way an input string stream
  // reads one (leading white space, optional sign, digits up to the first other character). The
  // unit is whatever the Java side reports; any number, negative included, is passed through as
  // is, so callers decide what a usable height is. 0 for a failed call or a non-number.
  static int getBannerHeight();
  static void showInterstitialAds();                                 // "interstitialAd" ()V
  static void showRectangleBanner(rectangleBannerPostion position);  // "showRectangleBanner" (I)V
  static void hideRectangleBanner();                                 // "rectangleBannerHide" ()V
  static void showMoreApps();                                        // "moreApps" ()V
  static void showRewardAds();                                       // "RewardVideoAD" ()V
  static void ShowOverlayAD();                                       // "ShowAlertAD" ()V
  // "isAlertLoaded" / "isIconLoaded" ()Ljava/lang/String;: true only for exactly "YES".
  static bool isOverlayADLoaded();
  static bool isIconADLoaded();
  // "showIconAd" (IIII)V. (x, y) is the icon's centre and (width, height) its size, in the running
  // scene's design units; Java receives the frame-pixel rectangle left, top (down from the top of
  // the screen), width, height, each truncated toward zero. Must run on the game thread (it makes a
  // transient, autoreleased engine node to convert the rectangle).
  static void showIconAd(float x, float y, float width, float height);
  // The same call with an empty rectangle at (0, 0).
  static void hideIconAd();
};

// Receives rewarded-video events. Called on the thread the Java side raises them on (not
// necessarily the game thread); an implementation that changes game state must hand the work over
// to the game thread itself. Not owned by the bridge, and never destroyed through this interface.
class PromoluxRewardListener {
 public:
  virtual void onRewardAdLoaded() = 0;
  virtual void onRewardAdFailedToLoad() = 0;
  virtual void onUserEarnedReward() = 0;

 protected:
  ~PromoluxRewardListener() = default;
};

// The current listener, or nullptr (the initial value). Atomic because the natives read it on the
// Java caller's thread while the game thread may set or remove it. Not owned: whoever installs a
// listener removes it before destroying it (removal does not wait for a callback already running
// on another thread).
extern std::atomic<PromoluxRewardListener*> promoluxRewardListener;

// Stores `listener` (not owned; nullptr allowed), replacing any earlier one without destroying it.
void setPromoluxRewardListener(PromoluxRewardListener* listener);
// Sets the listener to nullptr; destroys nothing.
void removePromoluxRewardListener();

// Bound by the standard JNI names to the native methods of com.sdk.promolux.PromoluxRewardedAdmob.
// Each ignores its arguments and calls the listener's matching operation if one is set.
extern "C" {
JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardADLoaded(JNIEnv*, jobject);
JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnRewardAdFailedToLoad(JNIEnv*, jobject);
JNIEXPORT void JNICALL
Java_com_sdk_promolux_PromoluxRewardedAdmob_PromoluxOnUserEarnedReward(JNIEnv*, jobject);
}
