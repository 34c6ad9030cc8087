#pragma once
// Keeps the object templates of a scene (trees outside the scene) alive as long as the scene.
#include <memory>
#include <vector>

#include "engine/core/component.hpp"

namespace q::scenes {

class TemplateStore : public Component {
 public:
  // Takes a template; the handle stays valid while this store lives.
  GameObject& Keep(std::unique_ptr<GameObject> tmpl) {
    templates_.push_back(std::move(tmpl));
    return *templates_.back();
  }

 private:
  std::vector<std::unique_ptr<GameObject>> templates_;
};

}  // namespace q::scenes
