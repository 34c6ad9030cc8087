#pragma once
// Where a battle stands; stored as its integer value.
namespace q {

enum class BattleState : int {
  START = 0,       // set-up running; no command accepted
  PLAYERTURN = 1,  // the player may choose attack or heal
  ENEMYTURN = 2,   // the monster's turn is running
  WON = 3,         // the monster fell; the end routine pays the rewards
  LOST = 4,        // the player fell; the end routine revives the player
};

}  // namespace q
