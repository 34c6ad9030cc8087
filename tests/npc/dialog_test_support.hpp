#pragma once
// A headless dialogue window on the fixed clock, wired as the world scene wires it: the target,
// the window (hidden) with its page label, face, speaker name and eight service buttons, and a
// signed-in player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/ui.hpp"
#include "npc/dialog_file.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dialog_target_info.hpp"
#include "session/session.hpp"

namespace q::testing {

inline std::shared_ptr<const DialogFile> FileOf(std::string text) {
  return std::make_shared<const DialogFile>(DialogFile{"dialogs/test.txt", std::move(text)});
}

// Sprites told apart by their width.
inline Sprite FaceOfWidth(float w) {
  Sprite s;
  s.rect = {0, 0, w, w};
  return s;
}
inline constexpr float kNpcFace = 11;
inline constexpr float kPlayerFace = 22;

struct DialogFixture : ::testing::Test {
  static constexpr double kStep = 1.0 / 60;
  Engine engine{{.fixedStep = kStep}};
  DialogTargetInfo* target = nullptr;
  GameObject* window = nullptr;
  DialogSystem* dialog = nullptr;
  Text* label = nullptr;
  Image* face = nullptr;
  Text* name = nullptr;

  DialogFixture() {
    Log::SetQuiet(true);
    Session::Current().SignIn("account01", "小明");
    target = &engine.CreateObject("DialogTargetInfo").AddComponent<DialogTargetInfo>();
    window = &engine.CreateObject("DialogUI");
    window->SetActive(false);
    label = &ui::MakeText(*window, "Text", ui::Place::Fill(), "");
    face = &ui::MakeImage(*window, "Face", ui::Place::Fill());
    name = &ui::MakeText(*window, "SpeakerName", ui::Place::Fill(), "");
    dialog = &window->AddComponent<DialogSystem>();
    dialog->textLabel = label;
    dialog->faceImage = face;
    dialog->speakerName = name;
    for (auto field : {&DialogSystem::dungeonBtn, &DialogSystem::shopBtn, &DialogSystem::skillBtn,
                       &DialogSystem::activityBtn, &DialogSystem::buyBtn, &DialogSystem::sellBtn,
                       &DialogSystem::repairBtn, &DialogSystem::dailyRewardsBtn}) {
      Button& b = ui::MakeButton(*window, "Service", ui::Place::Fill(), "");
      b.gameObject().SetActive(false);
      dialog->*field = &b;
    }
    engine.RunFrame();
  }
  ~DialogFixture() override {
    Session::Current().SignOut();
    Log::SetQuiet(false);
  }

  // The target as an NPC's trigger leaves it, then the window shown.
  void Talk(std::string text, int interactiveType = 0) {
    target->dialogFile = FileOf(std::move(text));
    target->faceNPC = FaceOfWidth(kNpcFace);
    target->facePlayer = FaceOfWidth(kPlayerFace);
    target->npcName = "掌柜";
    target->interactiveType = interactiveType;
    window->SetActive(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // Frames until the page is complete; the seconds that took.
  double UntilComplete(double limit = 30) {
    const double from = engine.time();
    while (!dialog->pageComplete() && engine.time() - from < limit) engine.RunFrame();
    return engine.time() - from;
  }
  float FaceShown() const { return face->sprite.rect.w; }
  static bool Shown(const Ref<Button>& b) { return b && b->gameObject().activeSelf(); }
};

}  // namespace q::testing
