#pragma once
// Named draw layers in the order they are drawn: everything on a later layer is drawn over
// everything on an earlier one. The scene that needs them registers them in the order it wants.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q {

struct SortingLayers {
  // Replaces the registered layers; the first is drawn first (order 0).
  static void Set(std::vector<std::string> namesInDrawOrder);
  // Appends a layer drawn over all registered so far; a name already registered keeps its place.
  static void Add(std::string name);
  static void Clear();

  static std::optional<int> Find(std::string_view name);
  // The draw order of a layer. An unknown name is drawn on order 0, with one log line per name.
  static int OrderOf(std::string_view name);
  static const std::vector<std::string>& Names();
  // Everything on a layer is drawn with its alpha multiplied by the layer's opacity (1 unless
  // set), e.g. buildings lifted over the figures drawn see-through.
  static void SetOpacity(std::string_view name, float opacity);
  static float OpacityAt(int order);
  // Changes whenever the registered layers change, so that callers may cache OrderOf.
  static std::uint64_t Version();
};

}  // namespace q
