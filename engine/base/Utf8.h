// UTF-8 encoding of single code points, shared by the JNI bridge and the Java stand-in, which both
// turn Java's UTF-16 text into the engine's UTF-8 strings.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// Appends the UTF-8 bytes of the code point `cp` (1 to 4 bytes; the caller passes a scalar value,
// an unpaired surrogate already replaced by U+FFFD, or U+0000..U+FFFF as the VM's modified UTF-8
// wants them).
inline void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace eng
