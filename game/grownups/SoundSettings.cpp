/*
 * Turns the grown-ups' settings into short key=value text and back, and moves them between the
 * settings file and the objects that hold them in force. Reading is all or nothing: load hands the
 * file's bytes to parse, which gives up on the first line it can't accept. A change goes the other
 * way: Settings_View takes current, flips a field, calls apply and then save, which writes what
 * text builds. The one state held here is the flag that keeps repeated write failures from filling
 * the log.
 */
#include "game/grownups/SoundSettings.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "game/grownups/Parental_Gate.h"
#include "game/littlehands/LittleHands.h"

using namespace eng;

namespace {

constexpr const char* kSettingsLogTag = "settings";

// Whether the last write failed and was said, so that a folder that refuses every write is said
// once rather than at every tap on a toggle.
bool& writeFailureSaid() {
  static bool said = false;
  return said;
}

std::string settingsPath() {
  return FileUtils::shared().writablePath() + SoundSettings::kFileName;
}

std::optional<bool> onOff(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

// A plain decimal count or time (digits only, at most 18 of them, so it fits), or nothing.
std::optional<int64_t> decimal(std::string_view value) {
  // Eighteen nines stay below the int64_t limit of about 9.2e18, so a value that passes here can't
  // overflow.
  if (value.empty() || value.size() > 18) return std::nullopt;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character it can't use, so "12x" parses as 12 with end short of
  // the text's end, and is refused here.
  if (ec != std::errc() || end != value.data() + value.size() || n < 0) return std::nullopt;
  return n;
}

}  // namespace

SoundSettings SoundSettings::parse(std::string_view text, bool* damaged) {
  // Returns fresh defaults, not s, so values read before the bad line are dropped too.
  auto fail = [damaged] {
    if (damaged) *damaged = true;
    return SoundSettings{};
  };
  if (damaged) *damaged = false;
  if (text.size() > kMaxBytes) return fail();
  SoundSettings s;
  bool seenMusic = false, seenEffects = false, seenRestEnd = false, seenRests = false;
  bool seenLittleHands = false, seenLeftHand = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is still read: end is npos, line takes all that remains, and the
    // emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file moved by hand
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail();
    const std::string_view key = line.substr(0, eq);
    if (key == "gateRestEnds" || key == "gateRests") {
      const std::optional<int64_t> n = decimal(line.substr(eq + 1));
      bool& seen = key == "gateRests" ? seenRests : seenRestEnd;
      // The cap of 1000 also keeps the cast to int below from losing anything.
      if (!n || seen || (key == "gateRests" && *n > 1000)) return fail();
      seen = true;
      if (key == "gateRests")
        s.gateRest.rests = static_cast<int>(*n);
      else
        s.gateRest.endsAt = *n;
      continue;
    }
    const std::optional<bool> value = onOff(line.substr(eq + 1));
    if (!value) return fail();
    // A repeated key fails its seen test, falls through to the last branch and is refused just as
    // an unknown key is.
    if (key == "music" && !seenMusic) {
      s.music = *value;
      seenMusic = true;
    } else if (key == "effects" && !seenEffects) {
      s.effects = *value;
      seenEffects = true;
    } else if (key == "littlehands" && !seenLittleHands) {
      s.littleHands = *value;
      seenLittleHands = true;
    } else if (key == "lefthand" && !seenLeftHand) {
      s.leftHand = *value;
      seenLeftHand = true;
    } else {
      return fail();
    }
  }
  return s;
}

std::string SoundSettings::text() const {
  std::string t = std::string("music=") + (music ? "on" : "off") +
                  "\neffects=" + (effects ? "on" : "off") + "\n";
  // Both lines are written when either number differs from the default.
  if (gateRest != GateRest{})
    t += "gateRestEnds=" + std::to_string(gateRest.endsAt) +
         "\ngateRests=" + std::to_string(gateRest.rests) + "\n";
  if (littleHands) t += "littlehands=on\n";
  if (leftHand) t += "lefthand=on\n";
  return t;
}

SoundSettings SoundSettings::load() {
  const std::string path = settingsPath();
  FileReadFailure why = FileReadFailure::None;
  const std::optional<std::vector<uint8_t>> bytes =
      FileUtils::shared().getDataFromFile(path, kMaxBytes, &why);
  if (why == FileReadFailure::Missing) return {};  // never changed: the first launch
  // Bytes missing for any reason but an absent file count as damage, so the warning below covers
  // them.
  bool damaged = !bytes;
  SoundSettings s;
  if (bytes) s = parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, &damaged);
  if (damaged)
    log(LogPriority::Warn, kSettingsLogTag,
        "sound settings unreadable, music and effects on, no gate rest: " + path);
  return s;
}

bool SoundSettings::save() const {
  const std::string path = settingsPath();
  const std::string bytes = text();
  const bool ok = FileUtils::writeFileAtomically(
      path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  FileUtils::shared().reportWrite(path, ok);
  if (!ok && !writeFailureSaid())
    log(LogPriority::Warn, kSettingsLogTag, "sound settings could not be kept: " + path);
  // Set after the test above; a success clears it, so the next failure is logged again.
  writeFailureSaid() = !ok;
  return ok;
}

SoundSettings SoundSettings::current() {
  const AudioEngine& audio = AudioEngine::shared();
  // Filled by position, so the order must follow the struct's fields; the engine stores muted
  // flags, hence the negations.
  return {!audio.musicMuted(), !audio.effectsMuted(), Parental_Gate::keptRest(), LittleHands::on(),
          LittleHands::leftHand()};
}

// Every field is handed on, the gate's rest included, so start from current() when changing one
// setting, or a default GateRest replaces the one in force.
void SoundSettings::apply() const {
  AudioEngine& audio = AudioEngine::shared();
  audio.setMusicMuted(!music);
  audio.setEffectsMuted(!effects);
  Parental_Gate::keepRest(gateRest);
  LittleHands::set(littleHands, leftHand);
}

void SoundSettings::forgetWriteFailure() {
  writeFailureSaid() = false;
}
