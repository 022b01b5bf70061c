#pragma once

#include <exception>
#include <string>

namespace forms {

// A failure raised by a checked operation or a conversion. The run time catches it where it
// delivers an event, reports it and goes on.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number);
  int number() const noexcept { return number_; }
  // Short Spanish description, UTF-8.
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string description_;
};

inline constexpr int kInvalidArgument = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;

[[noreturn]] void raise_error(int number);

// The Spanish description of an error number ("Desbordamiento" for 6).
std::string error_description(int number);

// What the error box says: number and description, UTF-8.
std::string error_message(const RuntimeError& error);

}  // namespace forms
