#include "world/movement/move_and_position_sync.hpp"

#include <asio/ip/address.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/services/date_time.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/text/utf.hpp"
#include "engine/ui/text.hpp"
#include "signin/signup_and_login.hpp"
#include "world/camera/player_camera.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/movement_math.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace q {

namespace {

std::string LocalNickname() {
  auto* signin = SignupAndLogin::instance;
  if (!signin || !signin->nicknameText) return {};
  return signin->nicknameText->text;
}

std::optional<UdpClient::Endpoint> ParseEndpoint(const std::string& ip, int port) {
  if (port < 1 || port > 65535) return std::nullopt;
  std::error_code error;
  auto address = asio::ip::make_address(ip, error);
  if (error) return std::nullopt;
  return UdpClient::Endpoint(address, static_cast<unsigned short>(port));
}

// "ip:port", the address of an IPv6 relay in brackets ("[::1]:7701").
bool ParseRelayOverride(std::string_view text, std::string& ip, int& port) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = text.substr(0, colon), digits = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  int p = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), p);
  if (digits.empty() || r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return false;
  if (!ParseEndpoint(std::string(host), p)) return false;
  ip = std::string(host);
  port = p;
  return true;
}

// The avatar's name label: the first text of the avatar or its children.
void SetNameLabel(GameObject& avatar, const std::string& nickname) {
  if (auto* label = avatar.GetComponentInChildren<Text>()) {
    // A nickname is shown as typed: mark-up in it must not change the label.
    label->richText = false;
    label->text = nickname;
  }
}

// The first active object of the subtree named exactly `name` (a name may hold a '/').
GameObject* FindActiveByName(GameObject& o, const std::string& name) {
  if (!o.activeSelf()) return nullptr;
  if (o.name == name && !o.destroyPending()) return &o;
  for (auto& child : o.children())
    if (auto* found = FindActiveByName(*child, name)) return found;
  return nullptr;
}

}  // namespace

MoveAndPositionSync::MoveAndPositionSync(const MoveAndPositionSync& o)
    : Component(o),
      speed(o.speed),
      animator(o.animator),
      lookDirection(o.lookDirection),
      serverIP(o.serverIP),
      serverPort(o.serverPort),
      frequency(o.frequency),
      otherPlayerPrefab(o.otherPlayerPrefab) {}

MoveAndPositionSync::~MoveAndPositionSync() {
  if (udpClient) udpClient->Close();
}

std::optional<UdpClient::Endpoint> MoveAndPositionSync::relayEndpoint() const {
  if (!udpClient) return std::nullopt;
  return endPoint;
}

// ---------- start and end ----------

void MoveAndPositionSync::Start() {
  if (const char* relay = std::getenv("QUENDRITH_RELAY"); relay && *relay) {
    if (!ParseRelayOverride(relay, serverIP, serverPort))
      Log::Warning(std::string("QUENDRITH_RELAY is not ip:port, ignored: ") + relay);
  }
  auto relayEnd = ParseEndpoint(serverIP, serverPort);
  if (!relayEnd) {
    Log::Error("position relay address is not an IP address and port: " + serverIP + ":" +
               std::to_string(serverPort));
    return;
  }
  udpClient = UdpClient::Create();
  endPoint = *relayEnd;
  udpClient->Open(endPoint.protocol());
  udpState = UdpState{udpClient, endPoint};
  // The first send goes out now, so the system has picked the local port before the first
  // receive is posted on it.
  StartRoutine(SendPositionInfo());
  ReceivePositionInfo(udpState, receivedMessage);
  StartRoutine(DealPositionInfo());
}

void MoveAndPositionSync::OnDestroy() {
  if (udpClient) udpClient->Close();
}

// ---------- movement ----------

void MoveAndPositionSync::Update() {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  float dt = Time::deltaTime();
  if (ui->movingMode == UIManager::MovingMode::DirectionButtons) {
    Step({ui->direction.x, ui->direction.y, 0});
    if (!(walking::NearlyZero(movement.x) && walking::NearlyZero(movement.y)))
      lookDirection = {movement.x, movement.y};
    SetAnimator();
    if (ui->isMovingBtnUp) ui->direction = walking::DecayedDirection(ui->direction, dt, speed);
  } else if (ui->movingMode == UIManager::MovingMode::Joystick) {
    MovingCircle* circle = MovingCircle::instance;
    if (!circle) return;
    Step(walking::JoystickMovement(circle->direction));
    if (!(walking::NearlyZero(movement.x) && walking::NearlyZero(movement.y)))
      lookDirection = Vec2{movement.x, movement.y}.Normalized();
    SetAnimator();
    if (circle->isMouseButtonUp)
      circle->direction = walking::DecayedDirection(circle->direction, dt, speed);
  }
}

void MoveAndPositionSync::Step(Vec3 input) {
  movement = input;
  Transform& t = transform();
  t.SetPosition(t.position() + movement * static_cast<float>(speed) * Time::deltaTime());
  if (PlayerCamera* camera = PlayerCamera::instance; camera && gameObject().name == LocalNickname())
    camera->transform().SetPosition(t.position());
}

void MoveAndPositionSync::SetAnimator() {
  if (!animator) return;
  animator->SetFloat("Horizontal", lookDirection.x);
  animator->SetFloat("Vertical", lookDirection.y);
  animator->SetFloat("Magnitude", movement.Magnitude());
}

// ---------- sending ----------

std::string MoveAndPositionSync::PositionDatagram(std::string_view nickname, Vec3 position,
                                                  std::string_view timeText) {
  std::string d(nickname);
  d += "\n(";
  d += FormatFixed2(position.x);
  d += ", ";
  d += FormatFixed2(position.y);
  d += ", ";
  d += FormatFixed2(position.z);
  d += ")\n";
  d += timeText;
  return d;
}

Routine MoveAndPositionSync::SendPositionInfo() {
  for (;;) {
    std::string datagram =
        PositionDatagram(LocalNickname(), transform().position(), DateTime::Now().ToString());
    // The address is read anew for every send.
    if (auto to = ParseEndpoint(serverIP, serverPort))
      udpClient->SendTo(std::move(datagram), *to, &MoveAndPositionSync::SendCallback);
    co_await Wait(frequency);
  }
}

void MoveAndPositionSync::SendCallback(const std::shared_ptr<UdpClient>& /*client*/,
                                       const std::error_code& /*error*/, std::size_t /*bytes*/) {
  // Nothing to finish: a failed send is not retried; the next one follows on schedule.
}

// ---------- receiving ----------

void MoveAndPositionSync::ReceivePositionInfo(UdpState state,
                                              std::shared_ptr<ReceivedDatagrams> into) {
  auto client = state.u;
  client->Receive([state = std::move(state), into = std::move(into)](
                      const std::error_code& error, std::string_view data,
                      const UdpClient::Endpoint& from) mutable {
    ReceiveCallback(std::move(state), std::move(into), error, data, from);
  });
}

void MoveAndPositionSync::ReceiveCallback(UdpState state, std::shared_ptr<ReceivedDatagrams> into,
                                          const std::error_code& error, std::string_view data,
                                          const UdpClient::Endpoint& from) {
  if (error == asio::error::operation_aborted || state.u->closed()) return;
  // Anything but the relay's own address and port is dropped. An error here is an earlier
  // send's ICMP report; the socket goes on receiving.
  if (!error && from == state.e) {
    std::string text;
    text.reserve(data.size());
    for (std::size_t pos = 0; pos < data.size();)
      text::AppendUtf8(text, text::NextCodePoint(data, pos));
    into->Push(std::move(text));
  }
  ReceivePositionInfo(std::move(state), std::move(into));
}

Routine MoveAndPositionSync::DealPositionInfo() {
  for (;;) {
    DealPositionInfoOnce();
    co_await Wait(frequency);
  }
}

void MoveAndPositionSync::DealPositionInfoOnce() {
  droppedDatagrams_ += receivedMessage->TakeDropped();
  if (droppedDatagrams_ > 0 && Time::time() >= nextDropReport_) {
    Log::Warning("position relay: " + std::to_string(droppedDatagrams_) +
                 " datagrams came faster than they were handled and were dropped");
    droppedDatagrams_ = 0;
    nextDropReport_ = Time::time() + 10;
  }
  const std::string own = LocalNickname();
  for (const std::string& datagram : receivedMessage->TakeAll()) HandleDatagram(datagram, own);
  RemoveUnreportedAvatars();
}

void MoveAndPositionSync::HandleDatagram(std::string_view datagram, const std::string& own) {
  // Lines end at line feeds; empty lines are skipped wherever they are.
  for (std::size_t start = 0; start <= datagram.size();) {
    std::size_t end = datagram.find('\n', start);
    if (end == std::string_view::npos) end = datagram.size();
    if (end > start) positionInfoQueue.emplace(datagram.substr(start, end - start));
    start = end + 1;
  }
  const double now = Time::time();
  // Records of three lines: nickname, position, a line that is not read. A record is taken
  // whole or skipped whole, so a bad one never shifts the ones after it; lines left over at the
  // end of a datagram are not a record and do not run into the next datagram.
  while (positionInfoQueue.size() >= 3) {
    std::string nickname = std::move(positionInfoQueue.front());
    positionInfoQueue.pop();
    std::string positionLine = std::move(positionInfoQueue.front());
    positionInfoQueue.pop();
    positionInfoQueue.pop();

    if (nickname == own) continue;  // the local player's own record
    std::optional<Vec3> position = StringToVector3(positionLine);
    if (!position) continue;

    GameObject* avatar = nullptr;
    if (auto it = avatars_.find(nickname); it != avatars_.end()) avatar = it->second.object.get();
    if (!avatar) {
      avatar = FindActiveObject(nickname);
      if (avatar && !avatar->GetComponent<OtherPlayerPositionSync>()) continue;  // not an avatar
      if (!avatar) avatar = MakeAvatar(nickname, *position);
      if (!avatar) continue;
    }
    if (auto* sync = avatar->GetComponent<OtherPlayerPositionSync>()) sync->position = *position;
    avatars_[nickname] = Avatar{Ref<GameObject>(avatar), now};
  }
  positionInfoQueue = {};
}

GameObject* MoveAndPositionSync::FindActiveObject(const std::string& name) const {
  for (auto& root : Engine::Current().roots())
    if (auto* found = FindActiveByName(*root, name)) return found;
  return nullptr;
}

GameObject* MoveAndPositionSync::MakeAvatar(const std::string& nickname, Vec3 position) {
  if (!otherPlayerPrefab) {
    if (!missingTemplateLogged_)
      Log::Error("MoveAndPositionSync: otherPlayerPrefab is not set; no remote avatars");
    missingTemplateLogged_ = true;
    return nullptr;
  }
  GameObject& avatar = Engine::Current().Instantiate(*otherPlayerPrefab, position);
  avatar.name = nickname;
  SetNameLabel(avatar, nickname);
  if (auto* sync = avatar.GetComponent<OtherPlayerPositionSync>()) sync->position = position;
  return &avatar;
}

void MoveAndPositionSync::RemoveUnreportedAvatars() {
  const double now = Time::time();
  for (auto it = avatars_.begin(); it != avatars_.end();) {
    GameObject* avatar = it->second.object.get();
    if (avatar && now - it->second.lastReported < kAvatarTimeout) {
      ++it;
      continue;
    }
    if (avatar) Engine::Current().Destroy(*avatar);
    it = avatars_.erase(it);
  }
}

std::optional<Vec3> MoveAndPositionSync::StringToVector3(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '<' || c == '>') c = ' ';
  float v[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    if (start > s.size()) return std::nullopt;
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    float f = 0;
    // A piece that is not a number, or not a finite one, counts as 0.
    if (ParseFloat(std::string_view(s).substr(start, comma - start), f) && std::isfinite(f))
      v[i] = f;
    start = comma + 1;
  }
  return Vec3{v[0], v[1], v[2]};
}

}  // namespace q
