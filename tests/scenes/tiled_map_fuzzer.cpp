// Feeds arbitrary text to the map reader. A map it accepts must be one the world can be built
// from: sizes in range, every tile layer whole, every object at a finite place not far from
// its map, and every gid turned into a tileset index or an empty cell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/log.hpp"
#include "scenes/tiled_map.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Near(float v) {
  return std::isfinite(v) && std::fabs(v) < 1e7f;  // world units; far below int pixels
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (q::Log::SetQuiet(true), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto m = q::scenes::ParseTiledMap("fuzz", text, error);
  if (!m) {
    Check(!error.empty());
    return 0;
  }
  Check(m->width > 0 && m->width <= 4096 && m->height > 0 && m->height <= 4096);
  Check(m->tileWidth > 0);
  for (const auto& layer : m->tileLayers) {
    Check(layer.width >= 0 && layer.height >= 0);
    Check(layer.gids.size() ==
          static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height));
    for (int gid : layer.gids) {
      for (std::size_t tiles : {std::size_t{0}, std::size_t{192}}) {
        const int index = q::scenes::TileIndex(gid, m->firstTileGid, tiles);
        Check(index >= -1 && (index < 0 || static_cast<std::size_t>(index) < tiles));
      }
    }
  }
  for (const auto& o : m->objects) {
    Check(Near(o.position.x) && Near(o.position.y) && Near(o.size.x) && Near(o.size.y));
    Check(m->Find(o.name) != nullptr && m->ById(o.id) != nullptr);
    Check(!m->OfLayer(o.layer).empty());
    for (const auto& [key, value] : o.properties) {
      (void)o.String(key);
      (void)o.Int(key, 1);
      const float f = o.Float(key, 0.5f);
      Check(std::isfinite(f));
    }
  }
  return 0;
}
