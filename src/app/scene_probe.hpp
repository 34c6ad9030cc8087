#pragma once
// What the automation driver sees of the running game: where objects are on screen, the
// texts they show, a JSON dump of the scene, and screenshots.
#include <functional>

#include "automation/driver.hpp"

namespace q::app {

class ScreenshotTaker {
 public:
  virtual ~ScreenshotTaker() = default;
  virtual bool Take(const std::string& file, std::string& error) = 0;
};

class GameSceneProbe final : public automation::SceneProbe {
 public:
  explicit GameSceneProbe(ScreenshotTaker& shots) : shots_(shots) {}
  std::optional<Vec2> ScreenPointOf(GameObject& obj) override;
  std::optional<std::string> TextOf(GameObject& obj) override;
  std::string Dump(GameObject* root) override;
  bool Screenshot(const std::string& file, std::string& error) override {
    return shots_.Take(file, error);
  }

 private:
  ScreenshotTaker& shots_;
};

}  // namespace q::app
