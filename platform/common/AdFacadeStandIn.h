// The ad facade the game calls through JNI ("com/sdk/promolux/PromoluxVantri"), served in-process
// for hosts without a Java VM. Every method answers at once: the void ones do nothing, the
// banner height is what the host says, and nothing else ever reports "YES" (no ad is loaded).
#pragma once

#include <functional>

#include "engine/jni/JavaStandIn.h"

namespace platform {

inline constexpr const char* kAdFacadeClass = "com/sdk/promolux/PromoluxVantri";

// bannerHeight: asked at every "bannerHeight" call, answered as a decimal string.
void registerAdFacadeStandIn(eng::jni::JavaStandIn& java, std::function<int()> bannerHeight);

}  // namespace platform
