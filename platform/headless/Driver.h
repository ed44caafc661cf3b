// The headless host and its automation driver. It runs the game on a virtual clock at the
// application's frame interval, with the recording audio backend and the in-process Java
// stand-in, and carries out driver commands: touches in design coordinates, the back key,
// background and foreground, waits, dumps of the scene as JSON, screenshots. See
// docs/automation.md for the command language and the output formats.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/headless/Commands.h"
#include "platform/headless/Options.h"

namespace headless {

class Driver {
 public:
  explicit Driver(Options options);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver();

  // Starts the game (host entry, launch). Problems with the asset folder go to standard error.
  void start();
  // Carries out one command; returns its answer line (without newline): "ok", a dump's JSON,
  // or "error: line N: message".
  std::string execute(const Command& command, int lineNumber);
  // Parses and carries out one line; empty for a blank or comment line.
  std::string executeLine(const std::string& line, int lineNumber);
  bool quitRequested() const { return quit_; }

  // Reads commands until the end of input or quit, writing one answer line each.
  int run(std::istream& in, std::ostream& out);

  void runFrames(long long count);
  double virtualTime() const { return time_; }
  std::string dumpJson() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Options options_;
  double time_ = 0;
  bool quit_ = false;
};

}  // namespace headless
