// The automation driver's command language: parsing only, so it can be tested (and fuzzed)
// without running the game. One command a line; '#' starts a comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace headless {

enum class CommandKind {
  Wait,    // seconds
  Frames,  // count
  Down,    // x y (design units, origin bottom left)
  Move,
  Up,
  Back,  // a release of the back key
  Background,
  Foreground,
  Banner,  // height
  StopMusic,
  Shot,         // path
  Dump,         // path, "-" or empty for the answer line
  LoseContext,  // the GL context destroyed and made again between two frames
  Pixels,       // path (a picture file), out (the file its uploaded pixels are written to)
  Quit,
};

struct Command {
  CommandKind kind = CommandKind::Quit;
  double number = 0;  // wait seconds, frames, banner height
  float x = 0, y = 0;
  std::string path;
  std::string out;  // pixels: the second path
};

struct ParseError {
  std::string message;
};

// A blank or comment-only line gives nothing to do (nullopt inside the variant's first member).
using ParseResult = std::variant<std::optional<Command>, ParseError>;
ParseResult parseCommand(std::string_view line);

// The text with every byte that is not part of a well-formed UTF-8 sequence written as \xNN
// (two upper-case hex digits), so that an answer quoting the input is valid UTF-8; valid text
// comes back unchanged. Overlong forms, surrogates and code points past U+10FFFF are not
// well-formed.
std::string escapeInvalidUtf8(std::string_view text);

}  // namespace headless
