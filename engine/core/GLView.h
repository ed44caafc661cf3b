// The window (or offscreen surface) the game draws into, as the engine sees it: its size in
// pixels, the design resolution the game lays out in, and the entry points through which a host
// hands over raw input. Hosts derive from it; the base class is a window of a given size that
// shows nothing (the headless host uses it as it is).
#pragma once

#include <map>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/events/EventListener.h"

namespace eng {

class Touch;

// Colour, depth and stencil bits and multisampling of the rendering surface a host creates.
struct GLContextAttributes {
  int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
  int depthBits = 24, stencilBits = 8;
  int multisamplingCount = 0;
};

enum class ResolutionPolicy {
  // x and y are stretched independently to fill the frame: no borders, aspect not kept.
  ExactFit,
};

class GLView : public Ref {
 public:
  static GLView* create(const std::string& title, Size frameSizePixels = {1024, 768});

  // What the application asks for before any surface exists; hosts read it when they make one.
  static void setContextAttributes(const GLContextAttributes& attributes);
  static GLContextAttributes contextAttributes();

  const std::string& getTitle() const { return title_; }
  Size getFrameSize() const { return frameSize_; }
  virtual void setFrameSize(Size pixels) { frameSize_ = pixels; }

  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  // The size the game lays out in: the design resolution once set, else the frame size.
  Size getDesignResolutionSize() const;
  float getScaleX() const;
  float getScaleY() const;

  // The frame's size on the device's glass in millimetres, where the host knows it (a browser
  // from CSS pixels, a window from the display's DPI, a phone from its display metrics); zero
  // where it does not. What a finger can hit is a matter of millimetres, not of pixels.
  void setFrameMillimetres(Size mm) { frameMillimetres_ = mm; }
  Size getFrameMillimetres() const { return frameMillimetres_; }
  // How many millimetres one design unit is across (x) and up (y); zero where the host does not
  // know the frame's size.
  Vec2 millimetresPerDesignUnit() const;

  // Frame pixels (origin top left) to design-space view coordinates (origin top left).
  Vec2 frameToView(Vec2 framePixels) const;
  // A rectangle in drawing coordinates (origin bottom left, design units) to frame pixels
  // measured from the top left: {left, top, width, height}.
  Rect drawingRectToFrame(const Rect& drawing) const;

  // Raw input from the host, in frame pixels (origin top left), every finger the host sees. One
  // finger at a time is followed, as the game expects single touches: a second finger while one
  // is down is ignored, unless the followed one rests (a small child holds the tablet's edge
  // with one hand and taps with the other): when it has not moved more than
  // kRestingToleranceUnits for kRestingSeconds of the frame clock, the new finger cancels it
  // (its handlers hear a cancel, as when the window loses the pointer) and is followed instead.
  // A finger that moves keeps the touch.
  void handleTouchBegin(int id, float x, float y);
  void handleTouchMove(int id, float x, float y);
  void handleTouchEnd(int id, float x, float y);
  void handleTouchCancel(int id, float x, float y);
  void handleKey(KeyCode key, bool pressed);
  bool hasActiveTouch() const { return activeTouch_ != nullptr; }
  static constexpr double kRestingSeconds = 0.5;
  static constexpr float kRestingToleranceUnits = 16;  // design units: about 1.5 mm on a phone

  virtual void swapBuffers() {}
  virtual bool isOpen() const { return true; }

 protected:
  GLView(std::string title, Size frameSize) : title_(std::move(title)), frameSize_(frameSize) {}
  ~GLView() override;

 private:
  ENG_FACTORY_ACCESS;
  void finishTouch(int id, float x, float y, bool cancelled);
  std::string title_;
  Size frameSize_;
  Size designSize_;
  Size frameMillimetres_;
  bool designSet_ = false;
  Touch* activeTouch_ = nullptr;  // retained while the finger is down
  Vec2 restingAt_;                // view coordinates where the followed finger came to rest
  double restingSince_ = 0;       // the frame clock then
};

}  // namespace eng
