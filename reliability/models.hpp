#pragma once

// The programs' models, by program name: generated from FORMS_PROGRAMS and the NAME_model.hpp
// files beside this one. A program without one is still run by every suite, on the checks that
// hold for any program.

#include <string_view>

#include "oracle.hpp"

namespace reliability {

// The model of the named program, or an empty factory when it has none.
ModelFactory model_for(std::string_view program);

}  // namespace reliability
