// The work a child has in progress, as the snapshot keeps it: which activity, and how far it has
// come, counted in the steps a child can see (strokes traced, transfer steps done, parts painted,
// garments worn). Plain data; the text form below is what the writable folder holds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "game/dressup/Wardrobe.h"

struct Design;

enum class Activity { Tattoo, DressUp };
enum class TattooArea { Back, Hand, Leg };

struct WorkInProgress {
  Activity activity = Activity::Tattoo;

  // The tattoo: the design (1 to 6) on a body area, at the start of a stage (a step half done is
  // counted from its beginning, so `stage` is never a tracing or rubbing stage's middle).
  int design = 1;
  TattooArea area = TattooArea::Back;
  int stage = 0;
  int strokePass = 0;         // at stage 9, of the designs with extra strokes
  int strokesDone = 0;        // 0 to the design's stroke count
  int transferStepsDone = 0;  // 0 to kTransferSteps
  // Where the pencil rests while the outline is traced, in window points; none while it still
  // flies in (the play area's own set-up then brings it).
  std::optional<eng::Vec2> pencil;
  int colourIndex = 0;           // the palette colour picked (1 to 10), 0 for none
  std::vector<int> partColours;  // per part, its palette colour (1 to 10), 0 unpainted

  // The dress-up: the item (from 1) worn in each category, in the categories' order.
  std::array<int, kWardrobeCategories> worn{1, 1, 1, 1, 1};
};

// The steps of the transfer: the outline sheet tapped, the sheets on the body, rubbed through,
// the glue sheet lifted, the outline revealed.
inline constexpr int kTransferSteps = 5;

// The stages a tattoo can be taken back to, in the order they come: waiting at dot 1 of each of
// the first five strokes (0, 2, 4, 6, 8; further strokes wait at 9), the traced outline, then the
// start of each transfer step and colouring.
bool isResumableStage(int stage);
// The transfer steps done when `stage` begins (0 before the transfer).
int transferStepsAt(int stage);
// The stage, and the strokePass with it, at which stroke `stroke` (0-based) of the design waits
// for the pencil at its dot 1: the one before the stage (or pass) that traces it.
std::pair<int, int> stageWaitingFor(const Design& design, int stroke);

// The snapshot's text: a first line naming the format and its version, one "key value" line per
// field, and a last line "end" (a file cut short has none). A few hundred bytes.
std::string toSnapshotText(const WorkInProgress& work);

// The work a snapshot's text describes, checked against this build's designs and wardrobe; or
// nothing, with *why saying what is wrong (damaged, cut short, another version, an index out of
// range, a design shaped otherwise than this build's).
std::optional<WorkInProgress> fromSnapshotText(std::string_view text, std::string* why);
