#include "platform/common/AdFacadeStandIn.h"

#include <string>

namespace platform {

void registerAdFacadeStandIn(eng::jni::JavaStandIn& java, std::function<int()> bannerHeight) {
  using Value = eng::jni::JavaStandIn::Value;
  auto nothing = [](const std::vector<Value>&) { return Value{}; };
  struct VoidMethod {
    const char* name;
    const char* signature;
  };
  constexpr VoidMethod kVoidMethods[] = {
      {"bannerAdTop", "()V"},    {"bannerAdBottom", "()V"},       {"hideBanner", "()V"},
      {"interstitialAd", "()V"}, {"showRectangleBanner", "(I)V"}, {"rectangleBannerHide", "()V"},
      {"moreApps", "()V"},       {"RewardVideoAD", "()V"},        {"ShowAlertAD", "()V"},
      {"showIconAd", "(IIII)V"},
  };
  // One handler fits every row because it ignores its arguments, so "(IIII)V" needs no more care
  // than "()V".
  for (const VoidMethod& m : kVoidMethods)
    java.registerStaticMethod(kAdFacadeClass, m.name, m.signature, nothing);

  java.registerStaticMethod(kAdFacadeClass, "bannerHeight", "()Ljava/lang/String;",
                            [height = std::move(bannerHeight)](const std::vector<Value>&) {
                              // An empty function counts as height 0, so the answer is "0"; a host
                              // returning 50 gives "50".
                              return Value{std::to_string(height ? height() : 0)};
                            });
  auto no = [](const std::vector<Value>&) { return Value{std::string("NO")}; };
  java.registerStaticMethod(kAdFacadeClass, "isAlertLoaded", "()Ljava/lang/String;", no);
  java.registerStaticMethod(kAdFacadeClass, "isIconLoaded", "()Ljava/lang/String;", no);
}

}  // namespace platform
