/*
 * Keeps the process-wide list of enabled drawables and each one's cached layer order. OnEnable()
 * only appends; removal is left to Active(), which compacts the list while reading it and clears
 * listed_, so a dropped drawable can register again with a new serial.
 */
#include "engine/render/world_drawable.hpp"

#include "engine/render/sorting_layers.hpp"

namespace q {

namespace {
std::vector<Ref<WorldDrawable>>& Listed() {
  static std::vector<Ref<WorldDrawable>> listed;
  return listed;
}
std::uint64_t nextSerial = 1;
}  // namespace

void WorldDrawable::SetSortingLayerName(std::string name) {
  if (name == sortingLayerName_) return;
  sortingLayerName_ = std::move(name);
  layerVersion_ = 0;
}

int WorldDrawable::sortingLayerOrder() const {
  std::uint64_t v = SortingLayers::Version();
  if (layerVersion_ != v) {
    layerOrder_ = SortingLayers::OrderOf(sortingLayerName_);
    layerVersion_ = v;
  }
  return layerOrder_;
}

void WorldDrawable::OnEnable() {
  // A drawable disabled and enabled again before the list was swept is still listed.
  if (listed_) return;
  listed_ = true;
  serial_ = nextSerial++;
  Listed().emplace_back(this);
}

// The result is one static vector refilled on each call, so a reference kept from an earlier call
// shows the new contents.
const std::vector<WorldDrawable*>& WorldDrawable::Active() {
  static std::vector<WorldDrawable*> active;
  active.clear();
  auto& listed = Listed();
  std::size_t keep = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    WorldDrawable* d = listed[i].get();
    if (!d) continue;
    if (!d->isActiveAndEnabled()) {
      d->listed_ = false;
      continue;
    }
    active.push_back(d);
    // Closes gaps in place: with entry 1 of 3 dropped, entry 2 moves to slot 1.
    if (keep != i) listed[keep] = std::move(listed[i]);
    ++keep;
  }
  listed.resize(keep);
  return active;
}

}  // namespace q
