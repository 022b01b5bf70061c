// The registry holds every program of FORMS_PROGRAMS, in order, and each one opens.

#include <gtest/gtest.h>

#include <forms/headless/headless_host.hpp>
#include <programs/list.hpp>
#include <programs/programs.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits the comma-separated FORMS_PROGRAMS_EXPECTED, keeping its order. An empty string gives no
// names.
std::vector<std::string> expected_names() {
  std::vector<std::string> names;
  std::istringstream in(FORMS_PROGRAMS_EXPECTED);
  for (std::string name; std::getline(in, name, ',');)
    names.push_back(name);
  return names;
}

// The light list and the full registry are each compared with the build's own list, so a program
// missing from one, or out of order, shows up by name.
TEST(Programs, HoldsEveryListedProgramInOrder) {
  std::vector<std::string> listed;
  std::vector<std::string> registered;
  for (const auto& p : programs::list())
    listed.emplace_back(p.name);
  for (const auto& p : programs::all())
    registered.emplace_back(p.name);
  EXPECT_EQ(listed, expected_names());
  EXPECT_EQ(registered, expected_names());
  // Stops the test on a mismatch, since the loop indexes both spans by the size of the first.
  ASSERT_EQ(programs::list().size(), programs::all().size());
  for (std::size_t i = 0; i < programs::list().size(); ++i)
    EXPECT_EQ(programs::list()[i].summary, programs::all()[i].summary);
}

TEST(Programs, EachHasASummaryOfOneLine) {
  for (const auto& p : programs::list()) {
    // The size is in UTF-8 bytes, so an accented letter counts as more than one.
    EXPECT_GT(p.summary.size(), 10u) << p.name;
    EXPECT_EQ(p.summary.find_first_of("\r\n\t"), std::string_view::npos) << p.name;
  }
}

TEST(Programs, EachOpensWithTheControlsOfItsTable) {
  for (const auto& p : programs::all()) {
    SCOPED_TRACE(std::string(p.name));
    const auto table = p.table();
    // Building the host also binds the program to its form, so a binder that asks for a control
    // its table lacks is exercised here.
    forms::headless::HeadlessHost host(table, p.bind);
    EXPECT_FALSE(host.form().caption().empty());
    const auto boxes = programs::controls<forms::TextBox>(table);
    const auto buttons = programs::controls<forms::CommandButton>(table);
    EXPECT_FALSE(boxes.empty() && buttons.empty());
    // Goes through pointers so that the two vectors are not copied into the list.
    for (const auto* names : {&boxes, &buttons}) {
      for (const auto& name : *names) {
        const forms::Control* control = host.form().find(name);
        // Has to be an ASSERT, because the next check dereferences the pointer.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->full_name(), name);
      }
    }
  }
}

TEST(Programs, FindsByName) {
  ASSERT_FALSE(programs::all().empty());
  const auto& first = programs::all().front();
  ASSERT_NE(programs::find(first.name), nullptr);
  EXPECT_EQ(programs::find(first.name)->name, first.name);
  ASSERT_NE(programs::find_listed(first.name), nullptr);
  EXPECT_EQ(programs::find_listed(first.name)->summary, first.summary);
  // Lookup is by exact match, so the empty string and a name with a trailing space must find
  // nothing, like names that are not registered.
  for (const char* unknown : {"", "nadie", "UNO ", "launcher"}) {
    EXPECT_EQ(programs::find(unknown), nullptr) << unknown;
    EXPECT_EQ(programs::find_listed(unknown), nullptr) << unknown;
  }
}

}  // namespace
