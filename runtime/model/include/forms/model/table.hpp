#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/values/values.hpp"

namespace forms {

class Component;
class Control;
class Form;

// Twips: 1/1440 inch, 15 to a pixel at 96 dpi. Every host draws at that scale, rounding to
// the nearest pixel.
inline constexpr double kTwipsPerPixel = 15.0;

inline int pixels(int twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline int twips(int pixels) {
  return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kNormal = 400;
inline constexpr int kBold = 700;
inline constexpr int kBlack = 900;

// An empty family is the run time's default font.
struct Font {
  std::string family;
  double points = 0;
  int weight = kNormal;
  bool italic = false;
  bool underline = false;
};

inline Font sans(double points, int weight = kNormal) {
  return {"Sans Serif", points, weight};
}

// How a caption stands in its control.
enum class Alignment { Left, Right, Center };

// A control's name and, for an element of a control array, its index.
struct Name {
  Name(const char* base) : base(base) {}             // NOLINT(google-explicit-constructor)
  Name(std::string base) : base(std::move(base)) {}  // NOLINT(google-explicit-constructor)
  Name(std::string base, int index) : base(std::move(base)), index(index) {}
  std::string base;
  std::optional<int> index;  // none: not an element of an array
};

// One row of a form table: a control or a timer, as its kind's row helper writes it
// (label(), text_box(), button(), frame(), timer()). Rows stand in tab order.
struct Row {
  // Makes the model's object for the row, with the options of its kind.
  using Make = std::function<std::unique_ptr<Component>(Form&, const Row&, Control* container)>;

  Name name;
  std::string container;  // the form's name or a frame's
  Place place;
  Font font;
  Make make;
};

struct FormTable {
  std::string name = "Form1";
  Text caption{};
  int width = 0;  // inner area, twips
  int height = 0;
  std::vector<Row> rows{};
};

}  // namespace forms
