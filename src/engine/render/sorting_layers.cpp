/*
 * Keeps one process-wide list of layer names in which a name's index is its draw order, with a
 * parallel list of opacities at the same indices. Lookups scan the names from the front. The
 * version counter goes up when the list is replaced or extended, so an order found earlier holds
 * while the version is unchanged.
 */
#include "engine/render/sorting_layers.hpp"

#include <algorithm>
#include <set>

#include "engine/services/log.hpp"

namespace q {

namespace {
struct Registry {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> warned;
  std::vector<float> opacity;  // by draw order; 1 where none was set
  std::uint64_t version = 1;
};
Registry& Get() {
  static Registry r;
  return r;
}
}  // namespace

void SortingLayers::Set(std::vector<std::string> namesInDrawOrder) {
  Registry& r = Get();
  r.names.clear();
  // The first of two equal names wins, so "a", "b", "a" gives a order 0 and b order 1.
  for (auto& n : namesInDrawOrder)
    if (std::find(r.names.begin(), r.names.end(), n) == r.names.end()) r.names.push_back(n);
  // Names warned about before may be registered now, so each may be logged again if it is missing.
  r.warned.clear();
  r.opacity.assign(r.names.size(), 1.f);
  ++r.version;
}

void SortingLayers::Add(std::string name) {
  Registry& r = Get();
  if (std::find(r.names.begin(), r.names.end(), name) != r.names.end()) return;
  r.warned.erase(name);
  r.names.push_back(std::move(name));
  r.opacity.push_back(1.f);
  ++r.version;
}

void SortingLayers::Clear() {
  Set({});
}

std::optional<int> SortingLayers::Find(std::string_view name) {
  const auto& names = Get().names;
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<int>(it - names.begin());
}

int SortingLayers::OrderOf(std::string_view name) {
  if (auto i = Find(name)) return *i;
  Registry& r = Get();
  // insert reports true only for a name not yet in the set, which keeps a per-frame lookup from
  // flooding the log.
  if (r.warned.insert(std::string(name)).second)
    Log::Warning("draw layer '" + std::string(name) + "' is not registered; drawn on layer 0");
  return 0;
}

const std::vector<std::string>& SortingLayers::Names() {
  return Get().names;
}

void SortingLayers::SetOpacity(std::string_view name, float opacity) {
  Registry& r = Get();
  if (auto i = Find(name)) r.opacity[static_cast<std::size_t>(*i)] = std::clamp(opacity, 0.f, 1.f);
}

float SortingLayers::OpacityAt(int order) {
  const auto& o = Get().opacity;
  return order >= 0 && static_cast<std::size_t>(order) < o.size()
             ? o[static_cast<std::size_t>(order)]
             : 1.f;
}

std::uint64_t SortingLayers::Version() {
  return Get().version;
}

}  // namespace q
