// The chat: the summary of all channels at the left above the controls with the button that
// opens the big chat window, and that window with its six channel tabs, the history of the
// selected channel and the line to type in.
#include "chat/chat.hpp"

#include <array>
#include <functional>
#include <vector>

#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

// The most a message may hold; the chat server refuses longer ones.
constexpr int kMessageLimit = 200;

// Shows the summary's lines and their box only while there are lines: an empty summary is its
// title bar alone and leaves the map beneath it free.
class ShownWithText : public Component {
 public:
  Ref<Text> text;
  std::vector<Ref<GameObject>> parts;

  void LateUpdate() override {
    const bool shown = text && !text->text.empty();
    for (const Ref<GameObject>& p : parts)
      if (p && p->activeSelf() != shown) p->SetActive(shown);
  }
};

Text& HistoryView(GameObject& parent, const char* name, const Place& place, float size) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = kLight;
  o.alignment = TextAnchor::UpperLeft;
  ScrollText& s = ui::MakeScrollText(parent, name, place, true, o);
  return *s.gameObject().GetComponent<Text>();
}

}  // namespace

void BuildChat(const WindowContext& w, Chat& chat) {
  chat.channelsToJoinOnConnect = Value<std::vector<std::string>>(
      w.values, "chatChannels", {"世", "本", "帮", "密", "队", "系"});
  chat.HistoryLengthToFetch = Value<int>(w.values, "chatHistoryLength", 30);
  chat.maxStoredMessages = Value<int>(w.values, "chatStoredMessages", Chat::kDefaultStoredMessages);
  chat.maxSummaryLines = Value<int>(w.values, "chatSummaryLines", Chat::kDefaultSummaryLines);
  chat.chatAppSettings.chatServer = Value<std::string>(w.values, "chatServer", "");

  // The summary: every channel's newest lines, in the bottom band at the right beside the feed,
  // above a title bar with the button that opens the big window (alone while there are none). The
  // camera never holds the player that low, while it does hold the player (and the name above) at a
  // map's left or right edge where the player arrives.
  constexpr float kWidth = 640, kHeight = 180, kTitle = 46;
  GameObject& s =
      ui::MakeObject(w.canvas, "ChatSummary", Place::At({1, 0}, {-20, 20}, {kWidth, kHeight}));
  Image& box = ui::MakeImage(s, "Box", Place::At({0, 0}, {0, kTitle}, {kWidth, kHeight - kTitle}),
                             Color::Bytes(10, 12, 18, 110), {}, true);
  ui::MakeImage(s, "TitleBar", Place::At({0, 0}, {0, 0}, {kWidth, kTitle}),
                Color::Bytes(26, 18, 16, 190), {}, true);
  ui::MakeImage(s, "Rim", Place::At({0, 0}, {0, kTitle}, {kWidth, 2}),
                Color::Bytes(238, 205, 120, 160), {}, false);
  ui::TextOptions title;
  title.fontSize = 28;
  title.color = kGold;
  title.bold = true;
  title.alignment = TextAnchor::MiddleLeft;
  ui::MakeText(s, "Title", Place::At({0, 0}, {18, 0}, {400, kTitle}), "江湖传音", title);
  Text& small = HistoryView(s, "SmallChannelText", Place::Fill(14, kTitle + 6, 14, 6), 26);
  auto& fit = s.AddComponent<ShownWithText>();
  fit.text = &small;
  fit.parts = {&box.gameObject(), &small.gameObject()};
  box.gameObject().SetActive(false);
  small.gameObject().SetActive(false);
  // The big window lies above its button, so the open window covers it.
  IconButton(s, "ChatButton", Place::At({1, 0}, {-6, -8}, {62, 62}), "icons/talk.png",
             [&chat] { chat.openChat(); });

  // Lower than the centre: clear of the HUD's top-right buttons.
  Image& window = LacquerPanel(w.canvas, "ChatWindow", Place::Center({0, -50}, {1320, 860}));
  GameObject& win = window.gameObject();
  Heading(win, "Header", Place::At({0.5f, 1}, {0, -62}, {700, 70}), "江湖传音");
  StyledButton(
      win, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭", [&chat] { chat.closeChat(); },
      ButtonKind::Dark, 34);

  // The tabs in the channels' colours; the selected one stands out at 1.3 times its size.
  struct Tab {
    const char* name;
    const char* label;
    Color colour;
    void (Chat::*select)();
    Ref<Button> Chat::*field;
  };
  const std::array<Tab, 6> tabs{{
      {"WorldTab", "世", Color::Bytes(255, 255, 0), &Chat::SelectWorldChannel, &Chat::worldBtn},
      {"LocalTab", "本", Color::Bytes(255, 255, 255), &Chat::SelectLocalChannel, &Chat::localBtn},
      {"GangTab", "帮", Color::Bytes(255, 100, 0), &Chat::SelectGangChannel, &Chat::gangBtn},
      {"PrivateTab", "密", Color::Bytes(255, 0, 255), &Chat::SelectPrivateChannel,
       &Chat::privateBtn},
      {"TeamTab", "队", Color::Bytes(0, 167, 208), &Chat::SelectTeamChannel, &Chat::teamBtn},
      {"SystemTab", "系", Color::Bytes(0, 255, 0), &Chat::SelectSystemChannel, &Chat::systemBtn},
  }};
  GameObject& tabRow = ui::MakeObject(win, "Tabs", Place::At({0.5f, 1}, {0, -140}, {1200, 100}));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const Tab& t = tabs[i];
    const float x = (static_cast<float>(i) - 2.5f) * 190;
    Button& b = StyledButton(
        tabRow, t.name, Place::Center({x, 0}, {150, 74}), t.label,
        [&chat, select = t.select] { (chat.*select)(); }, ButtonKind::Dark, 40);
    if (Text* label = ui::LabelOf(b)) label->color = t.colour;
    chat.*(t.field) = &b;
  }

  Image& page = ui::MakeImage(win, "HistoryPage", Place::Fill(56, 150, 56, 252),
                              Color::Bytes(6, 8, 12, 150), {}, true);
  Text& big = HistoryView(page.gameObject(), "BigChannelText", Place::Fill(20, 14, 20, 14), 30);

  InputField& input = StyledInput(win, "ChatInput", Place::At({0, 0}, {56, 44}, {940, 90}),
                                  "输入要说的话，回车发送");
  input.characterLimit = kMessageLimit;
  input.onEndEdit.AddListener([&chat](const std::string&) { chat.OnEnterSend(); });
  StyledButton(
      win, "SendButton", Place::At({1, 0}, {-56, 44}, {230, 90}), "发送",
      [&chat] { chat.OnClickSend(); }, ButtonKind::Red, 40);
  win.SetActive(false);

  chat.smallChannelText = &small;
  chat.bigChannelText = &big;
  chat.InputFieldChat = &input;
  chat.bigChatUI = &win;
}

}  // namespace q::scenes::world
