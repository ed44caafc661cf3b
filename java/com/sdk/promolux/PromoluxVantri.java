package com.sdk.promolux;

import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The app's ad facade as the native bridge sees it: one static method per request. This build has
 * no ad network behind it; every call is recorded as "name(args)" in arrival order, and the three
 * string answers are whatever was last set (null allowed, meaning the method returns null).
 * Thread-safe: the bridge may call from any attached thread.
 */
public final class PromoluxVantri {
  private static final List<String> calls = new ArrayList<>();
  private static final Set<String> throwing = ConcurrentHashMap.newKeySet();
  private static volatile String bannerHeightAnswer = "0";
  private static volatile String alertLoadedAnswer = "NO";
  private static volatile String iconLoadedAnswer = "NO";

  private PromoluxVantri() {}

  public static void bannerAdTop() {
    record("bannerAdTop", "");
  }

  public static void bannerAdBottom() {
    record("bannerAdBottom", "");
  }

  public static void hideBanner() {
    record("hideBanner", "");
  }

  /** The banner's height as decimal text, in pixels. */
  public static String bannerHeight() {
    record("bannerHeight", "");
    return bannerHeightAnswer;
  }

  public static void interstitialAd() {
    record("interstitialAd", "");
  }

  public static void showRectangleBanner(int position) {
    record("showRectangleBanner", Integer.toString(position));
  }

  public static void rectangleBannerHide() {
    record("rectangleBannerHide", "");
  }

  public static void moreApps() {
    record("moreApps", "");
  }

  public static void RewardVideoAD() {
    record("RewardVideoAD", "");
  }

  public static void ShowAlertAD() {
    record("ShowAlertAD", "");
  }

  /** "YES" when an overlay ad is ready. */
  public static String isAlertLoaded() {
    record("isAlertLoaded", "");
    return alertLoadedAnswer;
  }

  /** "YES" when an icon ad is ready. */
  public static String isIconLoaded() {
    record("isIconLoaded", "");
    return iconLoadedAnswer;
  }

  /** The icon's screen rectangle in pixels, top measured down from the top edge; 0x0 hides it. */
  public static void showIconAd(int left, int top, int width, int height) {
    record("showIconAd", left + "," + top + "," + width + "," + height);
  }

  // Controls for tests and hosts without an ad network.

  public static void setBannerHeight(String answer) {
    bannerHeightAnswer = answer;
  }

  public static void setAlertLoaded(String answer) {
    alertLoadedAnswer = answer;
  }

  public static void setIconLoaded(String answer) {
    iconLoadedAnswer = answer;
  }

  /** Makes the method `name` throw an IllegalStateException (after recording the call) or stop. */
  public static void setThrowing(String name, boolean shouldThrow) {
    if (shouldThrow) {
      throwing.add(name);
    } else {
      throwing.remove(name);
    }
  }

  /** The calls recorded since the last take, oldest first, one per line; clears the record. */
  public static String takeCalls() {
    synchronized (calls) {
      String all = String.join("\n", calls);
      calls.clear();
      return all;
    }
  }

  /** Back to the initial state: no calls, answers "0", "NO", "NO", nothing throws. */
  public static void reset() {
    synchronized (calls) {
      calls.clear();
    }
    throwing.clear();
    bannerHeightAnswer = "0";
    alertLoadedAnswer = "NO";
    iconLoadedAnswer = "NO";
  }

  private static void record(String name, String args) {
    synchronized (calls) {
      calls.add(name + "(" + args + ")");
    }
    if (throwing.contains(name)) {
      throw new IllegalStateException(name + " failed");
    }
  }
}
