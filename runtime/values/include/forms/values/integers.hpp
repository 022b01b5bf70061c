#pragma once

#include <compare>
#include <cstdint>

#include "forms/values/errors.hpp"

namespace forms {

// Signed 16-bit integer whose +, - and * raise error 6 instead of wrapping.
class Int16 {
 public:
  constexpr Int16() = default;
  // Implicit so that literals read naturally (fila <= 10, contador = -1); out of range raises 6.
  constexpr Int16(int value) : value_(checked(value)) {}  // NOLINT(google-explicit-constructor)

  constexpr std::int16_t value() const { return value_; }

  friend constexpr Int16 operator+(Int16 a, Int16 b) { return Int16(a.value_ + b.value_); }
  friend constexpr Int16 operator-(Int16 a, Int16 b) { return Int16(a.value_ - b.value_); }
  friend constexpr Int16 operator*(Int16 a, Int16 b) { return Int16(a.value_ * b.value_); }
  friend constexpr bool operator==(Int16 a, Int16 b) = default;
  friend constexpr std::strong_ordering operator<=>(Int16 a, Int16 b) = default;

 private:
  static constexpr std::int16_t checked(int v) {
    if (v < -32768 || v > 32767) raise_error(kOverflow);
    return static_cast<std::int16_t>(v);
  }
  std::int16_t value_ = 0;
};

// Unsigned 8-bit counter. Arithmetic on it goes through Int16 (checked) and back through
// narrow_to_byte, so byte + 1 is an Int16.
class Byte {
 public:
  constexpr Byte() = default;
  constexpr std::uint8_t value() const { return value_; }
  constexpr operator Int16() const { return Int16(value_); }  // NOLINT(google-explicit-constructor)
  friend constexpr bool operator==(Byte a, Byte b) = default;
  friend constexpr Int16 operator+(Byte a, Int16 b) { return Int16(a) + b; }

 private:
  friend Byte narrow_to_byte(Int16 value);
  constexpr explicit Byte(std::uint8_t v) : value_(v) {}
  std::uint8_t value_ = 0;
};

}  // namespace forms
