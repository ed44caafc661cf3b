// The automation driver, the runner every host shares: it starts the game with the in-process
// Java stand-in and the ad facade, and carries out driver commands: touches in design
// coordinates, the back key, background and foreground, waits, dumps of the scene as JSON,
// screenshots. What differs between hosts (services, clock, sound, GL) goes through DriverHost
// (DriverHost.h); without one the driver runs the headless host (HeadlessHost.h): a virtual clock
// at the application's frame interval, the recording audio backend, offscreen GL. See
// docs/automation.md for the command language and the output formats.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/driver/Commands.h"
#include "platform/driver/DriverHost.h"
#include "platform/driver/Options.h"

namespace headless {

class Driver {
 public:
  // host: not owned, and it must outlive the driver; null: the driver makes and owns a headless
  // host of the options' size, which it frees last (not in the browser, whose page is the host).
  explicit Driver(Options options, DriverHost* host = nullptr);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver();

  // Starts the game (host entry, launch). Relative folders in the options are the current
  // directory's. Problems with the asset folder go to standard error; temporary files of picture
  // saves that an ended process left in the writable folder are removed (RenderTexture).
  void start();
  // Carries out one command; returns its answer line (without newline): "ok", a dump's JSON,
  // or "error: line N: message".
  std::string execute(const Command& command, int lineNumber);
  // Parses and carries out one line; empty for a blank or comment line.
  std::string executeLine(const std::string& line, int lineNumber);
  bool quitRequested() const { return quit_; }

  // Reads commands until the end of input or quit, writing one answer line each.
  int run(std::istream& in, std::ostream& out);

  // Runs frames on the virtual clock: the headless host's `wait` and `frames`, the page's ticks.
  // A picture save started in one frame has completed by the next.
  void runFrames(long long count);
  // One frame of dt seconds: the director's loop, the audio update, the clock. A host with its
  // own clock calls it for every frame.
  void stepFrame(double dt);
  // Ends `run` after the current command (a host whose window was closed).
  void requestQuit() { quit_ = true; }
  // From now on the Java stand-in answers "bannerHeight" with this many design units.
  void setBannerHeight(int height);
  double virtualTime() const { return time_; }
  std::string dumpJson() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Options options_;
  std::unique_ptr<DriverHost> ownHost_;  // when none was given
  DriverHost* host_;                     // never null
  double time_ = 0;
  bool quit_ = false;
};

}  // namespace headless
