/*
 * Dims the labels of the farther of two figures whose labels collide. Each LateUpdate gathers the
 * active labels that have text, estimates a band for each with BandOf, and sweeps them from left
 * to right for overlaps between different figures. The marks are gathered per figure before any
 * opacity is written. Nothing is kept between frames, so a label gets its full opacity back in the
 * first pass that finds its figure clear.
 */
#include "world/labels/name_label_spacing.hpp"

#include <algorithm>
#include <vector>

#include "engine/text/utf.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/world_label.hpp"

namespace q {

namespace {

struct Placed {
  WorldLabel* label;
  const GameObject* owner;  // the figure the label stands above
  Rect band;
  float distance;  // of its figure from the player
};

// Strict comparisons: bands that merely share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// For example, four wide characters at a height of 0.5 give a band (4 + 0.6) * 0.5 = 2.3 wide and
// 1.3 * 0.5 = 0.65 high, centred on the label's position. The 0.6 and the 1.3 leave a margin
// around the glyphs.
Rect NameLabelSpacing::BandOf(const WorldLabel& label) {
  float ems = 0;
  if (const Text* t = label.gameObject().GetComponent<Text>()) {
    const std::string& s = t->text;
    // NextCodePoint moves i past the character it reads, so the loop has no step of its own.
    for (std::size_t i = 0; i < s.size();) ems += text::NextCodePoint(s, i) >= 0x2E80 ? 1.f : 0.55f;
  }
  const float h = label.heightInUnits;
  const float w = (ems + 0.6f) * h;
  const Vec2 p = label.transform().position().xy();
  return {p.x - w / 2, p.y - 0.65f * h, w, 1.3f * h};
}

void NameLabelSpacing::LateUpdate() {
  GameObject* self = player.connected() ? player() : nullptr;
  // Without a connected player, distances are measured from this component's own object.
  const Vec2 focus = (self ? self->transform() : transform()).position().xy();
  std::vector<Placed> labels;
  for (WorldDrawable* d : WorldDrawable::Active()) {
    auto* label = dynamic_cast<WorldLabel*>(d);
    const Text* t = label ? label->gameObject().GetComponent<Text>() : nullptr;
    if (!t || t->text.empty()) continue;
    const GameObject* owner =
        label->gameObject().parent() ? label->gameObject().parent() : &label->gameObject();
    const float distance =
        owner == self ? 0.f : (owner->transform().position().xy() - focus).Magnitude();
    labels.push_back({label, owner, BandOf(*label), distance});
  }
  std::sort(labels.begin(), labels.end(),
            [](const Placed& a, const Placed& b) { return a.band.x < b.band.x; });
  std::vector<bool> faded(labels.size(), false);
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      // The labels are sorted by left edge, so once one starts at or beyond the right edge of i,
      // the later ones do too.
      if (labels[j].band.x >= labels[i].band.x + labels[i].band.w) break;
      if (labels[i].owner == labels[j].owner || !Overlap(labels[i].band, labels[j].band)) continue;
      const bool iFarther = labels[i].distance > labels[j].distance;
      faded[iFarther ? i : j] = true;
    }
  // A figure fades as a whole, its name with its title.
  std::vector<const GameObject*> fadedOwners;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (faded[i]) fadedOwners.push_back(labels[i].owner);
  for (Placed& p : labels) {
    const bool fade = labels.size() > 1 && std::find(fadedOwners.begin(), fadedOwners.end(),
                                                     p.owner) != fadedOwners.end();
    p.label->opacity = fade ? fadedOpacity : 1.f;
  }
}

}  // namespace q
