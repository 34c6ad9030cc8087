#pragma once
// The engine: owns the running scene's objects, the clock and the frame loop.
//
// One frame, in order: input; Start of new components; physics step with trigger calls and
// the routines waiting for it; Update; routines due; LateUpdate; rendering; end-of-frame
// routines; destruction of what was destroyed this frame; a pending scene change.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"
#include "engine/input/input.hpp"

namespace q {

class PhysicsWorld;

// Something that takes part in every frame besides the components: the UI's pointer
// handling, a renderer, a network pump. Registered with the engine, called in frame order.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void AfterInput() {}  // after the input state of the frame is known
  virtual void BeginFrame() {}  // first thing in the frame, before input
  virtual void EndFrame() {}    // after the end-of-frame routines
};

struct EngineOptions {
  // 0: real clock. Otherwise every frame advances time by exactly this many seconds.
  double fixedStep = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the running code belongs to (one per process at a time).
  static Engine& Current();
  static bool HasCurrent();

  // --- objects ---
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // New object from a template (an object tree outside the scene), at a world position.
  GameObject& Instantiate(const GameObject& tmpl, Vec3 position, Transform* parent = nullptr);
  GameObject& Instantiate(const GameObject& tmpl, Transform* parent = nullptr);
  // Adds a detached tree to the scene (as a root, or under `parent`).
  GameObject& Adopt(std::unique_ptr<GameObject> tree, Transform* parent = nullptr);
  void Destroy(GameObject& obj);  // at the end of the frame
  void Destroy(Component& c);     // at the end of the frame
  void DontDestroyOnLoad(GameObject& root);
  // Active objects only: a plain name searches the whole scene, "a/b/c" walks from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  // The first active object, in hierarchy order, named exactly `name`: a '/' is part of the
  // name here, as it may be in a player's nickname. An object destroyed this frame still counts
  // until the frame ends.
  GameObject* FindActiveNamed(std::string_view name) const;
  // Any object, active or not, by path from a root (for tools and the automation driver).
  GameObject* FindAny(std::string_view path) const;
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  // --- scenes ---
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(int index, SceneBuilder builder);
  void LoadScene(int index);     // takes effect at the end of the frame
  void LoadSceneNow(int index);  // for start-up
  int activeScene() const { return activeScene_; }

  // --- frames and time ---
  void RunFrame();
  // Runs frames until Quit; with a real clock, paced to the target frame rate.
  void Run();
  // With a real clock, sleeps until the next frame is due at the target frame rate.
  void WaitForNextFrame();
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  double time() const { return time_; }
  float deltaTime() const { return static_cast<float>(deltaTime_); }
  std::uint64_t frameCount() const { return frame_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  bool fixedClock() const { return options_.fixedStep > 0; }

  // --- parts of the frame ---
  InputState& input() { return input_; }
  PhysicsWorld& physics() { return *physics_; }
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // Called between LateUpdate and the end-of-frame routines when set (the presentation).
  std::function<void()> render;
  // Fills the input state at the start of every frame when set (the platform backend).
  std::function<void(InputState&)> pollInput;

  // --- used by components and routines ---
  RoutineId StartRoutine(Component& owner, Routine r);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component& owner);
  void ComponentAwoken(Component& c);
  void ComponentEnabled(Component& c);
  std::size_t runningRoutines() const;

 private:
  struct RoutineEntry {
    RoutineId id;
    Routine::Handle handle;
    std::shared_ptr<RoutineState> state;
    const Component* owner;
  };
  void StartPending();
  void ResumeDue(WaitKind phase);
  void SweepRoutines();
  void DestroyNow(GameObject& obj);
  void DestroyComponentNow(Component& c);
  void ProcessDestroyQueue();
  void UnloadScene();
  void AdvanceClock();

  EngineOptions options_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Ref<GameObject>> persistent_;
  std::vector<Ref<Component>> live_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<RoutineEntry> routines_;
  std::vector<EngineSystem*> systems_;
  RoutineId nextRoutineId_ = 1;
  std::map<int, SceneBuilder> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  InputState input_;
  std::unique_ptr<PhysicsWorld> physics_;
  bool quitRequested_ = false;
  double time_ = 0;
  double deltaTime_ = 0;
  std::uint64_t frame_ = 0;
  bool firstFrame_ = true;
  int targetFrameRate_ = 60;
  std::chrono::steady_clock::time_point lastTick_;
  std::chrono::steady_clock::time_point nextFrameDue_;
};

// Short static access in the style the game code is written in.
struct Time {
  static float deltaTime() { return Engine::Current().deltaTime(); }
  static double time() { return Engine::Current().time(); }
  static std::uint64_t frameCount() { return Engine::Current().frameCount(); }
};

}  // namespace q
