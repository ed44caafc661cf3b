// The ad modes through the real bridge: the game's Promolux calls reach the Java stand-in, which
// the demo ads serve.
#include <gtest/gtest.h>

#include "engine/jni/JavaStandIn.h"
#include "engine/jni/JniSupport.h"
#include "game/ads/Promolux.h"
#include "platform/common/AdFacadeStandIn.h"
#include "platform/desktop/DemoAds.h"

namespace {

using desktop::AdsMode;
using desktop::DemoAds;

struct Facade {
  explicit Facade(AdsMode mode) : ads(mode, [this](int h) { height = h; }) {
    platform::registerAdFacadeStandIn(java, [this] { return height; });
    ads.registerJava(java);
    eng::jni::setJavaVM(java.vm());
  }
  // Clears the global VM pointer before the members go, so that no later call reaches a destroyed
  // java.
  ~Facade() { eng::jni::setJavaVM(nullptr); }
  eng::jni::JavaStandIn java;
  int height = 0;
  DemoAds ads;
};

TEST(DemoAds, NoneShowsNothingAndTheBannerHeightStaysZero) {
  Facade f(AdsMode::None);
  Promolux::showBannerAdsTop();
  Promolux::showInterstitialAds();
  Promolux::showMoreApps();
  f.ads.update(5);
  EXPECT_EQ(Promolux::getBannerHeight(), 0);
  EXPECT_TRUE(f.ads.overlay().empty());
  EXPECT_FALSE(f.ads.takeTap());
}

TEST(DemoAds, TheBannerLoadsForASecondThenReportsItsHeight) {
  Facade f(AdsMode::Demo);
  // The clock is absolute seconds, not a step. The request comes at 2, so 2.5 is still loading and
  // 3.0 is the first moment the banner may show.
  f.ads.update(2);
  Promolux::showBannerAdsTop();
  f.ads.update(2.5);
  EXPECT_FALSE(f.ads.bannerShown());
  EXPECT_EQ(Promolux::getBannerHeight(), 0);
  f.ads.update(3.0);
  EXPECT_TRUE(f.ads.bannerShown());
  EXPECT_EQ(Promolux::getBannerHeight(), 50);
  ASSERT_FALSE(f.ads.overlay().empty());
  // The overlay's y axis points up: a top edge of 768 puts the banner against the top of the
  // screen.
  EXPECT_EQ(f.ads.overlay().front().rect.maxY(), 768);
  // The leave popup swaps it for the rectangle banner, and back.
  Promolux::hideBannerAds();
  Promolux::showRectangleBanner(Promolux::kRectangleBannerPopup);
  EXPECT_FALSE(f.ads.bannerShown());
  EXPECT_TRUE(f.ads.rectangleShown());
  Promolux::hideRectangleBanner();
  Promolux::showBannerAdsTop();
  EXPECT_TRUE(f.ads.bannerShown()) << "a loaded banner shows again at once";
  EXPECT_FALSE(f.ads.rectangleShown());
}

TEST(DemoAds, CardsCloseOnATapTheBackKeyOrTheirTime) {
  Facade f(AdsMode::Demo);
  f.ads.update(10);
  Promolux::showInterstitialAds();
  EXPECT_TRUE(f.ads.cardShown());
  f.ads.update(12.9);
  EXPECT_TRUE(f.ads.interstitialShown());
  f.ads.update(13.0);
  EXPECT_FALSE(f.ads.interstitialShown()) << "the interstitial closes itself after 3 s";

  Promolux::showInterstitialAds();
  // A true result means the card used up the tap, and the game must not see it.
  EXPECT_TRUE(f.ads.takeTap());
  EXPECT_FALSE(f.ads.cardShown());
  EXPECT_FALSE(f.ads.takeTap()) << "with no card up a tap is the game's";

  Promolux::showMoreApps();
  f.ads.update(100);
  EXPECT_TRUE(f.ads.moreAppsShown()) << "the more-apps card waits for the child";
  EXPECT_TRUE(f.ads.takeBack());
  EXPECT_FALSE(f.ads.moreAppsShown());
}

TEST(DemoAds, ModesParse) {
  AdsMode m = AdsMode::Demo;
  EXPECT_TRUE(desktop::parseAdsMode("none", m));
  EXPECT_EQ(m, AdsMode::None);
  EXPECT_TRUE(desktop::parseAdsMode("demo", m));
  EXPECT_EQ(m, AdsMode::Demo);
  // Matching is exact, so a different case or an empty string is refused.
  EXPECT_FALSE(desktop::parseAdsMode("Demo", m));
  EXPECT_FALSE(desktop::parseAdsMode("", m));
}

}  // namespace
