#pragma once
// The orthographic camera of the world: its object's position is the centre of the view and
// `orthographicSize` is half the view's height in world units; the width follows the screen.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/renderer2d.hpp"

namespace q {

class Camera : public Component {
 public:
  Q_CLONEABLE(Camera)

  float orthographicSize = 5;
  Color backgroundColor = Color::Bytes(49, 77, 121);

  // The first camera enabled on an active object (in the order they became so), or null.
  static Camera* main();

  // Screen points are in pixels with the origin at the lower-left corner and y upward, as the
  // pointer in InputState. The screen size is the engine's (InputState), unless given.
  // WorldToScreenPoint's z is the distance in front of the camera (world z - camera z);
  // ScreenToWorldPoint reads z the same way.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const;

  // Screen pixels per world unit on a screen that many pixels high.
  float PixelsPerUnit(float screenHeight) const;
  // The part of the world in view (lower-left corner, width and height in world units).
  Rect ViewRect(Vec2 screenSize) const;
  // The screen size the one-argument conversions use.
  static Vec2 ScreenSize();

  void OnEnable() override;
  void OnDisable() override;
};

// A camera's view of a render target, with world rectangles turned into whole screen pixels.
// Positions are snapped through one grid shared by everything drawn, so tiles meet without
// seams and a sprite keeps its pixel size while it moves.
struct WorldView {
  Vec2 center;
  float unitPixels = 32;  // screen pixels per world unit
  int width = 0, height = 0;
  Rect world;  // what is in view

  static WorldView Of(const Camera& camera, int width, int height);
  // A world rectangle (lower-left origin, y up) as a screen rectangle (top-left origin, y down).
  ScreenRect ToScreen(const Rect& worldRect) const;
  // The same from the rectangle's world edges.
  ScreenRect ToScreen(float left, float bottom, float right, float top) const;

 private:
  float leftPixel_ = 0;  // world x * unitPixels at the left edge of the target, snapped
  float topPixel_ = 0;   // world y * unitPixels at the top edge, snapped
};

}  // namespace q
