// The praise picker every activity uses to cheer the child: it silences every effect (a looping
// towel or pen sound, a praise still playing) and says one of fifteen praises, picked with the
// platform's random source.
#pragma once

#include <array>

inline constexpr std::array<const char*, 15> kPraiseSounds = {
    "perfect.mp3",   "cool.mp3", "Thank_You.mp3",      "amzing.mp3",      "Excellent.mp3",
    "oh_wow.mp3",    "good.mp3", "Vary_Good.mp3",      "alright.mp3",     "You Vary Talanted.mp3",
    "Well_Done.mp3", "Yes1.mp3", "Congratulation.mp3", "looks_great.mp3", "Nicely_Done.mp3",
};

void playPraise();
