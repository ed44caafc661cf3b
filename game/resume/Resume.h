// Coming back to the work in progress after the game was closed or killed: a snapshot of the
// tattoo or outfit under way, kept in the writable folder, and the title's continueButton that
// takes it up again.
//
// The play areas and the dress-up hand their work here at each step the child completes (they
// know nothing of files); the host going to the background keeps what the running screen has.
// The snapshot is written off the game thread (eng::FileWriter, atomically) and read once, at
// launch. Game thread only.
#pragma once

#include <optional>

#include "game/resume/WorkInProgress.h"

namespace eng {
class Layer;
class Scene;
}  // namespace eng

namespace resume {

// The snapshot's file in the writable folder.
inline constexpr const char* kFileName = "work-in-progress.txt";

// At launch, before the title: reads the snapshot. One that is damaged, cut short, of another
// version or of other designs is said once in the log (tag "resume") and removed.
void prepareAtLaunch();

// The work a new start would come back to, if any: the snapshot as last kept.
const std::optional<WorkInProgress>& kept();

// Keeps `work` as the snapshot in place of the earlier one. `from` names the screen that handed
// it (see forgetWorkOf). A snapshot that cannot be written is said once, until one is written
// again; the game plays on.
void keep(const WorkInProgress& work, const void* from = nullptr);
// The work is over: the snapshot goes.
void forget();
// The work of screen `from` is over (its tattoo finished): the snapshot goes, unless another
// screen has kept newer work since.
void forgetWorkOf(const void* from);

// The host goes to the background: whatever the running screen has in progress is kept now.
void keepRunningScreen();

// The title's continueButton, when there is work to come back to.
void addContinueButtonTo(eng::Layer* title);

// Opens the work's screen and brings it to the work's point, as a tap on continueButton does.
void takeUp(const WorkInProgress& work);
// A host that makes a screen again in place of one made before it entered (the web page, once
// the screen's pictures have landed): when `early` is the screen takeUp made, `fresh` is
// brought to the same work (and takes its place as that screen); any other screen is left as
// it is made.
void takeUpAgain(const eng::Scene* early, eng::Scene* fresh);

}  // namespace resume
