#pragma once
// One tile layer of a map drawn in the world: a grid of cells, each empty or showing one tile
// of a tileset. The object's position is the top-left corner of the map; row 0 is the top row
// and rows run downward, as map files store them.
#include <vector>

#include "engine/render/sprite.hpp"
#include "engine/render/world_drawable.hpp"

namespace q {

class TilemapRenderer : public WorldDrawable {
 public:
  Q_CLONEABLE(TilemapRenderer)

  // Tiles of the sheet, e.g. SpriteAssets::LoadSheet(path, 32, 32); a tile index picks one.
  std::vector<Sprite> tileset;
  // World size of one cell (before the object's scale). A tile bigger than its cell stands on
  // the cell's lower-left corner and reaches up and to the right.
  Vec2 cellSize{1, 1};
  Color color;

  // `tiles` row by row from the top, columns × rows of them; a negative value is an empty cell.
  // A wrong count leaves the map empty.
  void SetTiles(int columns, int rows, std::vector<int> tiles);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int TileAt(int column, int row) const;  // -1 outside the map
  void SetTile(int column, int row, int tile);

  // The cell under a world point, or false outside the map.
  bool CellAt(Vec2 world, int& column, int& row) const;

  bool WorldBounds(Rect& out) const override;
  void DrawWorld(Renderer2D& r, const WorldView& view) const override;

 private:
  Vec2 Cell() const;

  int columns_ = 0, rows_ = 0;
  std::vector<int> tiles_;
};

}  // namespace q
