// The shop keeper's shop window: the goods in a grid, the price and description of the goods
// clicked with the buy button, the gold the player holds, the outcome of the last purchase and
// the purchase question above it all. Also the shop keeper's three services in the dialogue
// window: buying opens this window, selling opens the bag in selling mode, repairing answers
// in the dialogue.
#include <algorithm>

#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/shop_manager.hpp"
#include "npc/dialog_services.hpp"
#include "npc/dialog_system.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/item_window.hpp"
#include "scenes/world/slot_grid.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr int kColumns = 7;
constexpr float kSlot = 100, kGap = 12;
constexpr float kLeft = 60, kTop = 130, kDescribeW = 540;
// Lower than the centre: clear of the HUD's top-right buttons.
constexpr float kPanelDrop = 50;

void BuildPurchaseConfirm(GameObject& canvas, ShopManager& shop) {
  const Confirmation c =
      ConfirmWindow(canvas, "PurchaseConfirm", "ConfirmPurchaseText",
                    {"ConfirmPurchase", "购买", [&shop] { shop.ConfirmPurchase(); }},
                    {"CancelPurchase", "取消", [&shop] { shop.CancelPurchase(); }});
  shop.confirmPurchaseWindow = &c.window;
  shop.confirmPurchaseText = &c.question;
}

void OfferShopKeeperServices(ShopManager& shop, const WorldParts& parts) {
  DialogServices::Offer(DialogService::Buy, shop, [&shop](DialogSystem&) { shop.OpenShop(); });
  if (InventoryManager* bag = parts.bag)
    DialogServices::Offer(
        DialogService::Sell, *bag,
        [bag = Ref<InventoryManager>(bag),
         equipment = Ref<EquipmentManager>(parts.equipment)](DialogSystem& window) {
          if (!bag) return;
          // The bag lies under the dialogue window, whose panel would cover its
          // sell button.
          window.gameObject().SetActive(false);
          if (equipment) equipment->CloseEquipmentWindow();
          bag->CloseBag();
          bag->btnCase = 1;
          bag->OpenBag();
        });
  // Nothing in the game wears equipment down, so the answer is always the same.
  DialogServices::Offer(DialogService::Repair, shop, [](DialogSystem& window) {
    window.WriteAfterManualBreak("你的装备完好无损，用不着修理。");
  });
}

}  // namespace

void BuildShop(const WindowContext& w, ShopManager& shop) {
  const int slots = std::max(Value<int>(w.values, "shopSlots", 28), 1);
  const int rows = (slots + kColumns - 1) / kColumns;
  const float gridW = GridExtent(kColumns, kSlot, kGap);
  const float gridH = GridExtent(rows, kSlot, kGap);
  const float panelW = kLeft + gridW + 40 + kDescribeW + 50;
  const float panelH = std::max(kTop + gridH + 30 + 64 + 30 + 64 + 40, 860.0f);

  Image& panel = LacquerPanel(w.canvas, "Shop", Place::Center({0, -kPanelDrop}, {panelW, panelH}));
  GameObject& p = panel.gameObject();
  Heading(p, "Header", Place::At({0.5f, 1}, {0, -60}, {600, 70}), "杂货铺");
  StyledButton(
      p, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭", [&shop] { shop.CloseShop(); },
      ButtonKind::Dark, 34);

  GameObject& grid =
      ui::MakeObject(p, "ShopGrid", Place::At({0, 1}, {kLeft, -kTop}, {gridW, gridH}));
  shop.shopSlots = SlotGrid(grid, "Slot", slots, kColumns, kSlot, kGap);

  // Under the goods: the outcome of the last purchase, then the gold the shop takes.
  float y = kTop + gridH + 30;
  Text& prompt = PromptBar(p, "PurchasePrompt", Place::At({0, 1}, {kLeft, -y}, {gridW, 64}), "");
  prompt.fontSize = 32;
  prompt.gameObject().SetActive(false);
  y += 64 + 30;
  GameObject& gold = ui::MakeObject(p, "Gold", Place::At({0, 1}, {kLeft, -y}, {gridW, 64}));
  ui::MakeImage(gold, "GoldIcon", Place::At({0, 0.5f}, {0, 0}, {48, 48}), Color{1, 1, 1, 1},
                Picture("icons/coin_gold.png"), false);
  ui::TextOptions coin;
  coin.fontSize = 34;
  coin.color = kLight;
  coin.bold = true;
  coin.alignment = TextAnchor::MiddleLeft;
  coin.richText = false;
  Text& goldText =
      ui::MakeText(gold, "GoldText", Place::At({0, 0.5f}, {60, 0}, {200, 56}), "0", coin);
  ui::TextOptions note = coin;
  note.fontSize = 28;
  note.bold = false;
  note.color = Color::Bytes(190, 175, 150, 220);
  ui::MakeText(gold, "Note", Place::At({0, 0.5f}, {270, 0}, {gridW - 270, 56}), "本店只收金子",
               note);

  const Description describe =
      DescriptionPanel(p, Place::At({1, 1}, {-50, -kTop}, {kDescribeW, panelH - kTop - 40}),
                       "点击货物查看价格", 26, Place::Fill(34, 136, 34, 28));
  GameObject& d = describe.panel;
  Text& infoText = describe.info;
  Button& buy = StyledButton(
      d, "BuyButton", Place::At({0.5f, 0}, {0, 30}, {260, 90}), "购买",
      [&shop] { shop.BuyBtnClicked(); }, ButtonKind::Red, 38);
  buy.gameObject().SetActive(false);
  d.SetActive(false);
  p.SetActive(false);

  BuildPurchaseConfirm(w.canvas, shop);

  shop.shopUI = &p;
  shop.shopGrid = &grid;
  shop.shopItemInfo = &infoText;
  shop.buyBtn = &buy.gameObject();
  shop.purchasePromptText = &prompt;
  shop.goldText = &goldText;
  OfferShopKeeperServices(shop, w.parts);
}

}  // namespace q::scenes::world
