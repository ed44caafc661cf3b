#include "platform/desktop/DemoAds.h"

#include "engine/jni/JavaStandIn.h"
#include "platform/common/AdFacadeStandIn.h"

namespace desktop {

bool parseAdsMode(const std::string& text, AdsMode& mode) {
  if (text == "none") {
    mode = AdsMode::None;
    return true;
  }
  if (text == "demo") {
    mode = AdsMode::Demo;
    return true;
  }
  return false;
}

DemoAds::DemoAds(AdsMode mode, std::function<void(int)> setBannerHeight)
    : mode_(mode), setBannerHeight_(std::move(setBannerHeight)) {}

void DemoAds::registerJava(eng::jni::JavaStandIn& java) {
  if (mode_ != AdsMode::Demo) return;
  using Value = eng::jni::JavaStandIn::Value;
  // The action is moved into the registered handler, which outlives this call; java is captured by
  // reference only for use during registration.
  auto serve = [&](const char* name, const char* signature, std::function<void()> action) {
    java.registerStaticMethod(platform::kAdFacadeClass, name, signature,
                              [action = std::move(action)](const std::vector<Value>&) {
                                action();
                                return Value{};
                              });
  };
  auto showBanner = [this](bool top) {
    bannerWanted_ = true;
    bannerTop_ = top;
    // Only the first request starts the load. Asked for at 5 s, the banner appears at 6 s; hidden
    // and asked for again at 8 s, it shows at once.
    if (bannerLoadsAt_ < 0) bannerLoadsAt_ = now_ + kBannerLoadSeconds;
  };
  // showBanner is captured by copy because the local is gone by the time the game calls the
  // handler.
  serve("bannerAdTop", "()V", [showBanner] { showBanner(true); });
  serve("bannerAdBottom", "()V", [showBanner] { showBanner(false); });
  serve("hideBanner", "()V", [this] { bannerWanted_ = false; });
  serve("interstitialAd", "()V", [this] {
    interstitial_ = true;
    // A repeated request while the card is up restarts its time.
    interstitialAt_ = now_;
  });
  serve("showRectangleBanner", "(I)V", [this] { rectangle_ = true; });
  serve("rectangleBannerHide", "()V", [this] { rectangle_ = false; });
  serve("moreApps", "()V", [this] { moreApps_ = true; });
}

void DemoAds::update(double now) {
  now_ = now;
  // Opened at 10 s, the card closes at the first update with a time of 13 s or later.
  if (interstitial_ && now_ - interstitialAt_ >= kInterstitialSeconds) interstitial_ = false;
  // The height is reported once the banner has loaded, as an ad SDK reports its banner's size.
  if (!bannerReported_ && bannerLoadsAt_ >= 0 && now_ >= bannerLoadsAt_) {
    // Reported once per object, and even if the banner was hidden while loading; hiding it later
    // does not report 0. The check for a negative load time keeps the -1 start value from counting
    // as already loaded.
    bannerReported_ = true;
    if (setBannerHeight_) setBannerHeight_(static_cast<int>(kBannerHeight));
  }
}

bool DemoAds::bannerShown() const {
  return bannerWanted_ && bannerLoadsAt_ >= 0 && now_ >= bannerLoadsAt_;
}

bool DemoAds::takeTap() {
  // Each call closes at most one card. With both up the interstitial goes first and the other
  // needs a second tap.
  if (interstitial_) {
    interstitial_ = false;
    return true;
  }
  if (moreApps_) {
    moreApps_ = false;
    return true;
  }
  return false;
}

bool DemoAds::takeBack() {
  return takeTap();
}

namespace {

constexpr eng::Color4B rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return {r, g, b, a};
}

void card(std::vector<OverlayRect>& out, eng::Rect box, eng::Color4B header) {
  const float x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
  // Order matters, as later rectangles cover earlier ones: the dimming layer must come before the
  // card and its header.
  out.push_back({{0, 0, 1024, 768}, rgb(0, 0, 0, 150)});                    // dims the game
  out.push_back({{x - 6, y - 6, w + 12, h + 12}, rgb(255, 255, 255, 90)});  // soft edge
  out.push_back({box, rgb(255, 255, 255)});
  // y grows upwards, so the header sits at the top edge: for a box at y 109 with height 550 it
  // spans 595 to 659.
  out.push_back({{x, y + h - 64, w, 64}, header});
  out.push_back({{x + w - 52, y + h - 50, 36, 36}, rgb(255, 255, 255, 200)});  // the close mark
}

}  // namespace

std::vector<OverlayRect> DemoAds::overlay() const {
  std::vector<OverlayRect> out;
  if (mode_ != AdsMode::Demo) return out;
  if (bannerShown()) {
    // At the top the banner's lower edge is 768 - 50 = 718.
    const float y = bannerTop_ ? 768 - kBannerHeight : 0;
    out.push_back({{0, y, 1024, kBannerHeight}, rgb(64, 182, 172)});
    out.push_back({{6, y + 6, 1012, kBannerHeight - 12}, rgb(128, 214, 205)});
    const eng::Color4B dots[] = {rgb(255, 120, 150), rgb(255, 210, 80), rgb(110, 160, 255)};
    for (int i = 0; i < 3; ++i) out.push_back({{24 + i * 36.0f, y + 13, 24, 24}, dots[i]});
    out.push_back({{150, y + 19, 420, 12}, rgb(255, 255, 255, 180)});
  }
  if (rectangle_) {
    // The medium rectangle, left of the popup's buttons.
    const eng::Rect box{100, 250, 300, 250};
    // A border of 4 units on each side, hence 308 by 258 around the 300 by 250 box.
    out.push_back({{box.origin.x - 4, box.origin.y - 4, 308, 258}, rgb(255, 255, 255)});
    out.push_back({box, rgb(255, 236, 160)});
    out.push_back({{130, 300, 240, 150}, rgb(255, 190, 120)});
    out.push_back({{210, 340, 80, 80}, rgb(255, 140, 90)});
  }
  // Cards are added after the banners so that their dimming layer covers those too.
  if (interstitial_) {
    const eng::Rect box{162, 109, 700, 550};
    card(out, box, rgb(255, 138, 101));
    out.push_back({{202, 149, 620, 420}, rgb(173, 216, 240)});
    out.push_back({{202, 149, 620, 120}, rgb(140, 210, 120)});  // grass
    out.push_back({{680, 440, 90, 90}, rgb(255, 220, 90)});     // sun
  }
  if (moreApps_) {
    const eng::Rect box{212, 134, 600, 500};
    card(out, box, rgb(149, 117, 205));
    const eng::Color4B icons[] = {rgb(255, 120, 150), rgb(255, 190, 80),  rgb(120, 200, 120),
                                  rgb(100, 170, 255), rgb(190, 130, 230), rgb(255, 150, 100)};
    for (int i = 0; i < 6; ++i) {
      // Three columns, 180 apart, and two rows, 190 apart, filled from the top left. Icon 4 is in
      // column 1, row 1, at (442, 184).
      const float ix = 262 + static_cast<float>(i % 3) * 180;
      // i / 3 must stay an integer division to give the row; the cast comes after it.
      const float iy = 374 - static_cast<float>(i / 3) * 190;
      out.push_back({{ix, iy, 140, 140}, icons[i]});
    }
  }
  return out;
}

}  // namespace desktop
