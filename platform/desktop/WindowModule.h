// The window host as a module of its own (tattoo-studio-window.so, next to the program), so that
// `tattoo-studio --headless` never maps SDL2, SDL2_mixer and the sound and display libraries
// behind them: the program opens the module only when a window is asked for.
//
// The one symbol the program looks up is a C function over the program's own command line, so
// that nothing of the engine, the game or the standard library's layouts crosses between the two
// builds: the module parses the options again with its own copy of the driver's parser.
#pragma once

namespace desktop {

// The module's file name; the program looks for it in its own folder (/proc/self/exe).
inline constexpr const char* kWindowModuleFile = "tattoo-studio-window.so";

// The entry's symbol. The suffix changes whenever the entry's meaning does, so a program never
// calls a stale module it was not built with.
inline constexpr const char* kWindowEntrySymbol = "tattooStudioWindowMain_1";

// Runs the window mode for the program's arguments (argv[0] the program, then its options, which
// the program has already checked); returns the exit status. Problems go to standard error.
using WindowEntry = int (*)(int argc, char** argv);

}  // namespace desktop
