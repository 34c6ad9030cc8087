#pragma once
// The local player's movement, its position broadcast to the position relay, and the remote
// players' avatars made from what the relay sends back.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/animator.hpp"
#include "net/server_address.hpp"
#include "world/movement/local_movement.hpp"
#include "world/movement/position_link.hpp"
#include "world/movement/remote_avatars.hpp"

namespace q {

// Sits on the local player's object. Every frame it turns the touch input into a step, keeps
// the camera on the player and feeds the animator (LocalMovement); every `frequency` seconds it
// sends "nickname\n(x, y, z)\ndate time" to the relay (PositionLink) and handles the records
// the relay sent back since the last pass (RemoteAvatars).
//
// The relay's address is `serverIP`:`serverPort`, or QUENDRITH_RELAY=ip:port when set.
class MoveAndPositionSync : public Component {
 public:
  static constexpr double kAvatarTimeout = RemoteAvatars::kAvatarTimeout;

  int speed = 5;
  Ref<Animator> animator;
  std::string serverIP{kDefaultServerIP};
  int serverPort = kDefaultRelayPort;
  float frequency = 0.1f;
  Ref<GameObject> otherPlayerPrefab;

  MoveAndPositionSync() = default;
  // A copy (a template instance) keeps the scene values and the facing, and starts with
  // nothing open.
  MoveAndPositionSync(const MoveAndPositionSync& o);
  Q_CLONEABLE(MoveAndPositionSync)

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Routine SendPositionInfo();
  Routine DealPositionInfo();
  // One pass: every datagram kept since the last pass, in arrival order, then the removal of
  // avatars the relay no longer reports.
  void DealPositionInfoOnce();

  // "12.5, -3.25, 0" or "<12.5, -3.25, 0>": '<' and '>' become blanks, the text is split at
  // commas and the first three pieces read as numbers; a piece that is not a finite number
  // gives 0. Nullopt when there are fewer than three pieces.
  static std::optional<Vec3> StringToVector3(std::string_view text);
  // The datagram sent to the relay: nickname, "(x, y, z)" with two decimals, the time text.
  static std::string PositionDatagram(std::string_view nickname, Vec3 position,
                                      std::string_view timeText);

  // The hand-over the receive completion fills (for tools and tests that feed datagrams).
  ReceivedDatagrams& receivedDatagrams() { return *receivedMessage; }
  // The relay's end point in use; unset before start or when the address did not parse.
  std::optional<UdpClient::Endpoint> relayEndpoint() const { return link_.relayEndpoint(); }

 private:
  LocalMovement walk_;
  PositionLink link_;
  // Datagrams from the relay since the last pass; filled on the I/O thread.
  std::shared_ptr<ReceivedDatagrams> receivedMessage = std::make_shared<ReceivedDatagrams>();
  RemoteAvatars avatars_;
  std::size_t droppedDatagrams_ = 0;  // not yet in the log, which hears of them once in 10 s
  std::size_t refusedRecords_ = 0;    // likewise
  double nextDropReport_ = 0;
};

}  // namespace q
