#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <forms/values/values.hpp>

#include "fuzz_check.hpp"

namespace fuzz {

// Bytes to a text. The first byte chooses the reading: odd, pairs of bytes as 16-bit units
// (lone surrogates and all); even, one character a byte, which lets the fuzzer reach the
// number grammar quickly.
inline forms::Text as_text(const std::uint8_t* data, std::size_t size) {
  forms::Text text;
  if (size == 0) return text;
  const bool units = (data[0] & 1U) != 0;
  ++data;
  --size;
  if (units) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8U));
    }
  } else {
    for (std::size_t i = 0; i < size; ++i)
      text += static_cast<char16_t>(data[i]);
  }
  return text;
}

// The first eight bytes as a double, zero-filled when short.
inline double as_double(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[sizeof(double)] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  double value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The error number of a run-time error raised by f, or 0 when it returns.
template <class F>
int error_of(F&& f) {
  try {
    f();
  } catch (const forms::RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace fuzz
