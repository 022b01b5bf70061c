#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// A seeded run of numbers (splitmix64): where a stream is cut into chunks, and the like, from
// a byte or two of the input rather than from most of it.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // 0 .. bound - 1.
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : next() % bound; }
  // The size of the next chunk of a stream with `left` bytes to go, at least one: mostly
  // single bytes and short runs, now and then the rest at once.
  std::size_t chunk(std::size_t left) {
    static constexpr std::size_t kRuns[] = {1, 1, 2, 3, 5, 16, 200, 0};
    const std::size_t run = kRuns[below(sizeof kRuns / sizeof kRuns[0])];
    const std::size_t size = run == 0 ? left : 1 + below(run);
    return size < left ? size : left;
  }

 private:
  std::uint64_t state_;
};

// UTF-8 as RFC 3629 has it, written apart from Qt's decoder that the server uses: no overlong
// forms, no surrogates, nothing past U+10FFFF, no sequence cut short.
inline bool valid_utf8(const char* text, std::size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < size) {
    const unsigned lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      point = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      point = lead & 0x0fU;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      point = lead & 0x07U;
    } else {
      return false;
    }
    if (size - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xc0U) != 0x80) return false;
      point = (point << 6U) | (s[i + k] & 0x3fU);
    }
    if (length == 3 && point < 0x800) return false;
    if (length == 4 && (point < 0x10000 || point > 0x10ffff)) return false;
    if (point >= 0xd800 && point <= 0xdfff) return false;
    i += length;
  }
  return true;
}

}  // namespace fuzz
