#pragma once

#include <forms/values/errors.hpp>
#include <functional>

namespace forms {

// The number of the run-time error the call raises, or 0 when it returns normally.
inline int error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace forms
