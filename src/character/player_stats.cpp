#include "character/player_stats.hpp"

#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "signin/signup_and_login.hpp"

namespace q {

std::string PlayerStats::Nickname() {
  SignupAndLogin* signin = SignupAndLogin::instance;
  if (!signin || !signin->nicknameText) return {};
  return signin->nicknameText->text;
}

void PlayerStats::Start() {
  std::string nickname = Nickname();
  gameObject().name = nickname;
  if (roleName)
    if (Text* label = roleName->GetComponent<Text>())
      // A nickname shows as typed: mark-up in it must not change the label.
      label->text = label->richText ? text::EscapeForMarkup(nickname) : nickname;
}

}  // namespace q
