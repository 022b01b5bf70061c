#pragma once

#include <string>
#include <vector>

#include "forms/values.hpp"

namespace forms {

enum class Kind { Frame, Label, TextBox, CommandButton, Timer };

// Twips: 1/1440 inch, 15 to a pixel at 96 dpi.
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

struct Other {
  int alignment = 0;  // 0 left, 1 right, 2 centre
  bool auto_size = false;
  bool multi_line = false;
  int max_length = 0;  // 0: no limit
};

// A control's name and, for an element of a control array, its index.
struct Name {
  Name(const char* base) : base(base) {}  // NOLINT(google-explicit-constructor)
  Name(std::string base, int index) : base(std::move(base)), index(index) {}
  std::string base;
  int index = -1;
};

// One row of a form table: one control. Rows stand in tab order.
struct Row {
  Name name;
  Kind kind;
  std::string container;  // the form's name or a frame's
  Text caption;           // caption, or a text box's initial text
  Place place;
  Font font;
  Other other;
};

struct FormTable {
  std::string name = "Form1";
  Text caption{};
  int width = 0;  // inner area, twips
  int height = 0;
  std::vector<Row> rows{};
};

}  // namespace forms
