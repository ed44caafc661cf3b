// Floating-point std::to_chars and std::from_chars for the web build, whose libc++ (Emscripten
// 3.1.6) declares them deleted. The driver's JSON and command parser use them, and the page must
// answer exactly as the headless driver does, so these follow the standard's rules: to_chars
// writes the fewest significant digits that read back to the same value, in fixed or scientific
// form, whichever is shorter (fixed on a tie); from_chars reads the "general" format (no leading
// '+' or white space, no hex). Force-included into the driver library's sources in the web build
// only (platform/driver/CMakeLists.txt).
#pragma once

#ifdef __EMSCRIPTEN__

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace ts_charconv {

template <class T>
T readBack(const char* text) {
  if constexpr (sizeof(T) == sizeof(float))
    return std::strtof(text, nullptr);
  else
    return static_cast<T>(std::strtod(text, nullptr));
}

template <class T>
std::to_chars_result shortest(char* first, char* last, T value) {
  char text[64];
  if (std::isnan(value)) {
    std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
  } else if (value == 0) {
    std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0");
  } else {
    const int most = sizeof(T) == sizeof(float) ? 9 : 17;
    int digits = 1;
    char sci[64];
    for (; digits <= most; ++digits) {
      std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
      if (readBack<T>(sci) == value) break;
    }
    const char* e = std::strchr(sci, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    // The same digits in fixed form, and without the trailing zeros %e may not write.
    char fixed[400];
    const int decimals = std::max(0, digits - 1 - exponent);
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
    std::string s = sci;
    // %e writes "d.ddde+XX"; to_chars writes the same, with no point when there is one digit.
    std::string f = fixed;
    if (f.size() <= s.size())
      std::snprintf(text, sizeof text, "%s", f.c_str());
    else
      std::snprintf(text, sizeof text, "%s", s.c_str());
  }
  const size_t n = std::strlen(text);
  if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
  std::memcpy(first, text, n);
  return {first + n, std::errc()};
}

template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
  // The longest prefix of the general format: [-] digits [. digits] [e [+-] digits], or inf/nan.
  const char* p = first;
  if (p < last && *p == '-') ++p;
  auto word = [&](const char* w) {
    size_t n = std::strlen(w);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
      if ((p[i] | 0x20) != w[i]) return false;
    return true;
  };
  const char* end = p;
  if (word("infinity")) {
    end = p + 8;
  } else if (word("inf")) {
    end = p + 3;
  } else if (word("nan")) {
    end = p + 3;
  } else {
    const char* q = p;
    bool anyDigit = false;
    while (q < last && *q >= '0' && *q <= '9') ++q, anyDigit = true;
    if (q < last && *q == '.') {
      ++q;
      while (q < last && *q >= '0' && *q <= '9') ++q, anyDigit = true;
    }
    if (!anyDigit) return {first, std::errc::invalid_argument};
    end = q;
    if (q < last && (*q == 'e' || *q == 'E')) {
      const char* r = q + 1;
      if (r < last && (*r == '+' || *r == '-')) ++r;
      if (r < last && *r >= '0' && *r <= '9') {
        while (r < last && *r >= '0' && *r <= '9') ++r;
        end = r;
      }
    }
  }
  std::string text(first, end);
  double v = std::strtod(text.c_str(), nullptr);
  if (std::isinf(v) && !word("inf")) return {end, std::errc::result_out_of_range};
  value = static_cast<T>(v);
  return {end, std::errc()};
}

}  // namespace ts_charconv

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return ts_charconv::shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return ts_charconv::shortest(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return ts_charconv::read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return ts_charconv::read(first, last, value);
}

}  // namespace std

#endif  // __EMSCRIPTEN__
