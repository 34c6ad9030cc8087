#pragma once
// The dialogue window. Showing it with a target starts the target's conversation: the pages
// are typed one by one, the speaker markers switch the face and the name over the page, and
// the target's service button shows. The continue control finishes a page being typed, types
// the next one, or closes the window after the last.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/sprite.hpp"

namespace q {

class Button;
struct DialogFile;
class Image;
class Text;

class DialogSystem : public Component {
 public:
  Q_CLONEABLE(DialogSystem)

  Ref<Text> textLabel;
  Ref<Image> faceImage;
  int index = 0;            // the next page in textList
  float textSpeed = 0.05f;  // seconds waited after each typed UTF-16 unit

 private:
  bool textFinished = false;
  bool cancelTyping = false;
  bool isManualBreak = false;  // another routine owns textLabel
  std::vector<std::string> textList;

 public:
  Ref<Button> dungeonBtn;
  Ref<Button> shopBtn;
  Ref<Button> skillBtn;
  Ref<Button> activityBtn;
  Ref<Button> buyBtn;
  Ref<Button> sellBtn;
  Ref<Button> repairBtn;
  Ref<Button> dailyRewardsBtn;
  // The speaker's name over the page (its object is hidden while there is no name) and the mark
  // that tells the page is complete.
  Ref<Text> speakerName;
  Ref<GameObject> continueMark;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Empties textList, sets index to 0 and appends the file's pages.
  void GetTextFromFile(const DialogFile& file);
  // Types the page at index (after its speaker marker, if any), then counts it as shown.
  Routine SetTextUI();
  // The continue control.
  void CloseDialog();

  // Service buttons. Shop and activity swap buttons within the window; the others run the
  // service a manager offers (npc/dialog_services.hpp), and their buttons show only while it
  // is offered.
  void DungeonBtnClicked();
  void ShopBtnClicked();
  void SkillBtnClicked();
  void ActivityBtnClicked();
  void BuyBtnClicked();
  void SellBtnClicked();
  void RepairBtnClicked();
  void DailyRewardsBtnClicked();

  // Manual break, for a service that writes its own text: takes textLabel from the typewriter,
  // which ends at once (the page counts as shown, its label empty), waits textSpeed and writes
  // `markup`. The caller escapes any outside text in it. A later break, or a new conversation,
  // takes the label over before the wait ends and this one writes nothing. After a break the
  // continue control closes the window.
  Routine ManualBreak(std::string markup, bool alsoCancelTyping = true);
  // Runs ManualBreak as a routine of this window.
  void WriteAfterManualBreak(std::string markup, bool alsoCancelTyping = true);
  // Takes textLabel as a manual break does and writes `markup` at once: a break still waiting
  // writes nothing over it.
  void WriteNow(std::string markup);

  // What the window is doing, for the services and the tests.
  const std::vector<std::string>& pages() const { return textList; }
  bool pageComplete() const { return textFinished; }
  bool typingCancelled() const { return cancelTyping; }
  bool manualBreak() const { return isManualBreak; }

 private:
  // Who speaks in the running conversation, kept from the target when it starts: leaving the
  // trigger clears the target while the window may stay open.
  struct Speakers {
    Sprite npcFace;
    Sprite playerFace;
    std::string npcName;
  };
  void StartTyping();
  void EndTypingNow();
  void FinishPage();
  void ShowSpeaker(const Sprite& face, const std::string& name);
  void SetPageText(const std::string& plain);
  void ShowServiceButton(int interactiveType);
  void Close();

  Speakers speakers_;
  RoutineId typing_ = 0;      // the running typewriter, 0 when none
  bool pageRead_ = false;     // the running typewriter types a page of textList (not past its end)
  unsigned labelHolder_ = 0;  // bumped by every break and conversation: who may write the label
};

}  // namespace q
