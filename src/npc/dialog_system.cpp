/*
 * Drives the dialogue window through index, textFinished, cancelTyping and isManualBreak. OnEnable
 * loads the target's pages and starts the typewriter; SetTextUI types one page, FinishPage moves
 * index past it, and CloseDialog then starts the next page or closes the window. The service
 * buttons run handlers through DialogServices, and a handler may take the label over with
 * ManualBreak or WriteNow. After that the continue control just closes the window, until OnEnable
 * clears isManualBreak for a new conversation.
 */
#include "npc/dialog_system.hpp"

#include "engine/text/rich_text.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "npc/dialog_file.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc/dialog_services.hpp"
#include "npc/dialog_target_info.hpp"
#include "npc/typewriter.hpp"
#include "session/session.hpp"

namespace q {

namespace {

void SetShown(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject().SetActive(shown);
}

// The shop button only leads to the buy, sell and repair buttons, so one offered service out of
// the three is enough to show it.
bool ShopOffered() {
  return DialogServices::Offered(DialogService::Buy) ||
         DialogServices::Offered(DialogService::Sell) ||
         DialogServices::Offered(DialogService::Repair);
}

// Dialogue text and names are shown as written, never read as mark-up.
std::string AsShown(const Text& t, std::string_view plain) {
  return t.richText ? text::EscapeForMarkup(plain) : std::string(plain);
}

}  // namespace

void DialogSystem::OnEnable() {
  const DialogTargetInfo* target = DialogTargetInfo::instance;
  if (!target || !target->dialogFile) return;  // the window keeps what it showed last
  GetTextFromFile(*target->dialogFile);
  speakers_ = {target->faceNPC, target->facePlayer, target->npcName};
  index = 0;
  textFinished = false;
  cancelTyping = false;
  isManualBreak = false;
  // Makes the number held by a break that is still waiting stale, so it cannot write over the new
  // conversation.
  ++labelHolder_;
  StartTyping();
  ShowServiceButton(target->interactiveType);
}

void DialogSystem::OnDisable() {
  // The engine has ended the typewriter with the window.
  typing_ = 0;
  // ShowServiceButton only touches the button of its own type, so the buttons of the last NPC have
  // to be hidden here.
  for (const auto* b : {&dungeonBtn, &shopBtn, &skillBtn, &activityBtn, &buyBtn, &sellBtn,
                        &repairBtn, &dailyRewardsBtn})
    SetShown(*b, false);
}

void DialogSystem::Update() {
  if (continueMark) continueMark->SetActive(textFinished);
}

void DialogSystem::GetTextFromFile(const DialogFile& file) {
  textList.clear();
  index = 0;
  for (auto& page : dialog::CutPages(file.text)) textList.push_back(std::move(page));
}

void DialogSystem::StartTyping() {
  typing_ = 0;
  // The routine runs up to its first wait inside this call. A page with nothing to type therefore
  // reaches FinishPage before the id is returned, and storing that id would make a finished
  // typewriter look like a running one.
  const RoutineId id = StartRoutine(SetTextUI());
  if (!textFinished) typing_ = id;  // a page of no units is complete already
}

// With the pages "A\r", "Hi\r" and "", the first run starts at index 0, takes the marker, types
// page 1 and leaves index at 2. The second run shows the empty page and leaves index at 3, the
// page count, at which CloseDialog closes the window.
Routine DialogSystem::SetTextUI() {
  textFinished = false;
  SetPageText("");
  const auto count = static_cast<int>(textList.size());
  if (index >= 0 && index < count) {
    if (textList[index] == dialog::kNpcSpeaks) {
      ShowSpeaker(speakers_.npcFace, speakers_.npcName);
      ++index;
    } else if (textList[index] == dialog::kPlayerSpeaks) {
      ShowSpeaker(speakers_.playerFace, Session::Current().nickname);
      ++index;
    }
  }
  // A marker on the last page is followed by no page: an empty one is shown instead.
  pageRead_ = index >= 0 && index < count;
  const std::string page = pageRead_ ? textList[index] : std::string();
  std::string typed;
  for (const auto& step : dialog::TypewriterSteps(page)) {
    // Tested once per step, so a cancel takes effect after the wait in progress; the whole page is
    // then set below.
    if (cancelTyping) break;
    typed += step;
    SetPageText(typed);
    co_await Wait(textSpeed);
  }
  SetPageText(isManualBreak ? std::string() : page);
  FinishPage();
}

void DialogSystem::FinishPage() {
  typing_ = 0;
  textFinished = true;
  cancelTyping = false;
  // When a marker was the last page, index already equals the page count and must stay there for
  // CloseDialog to see the end.
  if (pageRead_) ++index;
  if (index > static_cast<int>(textList.size())) index = 0;
}

void DialogSystem::EndTypingNow() {
  // With no typewriter running the page has already been counted, and a second FinishPage would
  // skip one.
  if (!typing_) return;
  StopRoutine(typing_);
  SetPageText("");
  // A stopped routine does not reach its own FinishPage, so the page is counted here; pageRead_
  // still holds what that routine set before its first wait.
  FinishPage();
}

// While a page is being typed, index still points at it, so the last page is not taken for the end
// and a click merely completes it.
void DialogSystem::CloseDialog() {
  // After a manual break the service's text is the last word.
  if (isManualBreak || index == static_cast<int>(textList.size())) {
    Close();
  } else if (textFinished) {
    if (!cancelTyping) StartTyping();
  } else {
    cancelTyping = true;
  }
}

void DialogSystem::Close() {
  // Deactivating the window also brings OnDisable, which hides the service buttons.
  gameObject().SetActive(false);
  index = 0;
}

void DialogSystem::ShowSpeaker(const Sprite& face, const std::string& name) {
  if (faceImage) faceImage->sprite = face;
  if (speakerName) {
    speakerName->text = AsShown(*speakerName, name);
    speakerName->gameObject().SetActive(!name.empty());
  }
}

void DialogSystem::SetPageText(const std::string& plain) {
  if (textLabel) textLabel->text = AsShown(*textLabel, plain);
}

void DialogSystem::ShowServiceButton(int interactiveType) {
  switch (interactiveType) {
    case kDungeon:
      SetShown(dungeonBtn, DialogServices::Offered(DialogService::Dungeon));
      break;
    case kShop:
      SetShown(shopBtn, ShopOffered());
      break;
    case kSkills:
      SetShown(skillBtn, DialogServices::Offered(DialogService::Skills));
      break;
    case kActivity:
      SetShown(activityBtn, DialogServices::Offered(DialogService::DailyRewards));
      break;
    default:
      break;
  }
}

void DialogSystem::DungeonBtnClicked() {
  DialogServices::Run(DialogService::Dungeon, *this);
}

void DialogSystem::ShopBtnClicked() {
  SetShown(shopBtn, false);
  SetShown(buyBtn, DialogServices::Offered(DialogService::Buy));
  SetShown(sellBtn, DialogServices::Offered(DialogService::Sell));
  SetShown(repairBtn, DialogServices::Offered(DialogService::Repair));
}

void DialogSystem::SkillBtnClicked() {
  DialogServices::Run(DialogService::Skills, *this);
}

void DialogSystem::ActivityBtnClicked() {
  SetShown(dailyRewardsBtn, DialogServices::Offered(DialogService::DailyRewards));
  SetShown(activityBtn, false);
}

void DialogSystem::BuyBtnClicked() {
  DialogServices::Run(DialogService::Buy, *this);
}

void DialogSystem::SellBtnClicked() {
  DialogServices::Run(DialogService::Sell, *this);
}

void DialogSystem::RepairBtnClicked() {
  DialogServices::Run(DialogService::Repair, *this);
}

void DialogSystem::DailyRewardsBtnClicked() {
  DialogServices::Run(DialogService::DailyRewards, *this);
}

Routine DialogSystem::ManualBreak(std::string markup, bool alsoCancelTyping) {
  isManualBreak = true;
  if (alsoCancelTyping) cancelTyping = true;
  EndTypingNow();
  // The number marks this break as the label's holder. If it is 5 and WriteNow raises labelHolder_
  // to 6 during the wait, the comparison below fails and this text is dropped.
  const unsigned mine = ++labelHolder_;
  co_await Wait(textSpeed);
  if (labelHolder_ == mine && textLabel) textLabel->text = std::move(markup);
}

void DialogSystem::WriteAfterManualBreak(std::string markup, bool alsoCancelTyping) {
  StartRoutine(ManualBreak(std::move(markup), alsoCancelTyping));
}

void DialogSystem::WriteNow(std::string markup) {
  isManualBreak = true;
  EndTypingNow();
  // There is no wait here, so the new number is not kept; raising it is enough to silence an
  // earlier break.
  ++labelHolder_;
  if (textLabel) textLabel->text = std::move(markup);
}

}  // namespace q
