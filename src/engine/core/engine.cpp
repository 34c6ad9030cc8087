/*
 * Runs a scene frame by frame: it owns the root objects, the clock, the routines and the queues
 * that defer work to a fixed point of the frame. RunFrame is the hub: newly enabled components get
 * Start, then Update and LateUpdate walk the live list, and ResumeDue continues routines at three
 * points in between. Destroy and LoadScene merely record a request, which the end of the frame
 * carries out, so objects stay valid while hooks run. Lists that hooks can grow are walked by
 * index, by copy or after being moved out. Component and object code reaches the engine through
 * Current, so it must exist before any hook runs.
 */
#include "engine/core/engine.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "engine/physics/physics.hpp"

namespace q {

namespace {
// Set by the constructor and cleared as the last act of the destructor, because hooks that run
// during teardown still call Engine::Current.
Engine* current = nullptr;
// Absorbs floating-point rounding in ResumeDue: a wait whose end lands a hair above the frame's
// time still ends in that frame instead of one frame late.
constexpr double kTimeEpsilon = 1e-6;

// Calls `fn` on every object of a subtree, children first.
template <class Fn>
void PostOrder(GameObject& o, Fn&& fn) {
  // Walks by index and re-reads the size, since `fn` runs OnDestroy hooks and a child added there
  // could invalidate an iterator.
  for (std::size_t i = 0; i < o.children().size(); ++i) PostOrder(*o.children()[i], fn);
  fn(o);
}
}  // namespace

namespace detail {
// Records in the routine's state what it waits for; nothing is scheduled here, ResumeDue polls the
// state later. `resumeAt` matters for waits in seconds, while `waitedInFrame` keeps those and
// next-frame waits from ending in the frame they began. `leaf` is the handle that gets resumed.
void BeginWait(RoutineState& s, WaitKind kind, double seconds, std::coroutine_handle<> leaf) {
  Engine& e = Engine::Current();
  s.wait = kind;
  s.resumeAt = e.time() + seconds;
  s.waitedInFrame = e.frameCount();
  s.leaf = leaf;
}
}  // namespace detail

Engine::Engine(EngineOptions options)
    : options_(options), physics_(std::make_unique<PhysicsWorld>()) {
  if (current) throw std::logic_error("only one engine may run at a time");
  current = this;
  lastTick_ = std::chrono::steady_clock::now();
  nextFrameDue_ = lastTick_;
}

Engine::~Engine() {
  // Ends the run the way a quitting game does: everything is disabled and destroyed.
  for (auto& e : routines_) e.state->cancelled = true;
  // Takes the last root afresh on each turn, because hooks run by DestroyNow may add or remove
  // roots.
  while (!roots_.empty()) {
    GameObject& r = *roots_.back();
    DestroyNow(r);
  }
  // Frees the cancelled coroutine frames while the physics world and `current` still exist, as
  // destructors of their locals may call back into the engine.
  SweepRoutines();
  physics_.reset();
  current = nullptr;
}

Engine& Engine::Current() {
  if (!current) throw std::logic_error("no engine is running");
  return *current;
}
bool Engine::HasCurrent() {
  return current != nullptr;
}

// ---------- objects ----------

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

// Under a parent, AddChild does the work and the local position is kept as it stands. As a root, a
// tree new to the scene is marked and told it was inactive before, which makes PropagateActive run
// Awake and OnEnable. A tree already in the scene gets no hooks here: Release has dealt with its
// change of activity.
GameObject& Engine::Adopt(std::unique_ptr<GameObject> tree, Transform* parent) {
  if (parent) return parent->gameObject().AddChild(std::move(tree), false);
  tree->parent_ = nullptr;
  GameObject& ref = *tree;
  bool wasInScene = tree->inScene();
  roots_.push_back(std::move(tree));
  if (!wasInScene) {
    ref.SetInScene(true);
    if (ref.activeSelf()) ref.PropagateActive(false);
  }
  return ref;
}

GameObject& Engine::Instantiate(const GameObject& tmpl, Vec3 position, Transform* parent) {
  auto copy = tmpl.Clone();
  GameObject* raw = copy.get();
  // Place before adoption so that Awake already sees the final position.
  if (parent) {
    // Inverts Transform::position for x and y: with the parent at x = 10 and a scale of 2, a
    // wanted x of 16 gives a local x of 3. An axis scaled to zero cannot be inverted and gets 0.
    Vec3 s = parent->lossyScale();
    Vec3 d = position - parent->position();
    raw->transform().SetLocalPosition({s.x ? d.x / s.x : 0, s.y ? d.y / s.y : 0, d.z});
  } else {
    raw->transform().SetLocalPosition(position);
  }
  return Adopt(std::move(copy), parent);
}

GameObject& Engine::Instantiate(const GameObject& tmpl, Transform* parent) {
  auto copy = tmpl.Clone();
  return Adopt(std::move(copy), parent);
}

// Queues the object once, however often it is called; until ProcessDestroyQueue runs, the object
// stays in the tree and keeps getting its calls.
void Engine::Destroy(GameObject& obj) {
  if (obj.destroyPending_) return;
  obj.destroyPending_ = true;
  destroyObjects_.emplace_back(obj);
}

// The same component may be queued twice: its reference is empty after the first destruction, and
// the queue skips empty ones.
void Engine::Destroy(Component& c) {
  destroyComponents_.emplace_back(c);
}

void Engine::DontDestroyOnLoad(GameObject& root) {
  // Climbs to the top of the tree, because UnloadScene compares the kept objects with roots only.
  GameObject* r = &root;
  while (r->parent()) r = r->parent();
  persistent_.emplace_back(*r);
}

namespace {
// Depth first, parent before children. An inactive object hides its whole subtree, so whatever is
// found is active in the hierarchy too.
GameObject* FindByName(const GameObject& o, std::string_view name) {
  if (!o.activeSelf()) return nullptr;
  if (o.name == name) return const_cast<GameObject*>(&o);
  for (auto& ch : o.children())
    if (auto* f = FindByName(*ch, name)) return f;
  return nullptr;
}

// For "/a/b/c" the head is "a", and the loop then consumes "b" and "c". Roots sharing a name are
// tried in turn until one holds the full path, but below a root the first matching child is taken
// without backtracking.
GameObject* FindPath(const std::vector<std::unique_ptr<GameObject>>& roots, std::string_view path,
                     bool activeOnly) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& r : roots) {
    if (r->name != head || (activeOnly && !r->activeSelf())) continue;
    if (slash == std::string_view::npos) return r.get();
    GameObject* cur = r.get();
    std::string_view rest = path.substr(slash + 1);
    while (cur && !rest.empty()) {
      auto s = rest.find('/');
      std::string_view part = rest.substr(0, s);
      GameObject* next = nullptr;
      for (auto& ch : cur->children())
        if (ch->name == part && (!activeOnly || ch->activeSelf())) {
          next = ch.get();
          break;
        }
      cur = next;
      rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    if (cur) return cur;
  }
  return nullptr;
}
}  // namespace

GameObject* Engine::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) return FindPath(roots_, nameOrPath, true);
  return FindActiveNamed(nameOrPath);
}

GameObject* Engine::FindActiveNamed(std::string_view name) const {
  for (auto& r : roots_)
    if (auto* f = FindByName(*r, name)) return f;
  return nullptr;
}

GameObject* Engine::FindAny(std::string_view path) const {
  return FindPath(roots_, path, false);
}

// ---------- scenes ----------

void Engine::RegisterScene(int index, SceneBuilder builder) {
  scenes_[index] = std::move(builder);
}

void Engine::LoadScene(int index) {
  // A later request in the same frame replaces an earlier one; -1 stands for no request.
  pendingScene_ = index;
}

void Engine::LoadSceneNow(int index) {
  auto it = scenes_.find(index);
  // Checked before unloading, so an unknown index throws with the running scene intact.
  if (it == scenes_.end()) throw std::out_of_range("no scene with index " + std::to_string(index));
  UnloadScene();
  activeScene_ = index;
  it->second(*this);
}

void Engine::UnloadScene() {
  // Collects the roots first, since DestroyNow erases from `roots_` and would upset a loop over
  // it.
  std::vector<GameObject*> doomed;
  for (auto& r : roots_) {
    bool keep = std::any_of(persistent_.begin(), persistent_.end(),
                            [&](const Ref<GameObject>& p) { return p.get() == r.get(); });
    if (!keep) doomed.push_back(r.get());
  }
  for (GameObject* d : doomed) DestroyNow(*d);
}

// ---------- destruction ----------

void Engine::DestroyNow(GameObject& obj) {
  // Disable first (OnDisable, routines end), then OnDestroy, then free the tree.
  if (obj.activeInHierarchy() && obj.inScene()) {
    // Clears the object's own flag just long enough for PropagateActive to see a change from
    // active to inactive, then restores it, so OnDestroy hooks find the setting the object had.
    bool saved = obj.activeSelf_;
    obj.activeSelf_ = false;
    obj.PropagateActive(true);
    obj.activeSelf_ = saved;
  }
  PostOrder(obj, [&](GameObject& o) {
    for (auto& c : o.components()) {
      StopRoutinesOf(*c);
      if (c->awoken_) c->OnDestroy();
    }
  });
  // Takes ownership out of the parent or the root list before freeing, so destructors run when the
  // tree no longer lists the object.
  std::unique_ptr<GameObject> owned;
  if (obj.parent()) {
    owned = obj.Release();
  } else {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &obj; });
    if (it != roots_.end()) {
      owned = std::move(*it);
      roots_.erase(it);
    }
  }
  owned.reset();
}

void Engine::DestroyComponentNow(Component& c) {
  GameObject& o = c.gameObject();
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    StopRoutinesOf(c);
    c.OnDisable();
  }
  // Stops routines a second time because OnDisable may have started new ones.
  StopRoutinesOf(c);
  if (c.awoken_) c.OnDestroy();
  auto& comps = o.components_;
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
  if (it != comps.end()) comps.erase(it);
  GameObject::TreeChanged();
}

// Repeats until both queues are empty, as OnDestroy may destroy more. Each queue is moved out
// before it is walked, so new requests land in a fresh vector. References are tested just before
// use: destroying a parent also ends a queued child.
void Engine::ProcessDestroyQueue() {
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& c : comps)
      if (c) DestroyComponentNow(*c);
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& o : objs)
      if (o) DestroyNow(*o);
  }
}

// ---------- components ----------

void Engine::ComponentAwoken(Component& c) {
  // Arrival order here is the order in which Update and LateUpdate are called.
  live_.emplace_back(c);
}

void Engine::ComponentEnabled(Component& c) {
  // A component enabled, disabled and enabled again before its Start is queued twice; StartPending
  // skips the second entry by `started_`.
  if (!c.started_) pendingStart_.emplace_back(c);
}

// Works on a moved-out queue: a component enabled by another's Start waits for the next frame, and
// gets no Update before then, because RunFrame requires `started_`.
void Engine::StartPending() {
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  for (auto& ref : pending) {
    Component* c = ref.get();
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // enabled again later: queued again then
    c->started_ = true;
    c->Start();
  }
}

// ---------- routines ----------

RoutineId Engine::StartRoutine(Component& owner, Routine r) {
  // Ids begin at 1, so 0 can mean that no routine was started.
  if (!r) return 0;
  auto handle = r.Release();
  auto state = std::make_shared<RoutineState>();
  handle.promise().state = state;
  RoutineId id = nextRoutineId_++;
  // Listed before its first resume, so the body can already be stopped by id or by owner.
  // `running` keeps the sweep from freeing a coroutine frame that is still executing.
  routines_.push_back({id, handle, state, &owner});
  state->running = true;
  handle.resume();  // runs until its first wait
  state->running = false;
  if (state->done) state->cancelled = true;
  return id;
}

// Only marks the routine; a later sweep frees it, which lets a routine stop itself. An id already
// swept is ignored.
void Engine::StopRoutine(RoutineId id) {
  // Ids rise in start order and the sweep keeps that order, so the list stays sorted by id.
  auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                             [](const RoutineEntry& e, RoutineId v) { return e.id < v; });
  if (it != routines_.end() && it->id == id) it->state->cancelled = true;
}

void Engine::StopRoutinesOf(const Component& owner) {
  for (auto& e : routines_)
    if (e.owner == &owner) e.state->cancelled = true;
}

std::size_t Engine::runningRoutines() const {
  return std::count_if(routines_.begin(), routines_.end(),
                       [](const RoutineEntry& e) { return !e.state->cancelled && !e.state->done; });
}

// The Seconds phase also serves next-frame waits. A wait of 0.5 begun at time 1.0 ends in the
// first later frame whose time reaches 1.5; even a wait of 0 lasts until the next frame.
void Engine::ResumeDue(WaitKind phase) {
  // Only routines that were waiting before this pass began; one resumed now waits anew.
  std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& s = *routines_[i].state;
    if (s.cancelled || s.done || s.running) continue;
    bool due = false;
    switch (s.wait) {
      case WaitKind::Seconds:
        due = phase == WaitKind::Seconds && frame_ > s.waitedInFrame &&
              time_ + kTimeEpsilon >= s.resumeAt;
        break;
      case WaitKind::NextFrame:
        due = phase == WaitKind::Seconds && frame_ > s.waitedInFrame;
        break;
      case WaitKind::EndOfFrame:
      case WaitKind::PhysicsStep:
        // No frame check here: an end-of-frame wait begun during Update ends in the same frame.
        due = phase == s.wait;
        break;
      case WaitKind::None:
        break;
    }
    if (!due) continue;
    auto keep = routines_[i].state;  // the vector may grow while it runs
    // Cleared before resuming, because the routine may begin its next wait inside resume() and
    // that must not be overwritten.
    keep->wait = WaitKind::None;
    keep->running = true;
    keep->leaf.resume();
    keep->running = false;
  }
  SweepRoutines();
}

void Engine::SweepRoutines() {
  // One compacting pass: erasing ended routines one at a time costs a frame in which many end
  // time quadratic in their number.
  std::vector<Routine::Handle> ended;
  // `kept` is the next free slot. With ids 3, 4, 5, 6 and 4 ended, 5 moves to slot 1, 6 to slot 2,
  // and the last slot is erased. A cancelled routine that is still running stays for a later
  // sweep.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& e = routines_[i];
    if ((e.state->cancelled || e.state->done) && !e.state->running) {
      ended.push_back(e.handle);
    } else {
      if (kept != i) routines_[kept] = std::move(e);
      ++kept;
    }
  }
  routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(kept), routines_.end());
  // Frames are freed once the list is whole again: their locals may start or stop routines.
  for (auto h : ended) h.destroy();
}

// ---------- systems ----------

void Engine::AddSystem(EngineSystem* system) {
  // Holds a plain pointer, so the system must be removed before it is destroyed.
  systems_.push_back(system);
}
void Engine::RemoveSystem(EngineSystem* system) {
  std::erase(systems_, system);
}

// ---------- the frame ----------

void Engine::AdvanceClock() {
  auto now = std::chrono::steady_clock::now();
  double step;
  if (fixedClock()) {
    step = options_.fixedStep;
  } else {
    step = std::chrono::duration<double>(now - lastTick_).count();
    step = std::clamp(step, 0.0, 0.25);  // a stall must not make the world jump
  }
  lastTick_ = now;
  // The first frame is frame 0 at time 0, with a nominal delta, 1/60 at a target of 60, since no
  // earlier tick can be measured.
  if (firstFrame_) {
    firstFrame_ = false;
    deltaTime_ = fixedClock() ? options_.fixedStep : 1.0 / std::max(1, targetFrameRate_);
    time_ = 0;
  } else {
    deltaTime_ = step;
    // A fixed clock multiplies instead of summing, so rounding does not build up: with a step of
    // 0.02, frame 50 is at 50 × 0.02.
    time_ = fixedClock() ? static_cast<double>(frame_ + 1) * options_.fixedStep : time_ + step;
    ++frame_;
  }
}

void Engine::RunFrame() {
  AdvanceClock();
  // Iterates a copy, so a system may add or remove systems from its callback.
  for (auto* s : std::vector<EngineSystem*>(systems_)) s->BeginFrame();
  input_.BeginFrame();
  if (pollInput) pollInput(input_);
  for (auto* s : std::vector<EngineSystem*>(systems_)) s->AfterInput();

  StartPending();

  physics_->Step();
  ResumeDue(WaitKind::PhysicsStep);

  // The count is taken once: components awoken during this pass are not visited in it. The list
  // shrinks only at the end of the frame, which keeps the indices valid.
  std::size_t n = live_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = live_[i].get();
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
  ResumeDue(WaitKind::Seconds);
  n = live_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = live_[i].get();
    if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }

  if (render) render();
  ResumeDue(WaitKind::EndOfFrame);
  for (auto* s : std::vector<EngineSystem*>(systems_)) s->EndFrame();

  ProcessDestroyQueue();
  std::erase_if(live_, [](const Ref<Component>& r) { return !r; });
  std::erase_if(persistent_, [](const Ref<GameObject>& r) { return !r; });
  if (pendingScene_ >= 0) {
    // Reset before loading, so a LoadScene call made by the scene's builder survives for the next
    // frame.
    int idx = std::exchange(pendingScene_, -1);
    LoadSceneNow(idx);
  }
}

void Engine::Run() {
  while (!quitRequested_) {
    RunFrame();
    WaitForNextFrame();
  }
}

void Engine::WaitForNextFrame() {
  if (fixedClock() || targetFrameRate_ <= 0) return;
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / targetFrameRate_));
  // Counts from the previous due time, not from now, so a late wake-up shortens the next sleep
  // instead of shifting the rhythm. At 60 frames per second the period is about 16.7 ms; lagging
  // by more than that restarts the count from now.
  nextFrameDue_ += period;
  auto now = std::chrono::steady_clock::now();
  if (nextFrameDue_ < now - period) nextFrameDue_ = now;  // fell behind: do not race
  std::this_thread::sleep_until(nextFrameDue_);
}

}  // namespace q
