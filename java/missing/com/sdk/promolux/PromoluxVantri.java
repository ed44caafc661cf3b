package com.sdk.promolux;

/**
 * A facade without any of the methods the game calls, for checking that the native bridge treats
 * every missing method as a failed call. Put ahead of the real facade on the class path.
 */
public final class PromoluxVantri {
  private PromoluxVantri() {}
}
