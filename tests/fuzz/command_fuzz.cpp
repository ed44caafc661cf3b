// The driver's command parser: whatever the line, it gives nothing, an error with a message, or
// a command whose numbers are within the limits the driver relies on (no endless wait, no
// coordinates that overflow the conversion to pixels).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/driver/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  headless::ParseResult r = headless::parseCommand(line);
  if (auto* e = std::get_if<headless::ParseError>(&r)) {
    if (e->message.empty()) std::abort();
    return 0;
  }
  const auto& cmd = std::get<std::optional<headless::Command>>(r);
  if (!cmd) return 0;
  using headless::CommandKind;
  const double n = cmd->number;
  if (!std::isfinite(n) || n < 0) std::abort();
  if (cmd->kind == CommandKind::Wait && n > 86400) std::abort();
  if (cmd->kind == CommandKind::Frames && (n > 86400.0 * 60 || n != std::floor(n))) std::abort();
  if (!std::isfinite(cmd->x) || !std::isfinite(cmd->y) || std::fabs(cmd->x) > 1e6f ||
      std::fabs(cmd->y) > 1e6f)
    std::abort();
  if ((cmd->kind == CommandKind::Shot || cmd->kind == CommandKind::Dump) &&
      (cmd->path.empty() || cmd->path.find_first_of(" \t\r#") != std::string::npos))
    std::abort();
  return 0;
}
