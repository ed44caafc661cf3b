// The grown-ups' sound settings (music on or off, sound effects on or off), kept in the writable
// folder across launches and honoured by the audio engine, which holds the settings in force.
// The same file keeps the parental gate's rest (GateRest), so that a child who restarts the game
// finds the gate still resting, and the help for small hands ("little hands", "left hand"), which
// LittleHands holds in force.
//
// The file is a few lines of text, one setting a line, in any order:
//     music=on
//     effects=off
//     gateRestEnds=1798761600
//     gateRests=2
//     littlehands=on
//     lefthand=on
// Blank lines and line ends of "\r\n" are let through; a sound setting the file leaves out is
// on, a rest it leaves out is none, a hands' help it leaves out is off (as the game has always
// played; its lines are written only while on, so a file of the sound alone reads as it always
// did). A missing file gives both on and no rest; so does a damaged one:
// larger than kMaxBytes, or holding anything else (another key or value, a key twice, spaces,
// stray bytes, a rest's number that is not a plain decimal). Sound on is the safe guess: a
// half-read file must not leave a child with a silent game and nobody knowing why; no rest is
// the only one a damaged number allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The parental gate's keys resting after wrong answers: until when, and how many rests in a row
// (each four times as long as the one before) since the last right answer.
struct GateRest {
  int64_t endsAt = 0;  // seconds since 1970 UTC, rounded up; 0: none kept
  int rests = 0;
  bool operator==(const GateRest&) const = default;
};

struct SoundSettings {
  bool music = true;
  bool effects = true;
  GateRest gateRest;
  // Bigger touch areas and tracing that keeps its progress when the finger lifts.
  bool littleHands = false;
  // The pencil's tip on the finger's right, out from under a left hand.
  bool leftHand = false;

  bool operator==(const SoundSettings&) const = default;

  // The file's name in the writable folder.
  static constexpr const char* kFileName = "settings.txt";
  // What a kept file may weigh at most, in bytes; the game writes about 24.
  static constexpr size_t kMaxBytes = 1024;

  // The settings a file's text holds, or the defaults where it is damaged (above); `damaged`,
  // when given, says which.
  static SoundSettings parse(std::string_view text, bool* damaged = nullptr);
  // The text parse reads back as these settings.
  std::string text() const;

  // The settings kept in the writable folder: the defaults where the file is missing or
  // damaged (the latter said once in the log, tag "settings").
  static SoundSettings load();
  // Keeps the settings in the writable folder, atomically (the earlier file stays whole when the
  // write fails), and reports the write for the trace. A failed write changes nothing in the
  // game: the settings still hold until the game ends. The first failure after a success (or
  // since the launch) is said in the log, a run of failures only once. Whether it was kept.
  bool save() const;

  // The settings in force: the audio engine's, the parental gate's rest and LittleHands'.
  static SoundSettings current();
  // Hands the settings to the audio engine, which honours them for every sound from now on, the
  // rest to the parental gate and the hands' help to LittleHands.
  void apply() const;

  // A launch forgets an earlier failure to write, so that its first one is said again.
  static void forgetWriteFailure();
};
