#pragma once
// Stuck recovery ends a dungeon stay first. The stay is kept by the dungeon's manager, which
// lives above this library; it registers here while it exists.
namespace q {

class DungeonStay {
 public:
  // The running stay's keeper; null while there is none in the scene.
  static DungeonStay* current;

  // Asks a running stay to end: it does so at its timer's next step, on the town position.
  // Without a running stay nothing happens.
  virtual void EndStay() = 0;

 protected:
  ~DungeonStay() = default;
};

}  // namespace q
