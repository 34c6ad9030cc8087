// Destruction timing, handles, templates, activation and search.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"

namespace {

// Holds both kinds of handle, one to an object and one to a component, since a template copy has
// to redirect each.
struct Holder : q::Component {
  Q_CLONEABLE(Holder)
  q::Ref<q::GameObject> target;
  q::Ref<Holder> peer;
  int value = 0;
  int destroyed = 0;
  void OnDestroy() override { ++destroyed; }
};

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndEmptiesHandles) {
  q::Engine e({.fixedStep = 0.1});
  auto& parent = e.CreateObject("parent");
  auto& child = e.CreateObject("child", &parent.transform());
  q::Ref<q::GameObject> childRef(child);
  q::Ref<Holder> comp(child.AddComponent<Holder>());

  // Destroys the victim and looks it up by path within the same Update, which shows that the
  // object outlasts the call.
  struct Killer : q::Component {
    q::Ref<q::GameObject> victim;
    bool sawVictimAfterDestroy = false;
    void Update() override {
      if (!victim) return;
      q::Engine::Current().Destroy(*victim);
      sawVictimAfterDestroy = q::Engine::Current().Find("parent/child") != nullptr;
    }
  };
  auto& k = e.CreateObject("killer").AddComponent<Killer>();
  k.victim = childRef;
  e.RunFrame();
  EXPECT_TRUE(k.sawVictimAfterDestroy);  // still there for the rest of the frame
  EXPECT_FALSE(childRef);
  // The component's handle empties along with the one to its object.
  EXPECT_FALSE(comp);
  EXPECT_EQ(parent.transform().childCount(), 0);
}

TEST(Lifecycle, DetachingChildrenEmptiesTheParentAtOnce) {
  q::Engine e({.fixedStep = 0.1});
  auto& slot = e.CreateObject("slot");
  slot.transform().SetPosition({5, 5, 0});
  auto& item = e.CreateObject("item", &slot.transform());
  item.transform().SetLocalPosition({1, 0, 0});
  // Detaching keeps the world position: the slot at (5, 5, 0) plus the local (1, 0, 0) gives the
  // (6, 5, 0) checked below.
  slot.transform().DetachChildren();
  // Destroy alone would leave the item reachable under its parent until the frame ends, as the
  // test above shows, so the detach has to come first.
  e.Destroy(item);
  EXPECT_EQ(slot.transform().childCount(), 0);  // empty before the frame ends
  EXPECT_EQ(item.transform().position(), q::Vec3(6, 5, 0));
  e.RunFrame();
  EXPECT_EQ(e.Find("item"), nullptr);
}

TEST(Lifecycle, TemplateCopyPointsItsInnerReferencesAtTheCopies) {
  q::Engine e({.fixedStep = 0.1});
  auto outside = std::make_unique<q::GameObject>("outside");
  // The engine owns the object from here on; the test keeps a plain reference to compare handles
  // with.
  auto& outsideRef = e.Adopt(std::move(outside));

  // Template: root with a holder pointing at its own child, at the child's holder, and out.
  q::GameObject tmpl("enemy");
  auto child = std::make_unique<q::GameObject>("label");
  auto& childHolder = child->AddComponent<Holder>();
  // Moving the unique_ptr does not move the object it owns, so childHolder can still be used after
  // this.
  auto& label = tmpl.AddChild(std::move(child));
  auto& rootHolder = tmpl.AddComponent<Holder>();
  rootHolder.target = q::Ref<q::GameObject>(label);
  rootHolder.peer = q::Ref<Holder>(childHolder);
  rootHolder.value = 7;
  childHolder.target = q::Ref<q::GameObject>(outsideRef);

  auto& a = e.Instantiate(tmpl, q::Vec3{1, 2, 0});
  auto& b = e.Instantiate(tmpl, q::Vec3{3, 4, 0});
  for (q::GameObject* copy : {&a, &b}) {
    auto* h = copy->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->value, 7);
    EXPECT_EQ(h->target.get(), copy->FindChild("label"));
    EXPECT_EQ(h->peer.get(), copy->FindChild("label")->GetComponent<Holder>());
    // A reference out of the template still points at the same object.
    EXPECT_EQ(copy->FindChild("label")->GetComponent<Holder>()->target.get(), &outsideRef);
  }
  EXPECT_EQ(a.transform().position(), q::Vec3(1, 2, 0));
  // Each copy has a label of its own; a handle shared between copies would let one enemy change
  // the other's.
  EXPECT_NE(a.GetComponent<Holder>()->target.get(), b.GetComponent<Holder>()->target.get());
  // The template itself is untouched and was never woken.
  EXPECT_EQ(rootHolder.target.get(), &label);
  EXPECT_FALSE(tmpl.inScene());
}

TEST(Lifecycle, FindSeesActiveObjectsOnly) {
  q::Engine e({.fixedStep = 0.1});
  auto& root = e.CreateObject("Canvas");
  auto& panel = e.CreateObject("Panel", &root.transform());
  e.CreateObject("Button", &panel.transform());
  EXPECT_NE(e.Find("Button"), nullptr);
  EXPECT_NE(e.Find("Canvas/Panel/Button"), nullptr);
  auto& cover = e.CreateObject("Cover", &root.transform());
  // Sibling order follows creation, so it was Panel, Cover; this turns it into Cover, Panel.
  panel.transform().SetAsLastSibling();  // drawn over the cover now
  EXPECT_EQ(root.children().back().get(), &panel);
  EXPECT_EQ(root.children().front().get(), &cover);
  EXPECT_NE(e.Find("Canvas/Panel/Button"), nullptr);
  // Only Panel is switched off, yet Button below it disappears from Find by bare name and by path
  // alike. FindAny still reaches it.
  panel.SetActive(false);
  EXPECT_EQ(e.Find("Button"), nullptr);
  EXPECT_EQ(e.Find("Canvas/Panel/Button"), nullptr);
  EXPECT_NE(e.FindAny("Canvas/Panel/Button"), nullptr);
}

TEST(Lifecycle, FindActiveNamedTakesTheWholeNameAndSkipsHiddenBranches) {
  q::Engine e({.fixedStep = 0.1});
  auto& hidden = e.CreateObject("hidden");
  // Three objects carry the name "a/b": this one under a hidden root, one under world and one at
  // the top. The active one created earliest is expected each time: first while hidden is off,
  // second once first is off too, and early when hidden comes back.
  auto& early = e.CreateObject("a/b", &hidden.transform());
  hidden.SetActive(false);
  auto& world = e.CreateObject("world");
  auto& first = e.CreateObject("a/b", &world.transform());
  auto& second = e.CreateObject("a/b");
  auto& a = e.CreateObject("a");
  e.CreateObject("b", &a.transform());

  // A '/' belongs to the name; Find would walk it as the path a → b.
  EXPECT_EQ(e.FindActiveNamed("a/b"), &first);
  EXPECT_EQ(e.Find("a/b")->name, "b");
  EXPECT_EQ(e.FindActiveNamed("world"), e.Find("world"));
  EXPECT_EQ(e.FindActiveNamed("nobody"), nullptr);
  EXPECT_EQ(e.FindActiveNamed(""), nullptr);

  first.SetActive(false);
  EXPECT_EQ(e.FindActiveNamed("a/b"), &second);
  hidden.SetActive(true);
  EXPECT_EQ(e.FindActiveNamed("a/b"), &early);

  // Destroyed: found for the rest of the frame, gone after it.
  e.Destroy(early);
  EXPECT_EQ(e.FindActiveNamed("a/b"), &early);
  // With early gone and first still switched off, second is the only active holder of the name
  // left.
  e.RunFrame();
  EXPECT_EQ(e.FindActiveNamed("a/b"), &second);
}

TEST(Lifecycle, ActivationCallsEnableAndDisableOncePerChange) {
  struct Counter : q::Component {
    int enables = 0, disables = 0, awakes = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
  };
  q::Engine e({.fixedStep = 0.1});
  auto& root = e.CreateObject("root");
  auto& child = e.CreateObject("child", &root.transform());
  // Switched off before the component is added, so AddComponent does not wake it.
  child.SetActive(false);
  auto& c = child.AddComponent<Counter>();
  EXPECT_EQ(c.awakes, 0);  // woken only when it first becomes active
  root.SetActive(false);
  // The child's own flag is now on, but an object counts as active only when its parents are too,
  // so Awake waits for the root to return.
  child.SetActive(true);  // parent still hidden
  EXPECT_EQ(c.awakes, 0);
  root.SetActive(true);
  EXPECT_EQ(c.awakes, 1);
  EXPECT_EQ(c.enables, 1);
  root.SetActive(false);
  // The second call changes nothing, so the disable count stays at 1.
  root.SetActive(false);
  EXPECT_EQ(c.disables, 1);
}

TEST(Lifecycle, SceneChangeKeepsObjectsMarkedToSurvive) {
  q::Engine e({.fixedStep = 0.1});
  e.RegisterScene(0, [](q::Engine& eng) {
    auto& keep = eng.CreateObject("link");
    eng.DontDestroyOnLoad(keep);
    eng.CreateObject("login panel");
  });
  e.RegisterScene(1, [](q::Engine& eng) { eng.CreateObject("world"); });
  e.LoadSceneNow(0);
  // LoadSceneNow has built scene 0 by the time it returns, while this only asks for scene 1. The
  // switch happens inside the next RunFrame, which removes the login panel and keeps the link.
  e.LoadScene(1);
  EXPECT_NE(e.Find("login panel"), nullptr);  // until the end of the frame
  e.RunFrame();
  EXPECT_EQ(e.activeScene(), 1);
  EXPECT_NE(e.Find("link"), nullptr);
  EXPECT_NE(e.Find("world"), nullptr);
  EXPECT_EQ(e.Find("login panel"), nullptr);
}

}  // namespace
