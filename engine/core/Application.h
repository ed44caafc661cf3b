// The application base: the four hooks a host drives. A host makes exactly one application
// object, asks it for its rendering-surface attributes before making the surface, calls
// applicationDidFinishLaunching once the engine is ready, then any number of background and
// foreground pairs.
#pragma once

namespace eng {

class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  // The application now running, or null.
  static Application* getInstance();

  // Hands the attributes the game wants to GLView::setContextAttributes.
  virtual void initGLContextAttributes();
  // Returns false to stop the start.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
};

}  // namespace eng
