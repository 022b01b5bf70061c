#pragma once

// Inputs for the conversions, the same on every build (a generator of our own, not the standard
// library's distributions, which differ between libstdc++ and libc++): the texts and numbers the
// programs meet, crafted at the edges and drawn at random.

#include <cstdint>
#include <string>
#include <vector>

#include "forms/values/values.hpp"

namespace forms::cases {

// splitmix64: small, and the same sequence everywhere.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Texts for leading_number and parse_number: the grammar's edges, halves, huge and tiny values,
// many digits, and random ones.
std::vector<Text> number_texts();
// Numbers for round_to_int16/32 and number_to_text: halves at the integer ranges' ends, the
// switch to an exponent, subnormals, the limits, and random bit patterns.
std::vector<double> numbers();
// Byte strings for from_utf8: well-formed and ill-formed.
std::vector<std::string> utf8_inputs();
// Texts for to_utf8: pairs, lone and reversed surrogates.
std::vector<Text> utf16_inputs();

}  // namespace forms::cases
