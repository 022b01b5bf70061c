/*
 * Collects the labels whose Caption changed, each once, until take() hands out their lines and
 * starts afresh.
 */
#include "forms/model/announcements.hpp"

#include <algorithm>
#include <utility>

#include "forms/model/label.hpp"

namespace forms {

void Announcements::changed(const Control& control, Property property) {
  if (property != Property::Caption) return;
  const auto* label = dynamic_cast<const Label*>(&control);
  if (label != nullptr && std::find(labels_.begin(), labels_.end(), label) == labels_.end())
    labels_.push_back(label);
}

std::vector<Text> Announcements::take() {
  // Labels are kept, not texts: one that changed twice gives only what it says now. Those with the
  // same top stay in the order they first changed.
  std::vector<const Label*> labels = std::exchange(labels_, {});
  // In the order a reader goes down the window.
  std::stable_sort(labels.begin(), labels.end(), [](const Label* a, const Label* b) {
    return a->window_place().top < b->window_place().top;
  });
  std::vector<Text> lines;
  for (const Label* label : labels) {
    Text line = label->said();
    // Two labels that say the same give one line.
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
      lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace forms
