// A small JSON writer for the driver's dump and trace: values appended to a string, numbers in
// their shortest exact form.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace headless {

// Builds JSON piece by piece at the end of a string the caller owns; commas, colons and brackets
// are the caller's to add. Bytes from 0x80 up pass through unchanged, so the output is valid UTF-8
// only where the input was.
inline void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

template <class Number>
void appendJsonNumber(std::string& out, Number v) {
  if constexpr (std::is_floating_point_v<Number>) {
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(v)) {
      out += "null";
      return;
    }
    if (v == 0) v = 0;  // no "-0"
  }
  // Room to spare: the shortest form of a double takes at most 24 characters, a 64-bit integer at
  // most 20.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

inline void appendJsonBool(std::string& out, bool v) {
  out += v ? "true" : "false";
}

}  // namespace headless
