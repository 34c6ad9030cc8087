#pragma once
// The local player's movement, its position broadcast to the position relay, and the remote
// players' avatars made from what the relay sends back.
#include <cstddef>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/animator.hpp"
#include "world/movement/udp_client.hpp"

namespace q {

// What every receive carries: the socket and the relay's end point.
struct UdpState {
  std::shared_ptr<UdpClient> u;
  UdpClient::Endpoint e;
};

// Sits on the local player's object. Every frame it turns the touch input into a step, keeps
// the camera on the player and feeds the animator; every `frequency` seconds it sends
// "nickname\n(x, y, z)\ndate time" to the relay and handles the records the relay sent back
// since the last pass (three lines each: nickname, position, ignored).
//
// The relay's address is `serverIP`:`serverPort`, or QUENDRITH_RELAY=ip:port when set.
class MoveAndPositionSync : public Component {
 public:
  // Remote avatars the relay has not reported for this long are removed.
  static constexpr double kAvatarTimeout = 10;

  int speed = 5;
  Ref<Animator> animator;

 private:
  Vec2 lookDirection{0, -1};
  Vec3 movement{};

 public:
  std::string serverIP = "127.0.0.1";
  int serverPort = 7701;

 private:
  std::shared_ptr<UdpClient> udpClient;
  UdpClient::Endpoint endPoint;
  UdpState udpState;
  // Datagrams from the relay since the last pass; filled on the I/O thread.
  std::shared_ptr<ReceivedDatagrams> receivedMessage = std::make_shared<ReceivedDatagrams>();

 public:
  float frequency = 0.1f;

 private:
  std::queue<std::string> positionInfoQueue;

 public:
  Ref<GameObject> otherPlayerPrefab;

  MoveAndPositionSync() = default;
  // A copy (a template instance) keeps the scene values and starts with nothing open.
  MoveAndPositionSync(const MoveAndPositionSync& o);
  ~MoveAndPositionSync() override;
  Q_CLONEABLE(MoveAndPositionSync)

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Routine SendPositionInfo();
  static void SendCallback(const std::shared_ptr<UdpClient>& client, const std::error_code& error,
                           std::size_t bytes);

  // Posts one receive on `state.u`; what arrives goes into `into`.
  static void ReceivePositionInfo(UdpState state, std::shared_ptr<ReceivedDatagrams> into);
  // Keeps a datagram that came from the relay's end point (others are dropped) and posts the
  // next receive. Runs on the I/O thread and touches nothing but `into`.
  static void ReceiveCallback(UdpState state, std::shared_ptr<ReceivedDatagrams> into,
                              const std::error_code& error, std::string_view data,
                              const UdpClient::Endpoint& from);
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
  std::optional<UdpClient::Endpoint> relayEndpoint() const;

 private:
  struct Avatar {
    Ref<GameObject> object;
    double lastReported = 0;
  };

  void Step(Vec3 input);
  void SetAnimator();
  void HandleDatagram(std::string_view datagram, const std::string& ownNickname);
  GameObject* FindActiveObject(const std::string& name) const;
  GameObject* MakeAvatar(const std::string& nickname, Vec3 position);
  void RemoveUnreportedAvatars();

  // The avatars this component made or moved, by nickname, with the time of their last record.
  std::unordered_map<std::string, Avatar> avatars_;
  bool missingTemplateLogged_ = false;
  std::size_t droppedDatagrams_ = 0;  // not yet in the log, which hears of them once in 10 s
  double nextDropReport_ = 0;
};

}  // namespace q
