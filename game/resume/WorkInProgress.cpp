/*
 * Turns a WorkInProgress into lines of text and back, and holds the rules that tie a tattoo's
 * stage to its counts. toSnapshotText writes what it is given without checking it.
 * fromSnapshotText splits the text into keyed fields and gives up at the first one that does not
 * fit, using stageWaitingFor and transferStepsAt to work out which counts a stage allows. The
 * fields are looked up by key, so their order between the first and last line does not matter. A
 * field added to the writer must also be read and counted in the reader, or its snapshots are
 * refused.
 */
#include "game/resume/WorkInProgress.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "game/tattoo/DesignTable.h"

namespace {

// The first line. A newer build that changes the fields gives them a new version; this build
// refuses what it does not know rather than guessing.
constexpr std::string_view kFormat = "tattoo-studio work";
constexpr int kVersion = 1;
// Far more than any snapshot this build writes: a file this long is not one.
constexpr size_t kMaxBytes = 4096;

// Indexed by the value of TattooArea, so the order must stay that of the enum.
constexpr const char* kAreaNames[] = {"back", "hand", "leg"};

// Splits at spaces only, and a run of them yields no empty word. The words are views into the
// caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be a number that fits an int. "12x" fails because parsing stops before the
// end, yet `out` is already 12 by then, so callers must not use it after a false.
bool toInt(std::string_view word, int& out) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

bool toFloat(std::string_view word, float& out) {
  // from_chars for floats is missing from some of the standard libraries the hosts build with.
  std::string s(word);
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  // An empty word would pass the end test, as strtof stops where it began, hence the separate
  // check. "inf" and "nan" parse as floats and are turned down by isfinite.
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out) && std::fabs(out) < 1e6f;
}

// Nine significant digits are enough for toFloat to get back exactly the same float.
std::string formatFloat(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

// `n` must be a valid stroke index; it is not checked here. A stroke traced at stage 7 waits at 6,
// and one at stage 9 with pass 0 waits at 8. With pass 2 it waits at stage 9 itself, pass 1.
std::pair<int, int> stageWaitingFor(const Design& d, int n) {
  const Stroke& s = d.strokes[static_cast<size_t>(n)];
  if (s.stage < 9 || s.strokePass == 0) return {s.stage - 1, 0};
  return {9, s.strokePass - 1};
}

bool isResumableStage(int stage) {
  switch (stage) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
      return true;
    default:
      return false;
  }
}

// Stages 10 and 11 fall to the default, since the outline is traced but no transfer step is done
// yet.
int transferStepsAt(int stage) {
  switch (stage) {
    case 12:
      return 1;
    case 13:
      return 2;
    case 15:
      return 3;
    case 16:
      return 4;
    case 17:
      return 5;
    default:
      return 0;
  }
}

// An outfit of first items reads "tattoo-studio work 1", "activity dressup", "worn 1 1 1 1 1",
// "end", each on its own line.
std::string toSnapshotText(const WorkInProgress& w) {
  // Built as a string rather than a stream: the web program carries no stream or locale code.
  using std::to_string;
  std::string out = std::string(kFormat) + ' ' + to_string(kVersion) + '\n';
  if (w.activity == Activity::DressUp) {
    out += "activity dressup\nworn";
    for (int item : w.worn) out += ' ' + to_string(item);
    out += "\nend\n";
    return out;
  }
  const Design& d = designRow(w.design);
  out += "activity tattoo\n";
  out += "design " + to_string(w.design) + '\n';
  out += std::string("area ") + kAreaNames[static_cast<int>(w.area)] + '\n';
  // What the design is made of in this build: a build with other designs refuses it.
  out += "shape " + to_string(d.strokeCount()) + ' ' + to_string(d.partCount()) + '\n';
  out += "stage " + to_string(w.stage) + '\n';
  out += "pass " + to_string(w.strokePass) + '\n';
  out += "strokes " + to_string(w.strokesDone) + '\n';
  out += "transfer " + to_string(w.transferStepsDone) + '\n';
  if (w.pencil) out += "pencil " + formatFloat(w.pencil->x) + ' ' + formatFloat(w.pencil->y) + '\n';
  out += "colour " + to_string(w.colourIndex) + "\nparts";
  // The reader wants exactly one colour per part of the design, so partColours must be filled to
  // that length even when nothing is painted.
  for (int c : w.partColours) out += ' ' + to_string(c);
  out += "\nend\n";
  return out;
}

// `why` may be null and is written only on refusal. The result holds no views, so `text` need only
// last for the call.
std::optional<WorkInProgress> fromSnapshotText(std::string_view text, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<WorkInProgress> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (text.size() > kMaxBytes) return refuse("too long");

  std::vector<std::string_view> lines;
  for (size_t i = 0; i < text.size();) {
    const size_t nl = text.find('\n', i);
    // Every line needs its newline, the last included, so a text cut in mid-line stops here. One
    // cut between two lines is caught by the "end" check below.
    if (nl == std::string_view::npos) return refuse("cut short (no end line)");
    lines.push_back(text.substr(i, nl - i));
    i = nl + 1;
  }
  if (lines.empty()) return refuse("empty");
  const std::vector<std::string_view> head = words(lines.front());
  int version = 0;
  if (head.size() != 3 || std::string(head[0]) + " " + std::string(head[1]) != kFormat ||
      !toInt(head[2], version))
    return refuse("not a snapshot of this game");
  if (version != kVersion) return refuse("version " + std::string(head[2]) + " is not known");
  if (lines.back() != "end") return refuse("cut short (no end line)");

  std::map<std::string, std::vector<std::string_view>, std::less<>> fields;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::vector<std::string_view> w = words(lines[i]);
    if (w.empty()) return refuse("a blank line");
    std::string key(w.front());
    w.erase(w.begin());
    // emplace keeps the first entry and reports false for a repeated key. Unique keys are what let
    // the field counts below reveal unknown ones.
    if (!fields.emplace(key, std::move(w)).second) return refuse("the field " + key + " twice");
  }
  auto take = [&](std::string_view key) -> const std::vector<std::string_view>* {
    auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
  };
  auto oneInt = [&](std::string_view key, int lo, int hi, int& out) {
    const auto* v = take(key);
    return v && v->size() == 1 && toInt(v->front(), out) && out >= lo && out <= hi;
  };

  WorkInProgress w;
  const auto* activity = take("activity");
  if (!activity || activity->size() != 1) return refuse("no activity");
  if (activity->front() == "dressup") {
    w.activity = Activity::DressUp;
    const auto* worn = take("worn");
    if (!worn || worn->size() != w.worn.size()) return refuse("the outfit is not five items");
    // Categories are numbered from 1 while `worn` starts at 0, hence c + 1.
    for (size_t c = 0; c < w.worn.size(); ++c) {
      const int items = wardrobeOf(static_cast<WardrobeCategory>(c + 1)).items;
      if (!toInt((*worn)[c], w.worn[c]) || w.worn[c] < 1 || w.worn[c] > items)
        return refuse("an item out of range");
    }
    if (fields.size() != 2) return refuse("a field this version does not have");
    return w;
  }
  if (activity->front() != "tattoo") return refuse("an activity this build does not have");

  // The design comes first because designRow and the limits on strokes and parts depend on it.
  if (!oneInt("design", 1, static_cast<int>(kDesigns.size()), w.design))
    return refuse("a design out of range");
  const Design& d = designRow(w.design);
  const auto* area = take("area");
  if (!area || area->size() != 1) return refuse("no body area");
  bool known = false;
  for (int a = 0; a < 3; ++a)
    if (area->front() == kAreaNames[a]) w.area = static_cast<TattooArea>(a), known = true;
  if (!known) return refuse("a body area this build does not have");
  const auto* shape = take("shape");
  int strokes = 0, parts = 0;
  if (!shape || shape->size() != 2 || !toInt((*shape)[0], strokes) || !toInt((*shape)[1], parts) ||
      strokes != d.strokeCount() || parts != d.partCount())
    return refuse("made by a build with other designs");

  if (!oneInt("stage", 0, 17, w.stage) || !isResumableStage(w.stage))
    return refuse("a stage out of range");
  if (!oneInt("pass", 0, 99, w.strokePass) || !oneInt("strokes", 0, strokes, w.strokesDone) ||
      !oneInt("transfer", 0, kTransferSteps, w.transferStepsDone))
    return refuse("a count out of range");
  // The counts must tell the same story as the stage.
  if (w.stage <= 9) {
    // The number of strokes done is also the index of the next stroke, so it must be below the
    // total before stageWaitingFor uses it.
    if (w.strokesDone >= strokes) return refuse("a count out of range");
    const auto [stage, pass] = stageWaitingFor(d, w.strokesDone);
    if (stage != w.stage || pass != w.strokePass) return refuse("the counts do not fit the stage");
  } else if (w.strokesDone != strokes) {
    return refuse("the counts do not fit the stage");
  }
  // A snapshot at stage 16, for example, must have exactly 4 transfer steps done.
  if (w.transferStepsDone != transferStepsAt(w.stage))
    return refuse("the counts do not fit the stage");

  size_t expected = 10;  // every field but the pencil
  if (const auto* pencil = take("pencil")) {
    float x = 0, y = 0;
    if (pencil->size() != 2 || !toFloat((*pencil)[0], x) || !toFloat((*pencil)[1], y))
      return refuse("a pencil out of range");
    w.pencil = eng::Vec2(x, y);
    ++expected;
  }
  if (!oneInt("colour", 0, 10, w.colourIndex)) return refuse("a colour out of range");
  const auto* colours = take("parts");
  if (!colours || colours->size() != static_cast<size_t>(parts))
    return refuse("a part count out of range");
  for (std::string_view c : *colours) {
    int colour = 0;
    if (!toInt(c, colour) || colour < 0 || colour > 10) return refuse("a colour out of range");
    // Parts are painted only while colouring.
    if (colour != 0 && w.stage != 17) return refuse("the counts do not fit the stage");
    w.partColours.push_back(colour);
  }
  if (w.colourIndex != 0 && w.stage != 17) return refuse("the counts do not fit the stage");
  // Every required field has been found by now, so a larger count means a key that nothing here
  // reads.
  if (fields.size() != expected) return refuse("a field this version does not have");
  return w;
}
