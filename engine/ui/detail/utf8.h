#pragma once
// UTF-8 helpers for text layout and typing. Malformed bytes decode as U+FFFD one byte at a time,
// so bad text shows replacement glyphs instead of stopping the layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng::detail {

// Decodes the code point at `i` and moves `i` past it; false at the end of `s`.
inline bool NextCodepoint(std::string_view s, size_t& i, uint32_t& cp) {
  if (i >= s.size()) return false;
  const auto b0 = uint8_t(s[i]);
  int extra = 0;
  if (b0 < 0x80) {
    cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1Fu;
    extra = 1;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0Fu;
    extra = 2;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07u;
    extra = 3;
  } else {
    cp = 0xFFFD;
    ++i;
    return true;
  }
  if (i + size_t(extra) >= s.size() && extra > 0) {  // truncated sequence at the end
    cp = 0xFFFD;
    ++i;
    return true;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = uint8_t(s[i + size_t(k)]);
    if ((b & 0xC0) != 0x80) {
      cp = 0xFFFD;
      ++i;
      return true;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  i += size_t(extra) + 1;
  return true;
}

// Number of code points in `s`.
inline size_t CodepointCount(std::string_view s) {
  size_t i = 0, n = 0;
  uint32_t cp = 0;
  while (NextCodepoint(s, i, cp)) ++n;
  return n;
}

// Removes the last code point of `s` (its continuation bytes included).
inline void PopCodepoint(std::string& s) {
  if (s.empty()) return;
  size_t end = s.size() - 1;
  while (end > 0 && (uint8_t(s[end]) & 0xC0) == 0x80 && s.size() - end < 4) --end;
  s.erase(end);
}

}  // namespace eng::detail
