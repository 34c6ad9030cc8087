#pragma once
// The enhancement window: the equipment clicked in the bag, stones put in from the stone grid
// one at a time, the total success rate, and the attempt. A roll against the total decides;
// success raises the item's level and its seven integer stats by a tenth; the stones are used
// up either way. Stones can be taken back before the attempt.
//
// Each stone's rate is fixed when it goes in, against the item clicked last (`curEnhance`), and
// stays with it when another item is clicked. A stone in an enhancement slot is a copy holding
// one stone; it has left its stack. The manager sits on an object that is always active.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "items/item_clicks.hpp"
#include "items/slot_model.hpp"

namespace q {

class Equipment;
class Text;

class EnhanceManager : public Component, public items::EnhanceItemClicks {
 public:
  Q_CLONEABLE(EnhanceManager)

  static EnhanceManager* instance;

  // How long the success or failure notice stays, in seconds.
  static constexpr double kNoticeSeconds = 2;

  items::SlotList enhanceSlots;
  Ref<GameObject> successWindow;
  Ref<GameObject> failureWindow;
  Ref<GameObject> enhanceWindow;
  Ref<Text> equipmentInfo;  // the item as it is
  Ref<Text> previewInfo;    // the item one level higher
  Ref<Text> successInfo;    // the total rate
  int whichEquipment = 0;   // bag slot of the item clicked
  int curEnhance = 0;       // its level at the time of the click
  // The rate of the stone in enhancement slot i. Content fixes the length, which must cover
  // every slot: a slot past its end takes no stone.
  std::vector<float> successRate;
  float allSuccessRate = 0;
  // Why an attempt did not start (the item has left its slot, stones found no room).
  Ref<Text> promptText;
  // The roll of an attempt, uniform in [0, 1); unset: a generator seeded from the clock.
  std::function<double()> roll;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // One stone of stone slot `id` into the first free enhancement slot.
  void PutXuanJingIn(int id) override;
  // Every stone back into the stone slots by the stacking rule.
  void RemoveAll();
  // The attempt.
  void ConfirmEnhance();
  // successInfo shows `rate` in per cent.
  void PreviewSuccessInfo(float rate);
  void BeforeEnhanceInfo(const std::string& itemDescription);
  void AfterEnhanceInfo(const std::string& itemDescription);
  // Hides both notices after kNoticeSeconds.
  Routine CloseWindow();

  // The bag's enhance button, and the window's close control (the stones stay in their slots).
  void OpenEnhanceWindow();
  void CloseEnhanceWindow();

  // The slots that can take a stone: those the rate table covers.
  int UsableSlots() const;
  bool AnyStoneIn() const;

  // EnhanceItemClicks
  void SelectForEnhancing(const Equipment& item) override;
  void HideEnhanceWindow() override { CloseEnhanceWindow(); }

 private:
  // The item clicked, if it still lies in bag slot whichEquipment.
  Equipment* SelectedItem() const;
  void Reset();
  void ConsumeStones();
  void Prompt(const std::string& text);
  double Roll() const;

  // The item the click selected: the slot alone may by then hold another item or a stone copy.
  Ref<const Equipment> selected_;
};

}  // namespace q
