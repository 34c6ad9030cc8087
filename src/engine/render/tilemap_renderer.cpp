/*
 * Draws a grid of tile indices whose top-left corner is the object's position; rows count downward
 * while world y goes up. The grid is stored row by row, and each index picks a sprite from the
 * tileset. Cell sizes follow the object's scale without its sign, and drawing visits only the
 * cells whose tiles can reach into the view.
 */
#include "engine/render/tilemap_renderer.hpp"

#include <algorithm>
#include <cmath>

namespace q {

void TilemapRenderer::SetTiles(int columns, int rows, std::vector<int> tiles) {
  // A size that does not match the tile count empties the map, so the other methods can index
  // tiles_ after checking only the column and row.
  if (columns <= 0 || rows <= 0 ||
      tiles.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
    columns_ = rows_ = 0;
    tiles_.clear();
    return;
  }
  columns_ = columns;
  rows_ = rows;
  tiles_ = std::move(tiles);
}

int TilemapRenderer::TileAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return -1;
  return tiles_[static_cast<std::size_t>(row) * columns_ + column];
}

// Cells outside the grid are ignored. The tile value itself is not checked here; drawing skips
// values outside the tileset.
void TilemapRenderer::SetTile(int column, int row, int tile) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  tiles_[static_cast<std::size_t>(row) * columns_ + column] = tile;
}

Vec2 TilemapRenderer::Cell() const {
  Vec3 s = transform().lossyScale();
  return {cellSize.x * std::fabs(s.x), cellSize.y * std::fabs(s.y)};
}

bool TilemapRenderer::CellAt(Vec2 world, int& column, int& row) const {
  Vec2 cell = Cell();
  if (cell.x <= 0 || cell.y <= 0) return false;
  Vec3 p = transform().position();
  // floor rather than a plain cast, which would turn -0.3 into 0 and place a point just left of
  // the map in column 0.
  float c = std::floor((world.x - p.x) / cell.x), r = std::floor((p.y - world.y) / cell.y);
  if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return false;
  column = static_cast<int>(c);
  row = static_cast<int>(r);
  return true;
}

bool TilemapRenderer::WorldBounds(Rect& out) const {
  Vec2 cell = Cell();
  if (columns_ == 0 || tileset.empty() || cell.x <= 0 || cell.y <= 0) return false;
  Vec3 p = transform().position();
  Vec3 s = transform().lossyScale();
  // Tiles taller or wider than a cell reach past the top or the right edge.
  float overW = 0, overH = 0;
  for (const Sprite& t : tileset) {
    Vec2 w = t.worldSize();
    overW = std::max(overW, w.x * std::fabs(s.x) - cell.x);
    overH = std::max(overH, w.y * std::fabs(s.y) - cell.y);
  }
  // Rect y is the bottom edge, hence the full grid height is taken off the object's y.
  out = {p.x, p.y - rows_ * cell.y, columns_ * cell.x + overW, rows_ * cell.y + overH};
  return true;
}

void TilemapRenderer::DrawWorld(Renderer2D& r, const WorldView& view) const {
  Vec2 cell = Cell();
  if (columns_ == 0 || tileset.empty() || cell.x <= 0 || cell.y <= 0) return;
  Vec3 p = transform().position();
  Vec3 s = transform().lossyScale();
  Vec2 scale{std::fabs(s.x), std::fabs(s.y)};
  float maxW = cell.x, maxH = cell.y;
  for (const Sprite& t : tileset) {
    Vec2 w = t.worldSize();
    maxW = std::max(maxW, w.x * scale.x);
    maxH = std::max(maxH, w.y * scale.y);
  }
  // Cells whose tile can reach into the view: a tile reaches right and up from its cell.
  const Rect& v = view.world;
  // Oversized tiles widen the range to the left and downward. With cells 1 wide, a tile 2 wide,
  // the map at x 0 and the view starting at 5.5, this gives floor(4.5) = 4, and the tile in column
  // 4 does span 4 to 6.
  int c0 = static_cast<int>(std::floor((v.x - p.x - (maxW - cell.x)) / cell.x));
  int c1 = static_cast<int>(std::floor((v.x + v.w - p.x) / cell.x));
  int r0 = static_cast<int>(std::floor((p.y - (v.y + v.h)) / cell.y));
  int r1 = static_cast<int>(std::floor((p.y - v.y + (maxH - cell.y)) / cell.y));
  // For a map wholly outside the view the clamped start ends up past the end, and the loops do not
  // run.
  c0 = std::max(c0, 0);
  r0 = std::max(r0, 0);
  c1 = std::min(c1, columns_ - 1);
  r1 = std::min(r1, rows_ - 1);
  const int count = static_cast<int>(tileset.size());
  // Rows go from top to bottom, so a tall tile covers the part of the row above that it reaches
  // into.
  for (int row = r0; row <= r1; ++row) {
    const int* line = tiles_.data() + static_cast<std::size_t>(row) * columns_;
    float bottom = p.y - (row + 1) * cell.y;
    for (int col = c0; col <= c1; ++col) {
      int t = line[col];
      // Negative values mark empty cells, matching what TileAt returns outside the grid.
      if (t < 0 || t >= count) continue;
      const Sprite& sprite = tileset[t];
      if (!sprite.valid()) continue;
      Vec2 size = sprite.worldSize();
      float w = size.x * scale.x, h = size.y * scale.y;
      float left = p.x + col * cell.x;
      // A tile that fills its cell ends exactly where the next cell starts, so no seam opens.
      float right = std::fabs(w - cell.x) < 1e-5f ? p.x + (col + 1) * cell.x : left + w;
      float top = std::fabs(h - cell.y) < 1e-5f ? p.y - row * cell.y : bottom + h;
      r.DrawSprite(sprite, view.ToScreen(left, bottom, right, top), color);
    }
  }
}

}  // namespace q
