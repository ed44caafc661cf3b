// The grown-ups' corner, reached from the game at two named points. The launch calls
// prepareGrownUpsCorner once, before the first screen: the parental gate forgets earlier wrong
// answers, and the sound settings kept in the writable folder are read and handed to the audio
// engine. The title screen's set-up calls addSettingsButtonTo.
#pragma once

namespace eng {
class Layer;
}

void prepareGrownUpsCorner();

// The title's settingsButton at its top-right corner: behind the parental gate, it opens the
// sound settings (Settings_View) over the title.
void addSettingsButtonTo(eng::Layer* title);
