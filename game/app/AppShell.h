// The application object: what the host drives (launch, background, foreground), the
// rendering-surface attributes the game asks for, and the banner squeeze every screen uses.
#pragma once

#include "engine/core/Application.h"

namespace eng {
class Layer;
}

class AppShell : public eng::Application {
 public:
  void initGLContextAttributes() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // Keeps the music playing and squeezes the screen below the top banner once the banner
  // reports a height: the layer's y scale drops by height / screen height, pivoting on its bottom
  // edge. Once squeezed, later calls only look after the music.
  static void GetBannerHeight(eng::Layer* layer);
};
