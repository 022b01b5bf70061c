// What the value layer answers for every case of value_cases.hpp, one line a case: built
// natively and as a WebAssembly module for node, whose reports must be equal (values_report.sh).
// Usage: values_report FILE [--full]: a hash of each 256 lines, or (--full) every line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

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
    } else if constexpr (std::is_same_v<T, std::string>) {
      return value;
    } else {
      return std::to_string(value);
    }
  } catch (const forms::RuntimeError& error) {
    return "error" + std::to_string(error.number());
  }
}

// The report's lines, whole or as a hash of each block (FNV-1a): the whole report is some 50 MB.
class Report {
 public:
  Report(std::ostream& out, bool full) : out_(out), full_(full) {}
  ~Report() { end_block(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  void line(const std::string& text) {
    if (full_) {
      out_ << text << "\n";
      return;
    }
    for (const char c : text + "\n")
      hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    if (++lines_ % 256 == 0) end_block();
  }

 private:
  void end_block() {
    if (full_ || lines_ == reported_) return;
    out_ << "lines " << reported_ + 1 << "-" << lines_ << " " << hash_ << "\n";
    reported_ = lines_;
    hash_ = 14695981039346656037ULL;
  }

  std::ostream& out_;
  bool full_;
  std::uint64_t hash_ = 14695981039346656037ULL;
  std::uint64_t lines_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool full = argc == 3 && std::string(argv[2]) == "--full";
  if (argc != 2 && !full) {
    std::cerr << "usage: values_report FILE [--full]\n";
    return 2;
  }
  std::ofstream file(argv[1]);
  {
    Report report(file, full);
    // One case a line: written to `line`, then handed to the report.
    std::ostringstream line;
    const auto out_line = [&] {
      report.line(line.str());
      line.str("");
    };
    for (const Text& text : forms::cases::number_texts()) {
      line << "text " << (text.size() > 64 ? hex(text.substr(0, 64)) + "..." : hex(text))
           << " leading=" << answer<double>([&] { return forms::leading_number(text); })
           << " parse=" << answer<double>([&] { return forms::parse_number(text); })
           << " int16=" << answer<int>([&] { return forms::parse_int16(text).value(); });
      out_line();
    }
    for (const double number : forms::cases::numbers()) {
      line << "number " << answer<double>([&] { return number; })
           << " int16=" << answer<int>([&] { return forms::round_to_int16(number).value(); })
           << " int32=" << answer<std::int32_t>([&] { return forms::round_to_int32(number); })
           << " text=" << hex(forms::number_to_text(number));
      out_line();
    }
    for (int value = -32768; value <= 32767; ++value) {
      const forms::Int16 number(value);
      line << "int16 " << value << " " << hex(forms::int16_to_text(number));
      if (value >= -1 && value <= 256) {
        line << " byte=" << answer<std::string>([&] {
          return forms::to_utf8(forms::byte_to_text(forms::narrow_to_byte(number)));
        });
      }
      out_line();
    }
    // Sums of neighbours in the table of numbers: the overflow of a floating-point step.
    const std::vector<double> numbers = forms::cases::numbers();
    for (std::size_t i = 1; i < numbers.size(); i += 7) {
      line << "sum "
           << answer<double>([&] { return forms::add_numbers(numbers[i - 1], numbers[i]); });
      out_line();
    }
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
      const Text text(1, static_cast<char16_t>(unit));
      line << "upper " << hex(text) << " " << hex(forms::to_upper(text));
      out_line();
    }
    for (const std::string& bytes : forms::cases::utf8_inputs()) {
      line << "from_utf8 " << hex(bytes) << " " << hex(forms::from_utf8(bytes));
      out_line();
    }
    for (const Text& text : forms::cases::utf16_inputs()) {
      line << "to_utf8 " << hex(text) << " " << hex(forms::to_utf8(text));
      out_line();
    }
  }
  file.close();
  if (!file) {
    std::cerr << "values_report: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
