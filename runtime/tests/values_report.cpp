// What the value layer answers for every case of value_cases.hpp, one line a case: built
// natively and as a WebAssembly module for node, whose reports must be equal (values_report.sh).
// Usage: values_report FILE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "forms/values/values.hpp"
#include "value_cases.hpp"

namespace {

using forms::Text;

std::string hex(const Text& text) {
  std::string out;
  char unit[8];
  for (const char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

std::string hex(const std::string& bytes) {
  std::string out;
  char byte[4];
  for (const char c : bytes) {
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
    out += byte;
  }
  return out;
}

// The answer's bits, or the run-time error it raised.
template <class T>
std::string answer(const std::function<T()>& call) {
  try {
    const T value = call();
    if constexpr (std::is_same_v<T, double>) {
      // memcpy: the WebAssembly toolchain's libc++ has no std::bit_cast.
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      char shown[24];
      std::snprintf(shown, sizeof shown, "%016llX", static_cast<unsigned long long>(bits));
      return shown;
    } else {
      return std::to_string(value);
    }
  } catch (const forms::RuntimeError& error) {
    return "error" + std::to_string(error.number());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: values_report FILE\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  for (const Text& text : forms::cases::number_texts()) {
    out << "text " << (text.size() > 64 ? hex(text.substr(0, 64)) + "..." : hex(text))
        << " leading=" << answer<double>([&] { return forms::leading_number(text); })
        << " parse=" << answer<double>([&] { return forms::parse_number(text); })
        << " int16=" << answer<int>([&] { return forms::parse_int16(text).value(); }) << "\n";
  }
  for (const double number : forms::cases::numbers()) {
    out << "number " << answer<double>([&] { return number; })
        << " int16=" << answer<int>([&] { return forms::round_to_int16(number).value(); })
        << " int32=" << answer<std::int32_t>([&] { return forms::round_to_int32(number); })
        << " text=" << hex(forms::number_to_text(number)) << "\n";
  }
  for (int unit = 0; unit <= 0xFFFF; ++unit) {
    const Text text(1, static_cast<char16_t>(unit));
    out << "upper " << hex(text) << " " << hex(forms::to_upper(text)) << "\n";
  }
  for (const std::string& bytes : forms::cases::utf8_inputs())
    out << "from_utf8 " << hex(bytes) << " " << hex(forms::from_utf8(bytes)) << "\n";
  for (const Text& text : forms::cases::utf16_inputs())
    out << "to_utf8 " << hex(text) << " " << hex(forms::to_utf8(text)) << "\n";
  out.close();
  if (!out) {
    std::cerr << "values_report: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
