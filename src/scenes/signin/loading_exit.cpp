// The loading bar that shows once the sign-in is done, and the exit confirmation.
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using namespace style;

void BuildLoadingAndExit(const PanelContext& p) {
  SignupAndLogin& s = p.signIn;
  s.loadingSlider = &LoadingPanel(p.canvas, "正在进入江湖……");
  s.ExitGameUI = &ExitPanel(
      p.canvas, "确定要退出游戏吗？", [&s] { s.ExitGameBtnOnClicked(); },
      [&s] { s.CancelExitGameBtnOnClicked(); });
}

}  // namespace q::scenes::signin
