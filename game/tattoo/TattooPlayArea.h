// The play area of one tattoo design: the behaviour all six designs share, driven by the design
// table (DesignTable.h). Each design has its own class (PlayAreas.h) with its name, tag and scene
// factory.
//
// The member `stage` (0 to 18) leads the child through the steps:
//   0-9   tracing the outline stroke by stroke (even: waiting at dot 1, odd: tracing; 9 also
//         counts the extra strokes of designs two to five in `strokePass`)
//   10    the traced outline appears            11  tap the outline sheet
//   12    drag the sheets onto the marker       13  tap the towel
//   14    rub with the towel                    15  tap the glue sheet
//   16    reveal the outline with the pen       17  colour the parts
//   18    done
// The work is split by concern: set-up (PlayAreaSetup.cpp), the taps of each stage
// (PlayAreaStages.cpp), tracing (PlayAreaTracing.cpp), stroke completion (PlayAreaStrokes.cpp),
// the transfer (PlayAreaTransfer.cpp), colouring (PlayAreaColouring.cpp), and completion, praise
// and saving (PlayAreaCompletion.cpp).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/render/ReadBackStorage.h"
#include "game/app/GameScreen.h"
#include "game/resume/WorkInProgress.h"
#include "game/tattoo/DesignTable.h"

namespace eng {
class Action;
class Animation;
class DrawNode;
struct Image;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class TattooPlayArea : public GameScreen {
 public:
  // The stages of the table above from the last stroke on, named for what the child does there.
  // `stage` stays a plain int (the driver's dump shows it as a number); stages 0 to 8 stay numbers
  // too, since they count strokes: stroke stage / 2 + 1, even waiting at dot 1, odd tracing.
  enum Stage : int {
    TracingLastStrokes = 9,  // stroke 5, then the extra strokes counted in strokePass
    WatchingOutlineAppear = 10,
    TappingOutlineSheet = 11,
    DraggingSheets = 12,
    TappingTowel = 13,
    RubbingWithTowel = 14,
    TappingGlueSheet = 15,
    RevealingWithPen = 16,
    Colouring = 17,
    Finished = 18,
  };

  bool init() override;
  const Design& tattooDesign() const { return design_; }
  // A new launch shows the first stroke's ghost hand again.
  static void forgetGhostHand();
  std::vector<std::pair<std::string, int>> debugState() const override;

  // Highlights the dot that is the current target (its argument, the scheduler's time, is unused).
  void circle_texture(float);
  // Finishes a traced stroke, 0.3 s after its last dot.
  void last_tatoo_creator(float);
  // The end of the pen's fly-in: praise, and revealing begins.
  void change_Var();
  // The praise picker.
  void sound_method(float);
  // From tracing to the transfer, 1.5 s after the last stroke.
  void tatooo_completed(float);
  // The saved picture has been written (or not: ok says which); preview: its pixels as the file
  // holds them, premultiplied (null off the back, where none is shown).
  void saveToFileCallback(bool ok, std::shared_ptr<eng::Image> preview);

  // The work in progress (game/resume/PlayAreaResume.cpp): what the child has done so far,
  // counted from the start of the current stage (nothing once finished); keeping it as the
  // snapshot, at each step the child completes; and bringing a play area fresh from its set-up,
  // before it enters, to such a point.
  std::optional<WorkInProgress> progress() const;
  void keepProgress();
  void resumeAt(const WorkInProgress& work);
  void onEnter() override;

 protected:
  explicit TattooPlayArea(int design) : design_(designRow(design)) {}

  bool onTouchDown(eng::Touch* touch) override;
  void onTouchMove(eng::Touch* touch) override;
  void onTouchUp(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  // Whether the two sprites' boxes meet: how a tool finds a dot or a sheet (tracing, transfer).
  static bool boxesMeet(const eng::Sprite* a, const eng::Sprite* b);
  // Set-up.
  void placeDotsOf(int strokeIndex);
  // Stage taps.
  void putHintArrowAway();
  void tapGlueSheet();
  void tapTowel();
  void tapOutlineSheet();
  void returnTowel();
  // Tracing.
  int currentStrokeIndex() const;
  bool isWaitingForStroke() const;
  bool isTracingStroke() const;
  bool pencilFollows() const;
  void followWithPencil(eng::Vec2 point);
  void tryStartStroke();
  void traceStepTowards();
  void resetTracing();
  // Hints where a child waits (PlayAreaHints.cpp): shown only, they change no stage.
  void setUpHints();
  void update(float dt) override;
  void showGhostHand();
  void showRubbingHand();
  void hintsHeardTouch();
  eng::Sprite* hintHandPicture(const char* name, uint8_t opacity);
  // Whether the tip's box reaches the dot (with little hands, a circle of that many fingertips
  // around it).
  bool tipReaches(const eng::Sprite* dot, float fingertips = 1) const;
  void parkDots();
  // Transfer.
  void placeSheets(eng::Vec2 point);
  // Where the sheets lie on the body once dropped on the marker: the glue sheet and the
  // transfer paper, and the outline sheet on them.
  eng::Vec2 sheetsOnTheBody() const;
  eng::Vec2 outlineSheetOnTheBody() const;
  void rubWithTowel(eng::Vec2 point);
  void revealWithPen(eng::Vec2 point);
  // Colouring.
  bool paintPart(eng::Vec2 point);
  // The part a tap at the point paints (0-based), or -1 for none.
  int partUnderFinger(eng::Vec2 point) const;
  void pickColour(eng::Touch* touch);
  // Completion.
  void done();
  // Done reads back a film two windows high; its memory is made on a worker from the first
  // colour on, while the child paints (ReadBackStorage), so that Done's tap does not touch it
  // first. Harmless to call again.
  void getTheFilmReady();
  eng::ReadBackStorage filmStorage;

  const Design& design_;

  // Members named as the game names them; every node belongs to the scene graph.
  eng::Sprite* background = nullptr;
  eng::Sprite* drawingBoard = nullptr;
  eng::Sprite* strokeBarFrame = nullptr;
  eng::ProgressTimer* strokeBar = nullptr;
  eng::Sprite* strokeBarShine = nullptr;
  eng::Sprite* greenStroke = nullptr;
  eng::Sprite* outline = nullptr;
  std::array<eng::Sprite*, 11> outlineParts{};  // the first strokeCount() are used
  std::array<eng::Sprite*, kDotCount> dots{};
  eng::Sprite* tipMarker = nullptr;
  eng::Sprite* pencil = nullptr;
  eng::Sprite* bodyView = nullptr;
  eng::Sprite* bodyCloseUp = nullptr;
  eng::Sprite* indicator = nullptr;
  eng::DrawNode* tracedSegments = nullptr;
  eng::DrawNode* liveSegment = nullptr;
  int traceStep = 0;
  int stage = 0;
  int strokePass = 0;
  // With little hands: a lift came mid-stroke, which goes on once the tip is back near it.
  bool strokeHeld = false;
  // The hints' pictures and clocks.
  eng::Sprite* ghostHand = nullptr;
  eng::Sprite* ghostPencil = nullptr;
  eng::Sprite* hintHand = nullptr;
  bool ghostWanted = false;
  float waitedSeconds = 0;
  float idleSeconds = 0;
  float lastFill = -1;
  int lastHintStage = -1;
  eng::Sprite* glueSheet = nullptr;
  eng::Sprite* transferPaper = nullptr;
  eng::Sprite* outlineSheet = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Sprite* towel = nullptr;
  std::array<eng::Sprite*, 18> parts{};  // the first partCount() are used
  eng::Sprite* homeButton = nullptr;
  eng::Animation* towelAnimation = nullptr;  // the latest, owned by towelAnimate
  eng::Action* towelAnimate = nullptr;       // owned by the towel's running action
  eng::Sprite* colourPanel = nullptr;
  std::array<eng::Sprite*, 10> colourBoxes{};
  int colourIndex = 0;
  eng::Sprite* savedPreview = nullptr;
  std::string savedPath;
  std::string saveName;
  eng::Sprite* doneButton = nullptr;
  eng::ParticleSystem* coverParticles = nullptr;
  eng::ParticleSystem* starParticles = nullptr;
  eng::Sprite* fillBarFrame = nullptr;
  eng::Sprite* fillBarShine = nullptr;
  eng::ProgressTimer* fillBar = nullptr;
  unsigned towelSoundId = 0;
  unsigned pencilSoundId = 0;
};
