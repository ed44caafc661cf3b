// The application object: what the host drives (launch, background, foreground) and the
// rendering-surface attributes the game asks for.
#pragma once

#include "engine/core/Application.h"

class AppShell : public eng::Application {
 public:
  void initGLContextAttributes() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};
