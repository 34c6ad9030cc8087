/*
 * Runs the local player's walk each frame and, beside it, two endless routines that exchange
 * positions with the relay. One sends the player's own report; the other drains the datagrams the
 * I/O thread has queued and passes them to the avatars. The queue receivedMessage is the only
 * state both threads touch. Start must resolve the address, open the link, send once and only then
 * receive.
 */
#include "world/movement/move_and_position_sync.hpp"

#include <utility>

#include "engine/core/engine.hpp"
#include "engine/services/date_time.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "protocol/position.hpp"
#include "session/session.hpp"

namespace q {

namespace {

std::string LocalNickname() {
  return Session::Current().nickname;
}

}  // namespace

// The link, the queue, the avatars and the loss counters are left out on purpose: a copy gets its
// own fresh ones and shares no socket or queue with the original.
MoveAndPositionSync::MoveAndPositionSync(const MoveAndPositionSync& o)
    : Component(o),
      speed(o.speed),
      animator(o.animator),
      serverIP(o.serverIP),
      serverPort(o.serverPort),
      frequency(o.frequency),
      otherPlayerPrefab(o.otherPlayerPrefab),
      walk_(o.walk_) {}

// ---------- start and end ----------

void MoveAndPositionSync::Start() {
  // The resolved address is written back to the fields because SendPositionInfo reads them for
  // each send.
  const ServerAddress relay = ResolveRelayAddress({serverIP, serverPort});
  serverIP = relay.host;
  serverPort = relay.port;
  const auto relayEnd = UdpClient::EndpointOf(serverIP, serverPort);
  if (!relayEnd) {
    Log::Error("position relay address is not an IP address and port: " + serverIP + ":" +
               std::to_string(serverPort));
    // Neither routine starts in this case, but Update still walks the player.
    return;
  }
  link_.Open(*relayEnd);
  // The first send goes out now, so the system has picked the local port before the first
  // receive is posted on it.
  StartRoutine(SendPositionInfo());
  // The receive loop shares ownership of the queue, so a completion that runs late still has a
  // valid place to write.
  link_.StartReceiving(receivedMessage);
  StartRoutine(DealPositionInfo());
}

void MoveAndPositionSync::OnDestroy() {
  link_.Close();
}

// ---------- movement ----------

void MoveAndPositionSync::Update() {
  walk_.Update(transform(), speed, animator.get(), IsLocalPlayer(gameObject()));
}

// ---------- sending ----------

std::string MoveAndPositionSync::PositionDatagram(std::string_view nickname, Vec3 position,
                                                  std::string_view timeText) {
  return protocol::WritePositionReport(nickname, position.x, position.y, position.z, timeText);
}

Routine MoveAndPositionSync::SendPositionInfo() {
  for (;;) {
    // The send comes before the wait, because Start relies on the first one going out as soon as
    // the routine starts.
    std::string datagram =
        PositionDatagram(LocalNickname(), transform().position(), DateTime::Now().ToString());
    // The address is read anew for every send.
    if (auto to = UdpClient::EndpointOf(serverIP, serverPort)) link_.Send(std::move(datagram), *to);
    co_await Wait(frequency);
  }
}

// ---------- receiving ----------

Routine MoveAndPositionSync::DealPositionInfo() {
  for (;;) {
    DealPositionInfoOnce();
    co_await Wait(frequency);
  }
}

void MoveAndPositionSync::DealPositionInfoOnce() {
  // One time serves the whole pass: RemoteAvatars takes a changed value for a new pass and resets
  // its allowance of new names.
  const double now = Time::time();
  droppedDatagrams_ += receivedMessage->TakeDropped();
  const std::string own = LocalNickname();
  for (const std::string& datagram : receivedMessage->TakeAll())
    avatars_.HandleDatagram(datagram, own, otherPlayerPrefab, now);
  // Runs after the datagrams, so a player reported in this pass has a fresh time before the
  // timeout is checked.
  avatars_.RemoveUnreported(now);
  refusedRecords_ += avatars_.TakeRefused();
  // nextDropReport_ starts at 0, so the first loss is logged at once. After a report at 12 s, a
  // loss at 15 s is only counted and appears in the first pass from 22 s on.
  if ((droppedDatagrams_ > 0 || refusedRecords_ > 0) && now >= nextDropReport_) {
    if (droppedDatagrams_ > 0)
      Log::Warning("position relay: " + std::to_string(droppedDatagrams_) +
                   " datagrams came faster than they were handled and were dropped");
    if (refusedRecords_ > 0)
      Log::Warning("position relay: " + std::to_string(refusedRecords_) +
                   " records were left unread (too many in a datagram, names too long, or more "
                   "new names than the avatars' bounds take)");
    droppedDatagrams_ = 0;
    refusedRecords_ = 0;
    nextDropReport_ = now + 10;
  }
}

std::optional<Vec3> MoveAndPositionSync::StringToVector3(std::string_view text) {
  const auto read = protocol::ReadRecordPosition(text);
  if (!read) return std::nullopt;
  return Vec3{(*read)[0], (*read)[1], (*read)[2]};
}

}  // namespace q
