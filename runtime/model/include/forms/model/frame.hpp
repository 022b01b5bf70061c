#pragma once

#include <string>
#include <utility>

#include "forms/model/control.hpp"

namespace forms {

// A container: the rows that name it stand inside it, and hiding or disabling it hides or
// disables all it holds. Without a caption it is its border alone.
class Frame final : public Captioned {
 public:
  using Captioned::Captioned;
};

// The row of a frame: name, container, caption, place, font.
inline Row frame(Name name, std::string container, Text caption, Place place, Font font = {}) {
  return kind_row<Frame>(std::move(name), std::move(container), place, std::move(font),
                         std::move(caption));
}

}  // namespace forms
