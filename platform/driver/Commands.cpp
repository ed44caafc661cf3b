/*
 * Turns one line of driver script into a checked command or an error message, and makes arbitrary
 * bytes fit for a UTF-8 answer. A line loses its comment, is cut into words, and its first word
 * picks a row of a constant table; that row's argument shape decides how the remaining words are
 * counted and converted. Range checks happen here, so the code that executes a command can convert
 * its numbers without testing them again. Nothing is kept between calls.
 */
#include "platform/driver/Commands.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace headless {
namespace {

// The words are views into the caller's text, so they are valid only as long as that text is.
// Carriage return counts as a separator, which lets lines with CRLF endings parse like the others.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing separators bring the loop here with i equal to start; the test keeps an empty word
    // out of the list.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<double> parseNumber(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so "12x" converts to 12 with end short
  // of the word and is refused. It also reads "inf" and "nan", which the finiteness test turns
  // away.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

struct CommandShape {
  std::string_view name;
  CommandKind kind;
  enum Args { None, OneNumber, TwoNumbers, Path, OptionalPath, TwoPaths } args;
};

constexpr CommandShape kCommands[] = {
    {"wait", CommandKind::Wait, CommandShape::OneNumber},
    {"frames", CommandKind::Frames, CommandShape::OneNumber},
    {"down", CommandKind::Down, CommandShape::TwoNumbers},
    {"move", CommandKind::Move, CommandShape::TwoNumbers},
    {"up", CommandKind::Up, CommandShape::TwoNumbers},
    {"back", CommandKind::Back, CommandShape::None},
    {"background", CommandKind::Background, CommandShape::None},
    {"foreground", CommandKind::Foreground, CommandShape::None},
    {"banner", CommandKind::Banner, CommandShape::OneNumber},
    {"stop-music", CommandKind::StopMusic, CommandShape::None},
    {"shot", CommandKind::Shot, CommandShape::Path},
    {"dump", CommandKind::Dump, CommandShape::OptionalPath},
    {"lose-context", CommandKind::LoseContext, CommandShape::None},
    {"pixels", CommandKind::Pixels, CommandShape::TwoPaths},
    {"quit", CommandKind::Quit, CommandShape::None},
};

// Largest wait or frame count one command may ask for: a day of game time, so a typo cannot hang
// a test run for ever.
constexpr double kMaxSeconds = 86400;
// 86400 * 60 = 5184000, the figure that the error text for frames spells out by hand; change both
// together.
constexpr double kMaxFrames = kMaxSeconds * 60;

}  // namespace

ParseResult parseCommand(std::string_view line) {
  // The cut comes before the split and knows no quoting, so a path cannot contain '#': "shot
  // a#b.png" is read as "shot a".
  if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words = splitWords(line);
  if (words.empty()) return std::optional<Command>{};

  const CommandShape* shape = nullptr;
  for (const CommandShape& s : kCommands)
    if (s.name == words[0]) shape = &s;
  if (!shape) return ParseError{"unknown command '" + std::string(words[0]) + "'"};

  Command cmd;
  cmd.kind = shape->kind;
  const size_t given = words.size() - 1;
  auto wrongCount = [&](const char* expected) {
    return ParseError{std::string(shape->name) + " takes " + expected};
  };
  switch (shape->args) {
    case CommandShape::None:
      if (given != 0) return wrongCount("no argument");
      break;
    case CommandShape::OneNumber: {
      if (given != 1) return wrongCount("one number");
      auto v = parseNumber(words[1]);
      if (!v) return ParseError{"bad number '" + std::string(words[1]) + "'"};
      // Together with the upper limits below, this keeps frames and banner within the integer
      // types the driver casts them to.
      if (*v < 0) return ParseError{std::string(shape->name) + " needs a number of at least 0"};
      if (shape->kind == CommandKind::Wait && *v > kMaxSeconds)
        return ParseError{"wait is limited to 86400 seconds"};
      if (shape->kind == CommandKind::Frames && (*v > kMaxFrames || *v != std::floor(*v)))
        return ParseError{"frames needs a whole number up to 5184000"};
      if (shape->kind == CommandKind::Banner && (*v != std::floor(*v) || *v > 100000))
        return ParseError{"banner needs a whole number of points"};
      cmd.number = *v;
      break;
    }
    case CommandShape::TwoNumbers: {
      if (given != 2) return wrongCount("two numbers, x and y");
      auto x = parseNumber(words[1]);
      auto y = parseNumber(words[2]);
      if (!x) return ParseError{"bad number '" + std::string(words[1]) + "'"};
      if (!y) return ParseError{"bad number '" + std::string(words[2]) + "'"};
      if (std::fabs(*x) > 1e6 || std::fabs(*y) > 1e6)
        return ParseError{"coordinates are limited to 1000000 design units"};
      cmd.x = static_cast<float>(*x);
      cmd.y = static_cast<float>(*y);
      break;
    }
    case CommandShape::Path:
      if (given != 1) return wrongCount("one path");
      cmd.path = std::string(words[1]);
      break;
    case CommandShape::OptionalPath:
      if (given > 1) return wrongCount("at most one path");
      // A missing path becomes "-", which the driver takes as a request to answer with the dump
      // itself.
      cmd.path = given == 1 ? std::string(words[1]) : std::string("-");
      break;
    case CommandShape::TwoPaths:
      if (given != 2) return wrongCount("two paths");
      cmd.path = std::string(words[1]);
      cmd.out = std::string(words[2]);
      break;
  }
  return std::optional<Command>{std::move(cmd)};
}

// Copies well-formed sequences whole and escapes other bytes singly, so E2 82 41 comes out as
// \xE2\x82A.
std::string escapeInvalidUtf8(std::string_view text) {
  // The length of the well-formed sequence at i, or 0 (the table of well-formed byte sequences
  // in the Unicode standard, chapter 3).
  auto sequenceAt = [&](size_t i) -> size_t {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // overlong
      if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // overlong
      if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return 0;
    }
    // Must precede the reads below: a sequence cut off by the end of the text is refused here,
    // before any byte past the end is touched.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
  };
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (size_t n = sequenceAt(i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    // Only one byte is consumed, so a valid character right after a broken lead byte is still
    // recognised.
    const auto b = static_cast<unsigned char>(text[i++]);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace headless
