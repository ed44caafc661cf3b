package com.sdk.promolux;

/**
 * The rewarded-video side of the ad service. Its three native methods are the game's; the ad
 * network would call them as its events arrive, on a thread of its own. Without a network the
 * fire methods raise the events on demand.
 *
 * <p>Loading this class loads the game's native library named by the system property
 * "promolux.native.library" (an absolute path), if it is set, so that the natives bind by their
 * standard JNI names. An app that loads the library itself leaves the property unset.
 */
public final class PromoluxRewardedAdmob {
  public static final String LIBRARY_PROPERTY = "promolux.native.library";

  static {
    String library = System.getProperty(LIBRARY_PROPERTY);
    if (library != null && !library.isEmpty()) {
      System.load(library);
    }
  }

  private PromoluxRewardedAdmob() {}

  static native void PromoluxOnRewardADLoaded();

  static native void PromoluxOnRewardAdFailedToLoad();

  static native void PromoluxOnUserEarnedReward();

  public static void fireRewardAdLoaded() {
    PromoluxOnRewardADLoaded();
  }

  public static void fireRewardAdFailedToLoad() {
    PromoluxOnRewardAdFailedToLoad();
  }

  public static void fireUserEarnedReward() {
    PromoluxOnUserEarnedReward();
  }

  /**
   * Raises the three events in slot order on a new Java thread, as an ad network would, and waits
   * for it to finish.
   */
  public static void fireAllOnNewThread() throws InterruptedException {
    Thread t =
        new Thread(
            () -> {
              fireRewardAdLoaded();
              fireRewardAdFailedToLoad();
              fireUserEarnedReward();
            },
            "promolux-rewards");
    t.start();
    t.join();
  }
}
