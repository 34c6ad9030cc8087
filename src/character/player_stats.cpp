#include "character/player_stats.hpp"

#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "session/session.hpp"

namespace q {

void PlayerStats::Start() {
  const std::string nickname = Session::Current().nickname;
  gameObject().name = nickname;
  if (roleName)
    if (Text* label = roleName->GetComponent<Text>())
      // A nickname shows as typed: mark-up in it must not change the label.
      label->text = label->richText ? text::EscapeForMarkup(nickname) : nickname;
}

}  // namespace q
