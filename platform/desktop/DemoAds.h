// The ads a desktop host shows, served through the in-process Java stand-in's ad facade and drawn
// by the host over the game as plain coloured placeholders (no text, nothing fetched).
//
// none (the default): nothing is shown and the banner height stays 0: children playing on a
// computer see no ads. demo: the banner loads for 1 s, then shows at the top, 50 design units
// high, and the banner height answers 50 (so the game's banner squeeze shows); an interstitial
// card covers the game until a tap, the back key, or 3 s; the rectangle banner shows while the
// leave popup asks for it; the "more apps" card stays until a tap or the back key. While a card is
// up the game hears neither touches nor the back key.
//
// Time is the host's clock in seconds, handed over with update(). Game thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng::jni {
class JavaStandIn;
}

namespace desktop {

enum class AdsMode { None, Demo };

// "none" or "demo"; false for anything else.
bool parseAdsMode(const std::string& text, AdsMode& mode);

// One placeholder rectangle: design units, origin bottom left; straight alpha.
struct OverlayRect {
  eng::Rect rect;
  eng::Color4B color;
};

class DemoAds {
 public:
  static constexpr float kBannerHeight = 50;  // design units
  static constexpr double kBannerLoadSeconds = 1.0;
  static constexpr double kInterstitialSeconds = 3.0;

  // setBannerHeight: what the facade's "bannerHeight" answers from now on (design units).
  DemoAds(AdsMode mode, std::function<void(int)> setBannerHeight);

  AdsMode mode() const { return mode_; }
  // Serves the facade's show and hide methods (demo only; with none the stand-in's defaults stay).
  // The stand-in keeps handlers that point at this object: it must outlive their use.
  void registerJava(eng::jni::JavaStandIn& java);
  void update(double now);

  // A finger landing, or a back key release, while a card is up closes it; true: it was taken
  // and the game must not hear it.
  bool takeTap();
  bool takeBack();
  bool cardShown() const { return interstitial_ || moreApps_; }

  bool bannerShown() const;
  bool interstitialShown() const { return interstitial_; }
  bool rectangleShown() const { return rectangle_; }
  bool moreAppsShown() const { return moreApps_; }

  // What to draw over the game, back to front.
  std::vector<OverlayRect> overlay() const;

 private:
  AdsMode mode_;
  std::function<void(int)> setBannerHeight_;
  double now_ = 0;
  bool bannerWanted_ = false;
  bool bannerTop_ = true;
  double bannerLoadsAt_ = -1;  // < 0: never asked for
  bool bannerReported_ = false;
  bool interstitial_ = false;
  double interstitialAt_ = 0;
  bool rectangle_ = false;
  bool moreApps_ = false;
};

}  // namespace desktop
