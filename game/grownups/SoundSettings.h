// The grown-ups' sound settings (music on or off, sound effects on or off), kept in the writable
// folder across launches and honoured by the audio engine, which holds the settings in force.
//
// The file is a few lines of text, one setting a line, in any order:
//     music=on
//     effects=off
// Blank lines and line ends of "\r\n" are let through; a setting the file leaves out is on. A
// missing file gives both on; so does a damaged one: larger than kMaxBytes, or holding anything
// else (another key or value, a key twice, spaces, stray bytes). Sound on is the safe guess: a
// half-read file must not leave a child with a silent game and nobody knowing why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct SoundSettings {
  bool music = true;
  bool effects = true;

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

  // The settings in force: the audio engine's.
  static SoundSettings current();
  // Hands the settings to the audio engine, which honours them for every sound from now on.
  void apply() const;

  // A launch forgets an earlier failure to write, so that its first one is said again.
  static void forgetWriteFailure();
};
