#include "net/Admission.h"

#include <algorithm>

#include "net/SessionKeys.h"

namespace {

/// The lobby's list (with the round trips) goes again this often.
constexpr auto kLobbyRefresh = std::chrono::milliseconds(1000);
/// How often the host tells what it has refused.
constexpr auto kRefusalReport = std::chrono::seconds(5);

}  // namespace

void Admission::connected(int peer) {
    // Its hello, in the lobby or not, gets an answer it can tell the player.
    if (s_.phase == LockstepPhase::Ended) {
        s_.net->disconnectNow(peer);
    } else if (pendingPeers_.full(s_.net->peerNetAddress(peer).host)) {
        NetMessage refuse;
        refuse.type = NetType::Refuse;
        refuse.version = s_.config.version;
        refuse.reason = "too many machines are joining at once";
        s_.send(peer, refuse);
        s_.net->disconnect(peer);
    } else {
        pendingPeers_.add(peer, s_.net->peerNetAddress(peer).host, Clock::now());
        s_.net->setPeerTimeout(peer, s_.config.silenceMs + SessionState::kEnetGraceMs);
    }
}

void Admission::expire(Clock::time_point now, Clock::duration limit) {
    for (int peer : pendingPeers_.expired(now, limit)) {
        s_.net->disconnectNow(peer);
        ++silentCut_;
    }
}

void Admission::disconnectPending() {
    for (int peer : pendingPeers_.peers())
        s_.net->disconnect(peer);
}

void Admission::refuse(int peer, const std::string& name, const std::string& reason, const std::string& why) {
    // `reason` goes to the guest, which adds both versions when they differ; the host's own notice
    // says `why` (the reason, when not given).
    pendingPeers_.erase(peer);
    NetMessage r;
    r.type = NetType::Refuse;
    r.version = s_.config.version;
    r.reason = reason;
    s_.send(peer, r);
    s_.net->disconnect(peer);
    s_.notices.push_back("refused " + name + " from " + s_.net->peerAddress(peer) + ": " +
                         (why.empty() ? reason : why));
}

int Admission::hello(int peer, const NetMessage& m, const PadRecord& record) {
    // Its password, if one is asked, was proved by the channel's keys before ENet connected.
    if (m.protocol != kNetProtocol || m.version != s_.config.version) {
        // The same version of another protocol is a build of another network code: say which.
        if (m.version == s_.config.version)
            refuse(peer, m.name, "the network protocols differ",
                   "it speaks protocol " + std::to_string(m.protocol) + ", this game protocol " +
                       std::to_string(kNetProtocol));
        else
            refuse(peer, m.name, "the versions differ",
                   "it is version " + m.version + ", this game version " + s_.config.version);
        return 0;
    }
    std::string refusal;
    const int back = s_.phase == LockstepPhase::Lobby ? -1 : returning(m, record, &refusal);
    if (!refusal.empty()) {
        refuse(peer, m.name, refusal);
        return 0;
    }
    if (back < 0 && s_.machines.size() >= static_cast<size_t>(kNetMaxMachines)) {
        refuse(peer, m.name, "the game is full");
        return 0;
    }
    if (back > 0) {
        pendingPeers_.erase(peer);
        return back;
    }
    admit(peer, m);
    return 0;
}

int Admission::returning(const NetMessage& hello, const PadRecord& record, std::string* refusal) const {
    refusal->clear();
    // Only a machine of this game comes back, proving it with the secret it was given; a name counts for
    // nothing, and a stranger learns nothing of who is in the game.
    int found = -1;
    for (size_t i = 1; i < s_.machines.size(); ++i)
        if (s_.machines[i].secret.size() == kNetTokenBytes && hello.token.size() == kNetTokenBytes &&
            SessionKeys::equal(s_.machines[i].secret.data(), hello.token.data(), kNetTokenBytes))
            found = static_cast<int>(i);
    if (s_.phase != LockstepPhase::Running || found < 0) {
        *refusal = "the game has already started";
        return -1;
    }
    if (record.fullAt() >= 0) {
        *refusal = "the game is too long to join again";
        return -1;
    }
    return found;
}

void Admission::admit(int peer, const NetMessage& m) {
    pendingPeers_.erase(peer);
    SessionMachine machine;
    machine.peer = peer;
    machine.name = m.name;
    // Two machines of one name would make "waiting for" ambiguous.
    for (const SessionMachine& other : s_.machines)
        if (other.name == machine.name)
            machine.name =
                printableNetText(m.name, kNetMaxName - 2) + "#" + std::to_string(s_.machines.size());
    machine.padMask = m.padMask;
    machine.inGame = true;
    machine.lastHeard = machine.joinedAt = Clock::now();
    s_.machines.push_back(machine);
    s_.notices.push_back(machine.name + " joined from " + s_.net->peerAddress(peer));
    sendLobby();
}

void Admission::sendLobby() {
    NetMessage m;
    m.type = NetType::Lobby;
    s_.names.clear();
    s_.padCounts.clear();
    s_.roundTrips.clear();
    for (const SessionMachine& machine : s_.machines) {
        s_.names.push_back(machine.name);
        s_.padCounts.push_back(static_cast<uint8_t>(__builtin_popcount(machine.padMask)));
        s_.roundTrips.push_back(machine.peer >= 0 ? static_cast<uint16_t>(std::min<uint32_t>(
                                                        s_.net->roundTrip(machine.peer), 65535))
                                                  : 0);
    }
    m.machines = s_.names;
    m.padCounts = s_.padCounts;
    m.roundTrips = s_.roundTrips;
    lobbySent_ = Clock::now();
    s_.sendToGuests(m);
}

void Admission::tick(Clock::time_point now) {
    if (s_.phase == LockstepPhase::Lobby && now - lobbySent_ > kLobbyRefresh) sendLobby();
    if (now - refusalsReported_ > kRefusalReport) reportRefusals(now);
}

void Admission::reportRefusals(Clock::time_point now) {
    refusalsReported_ = now;
    const uint64_t halfOpen = s_.net->halfOpenCut() - reportedHalfOpen_;
    const uint64_t silent = silentCut_ - reportedSilent_;
    const uint64_t stray = s_.net->strayDatagrams() - reportedStray_;
    reportedHalfOpen_ = s_.net->halfOpenCut();
    reportedSilent_ = silentCut_;
    reportedStray_ = s_.net->strayDatagrams();
    // A few datagrams from no machine are the connects of those joining.
    if (halfOpen == 0 && silent == 0 && stray < 20) return;
    std::string line =
        "refusing stray traffic in the last " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kRefusalReport).count()) + " s:";
    line += " " + std::to_string(stray) + " datagrams from no machine of the game";
    if (halfOpen) line += ", " + std::to_string(halfOpen) + " half-open connections cut";
    if (silent) line += ", " + std::to_string(silent) + " silent connections cut";
    s_.notices.push_back(line);
}

bool Admission::readyToStart(bool autoDelay) const {
    if (!s_.config.host || s_.phase != LockstepPhase::Lobby || s_.machines.size() < 2) return false;
    if (!autoDelay) return true;
    const auto now = Clock::now();
    for (size_t i = 1; i < s_.machines.size(); ++i)
        if (now - s_.machines[i].joinedAt < kMeasureTime) return false;
    return true;
}

void Admission::fixSlots(uint8_t localPads) {
    s_.machines[0].padMask = localPads;
    s_.slots.clear();
    for (size_t i = 0; i < s_.machines.size(); ++i)
        for (int pad = 0; pad < 4; ++pad)
            if ((s_.machines[i].padMask & (1u << pad)) && s_.slots.size() < static_cast<size_t>(kNetSlots))
                s_.slots.push_back(NetSlot{static_cast<uint8_t>(i), static_cast<uint8_t>(pad)});
    s_.names.clear();
    for (const SessionMachine& m : s_.machines)
        s_.names.push_back(m.name);
}

void Admission::sendStart(uint8_t matchPoints) {
    // Machines still connecting stay pending: their hellos are refused as too late.
    for (size_t i = 1; i < s_.machines.size(); ++i) {
        s_.machines[i].secret.assign(kNetTokenBytes, 0);
        SessionKeys::random(s_.machines[i].secret.data(), kNetTokenBytes);
        NetMessage m;
        m.type = NetType::Start;
        m.token = s_.machines[i].secret;
        m.inputDelay = static_cast<uint8_t>(s_.machines[i].delay);
        m.you = static_cast<uint8_t>(i);
        m.machines = s_.names;
        m.slots = s_.slots;
        m.matchPoints = matchPoints;
        s_.send(s_.machines[i].peer, m);
    }
}

void Admission::sendRecord(int peer, int64_t from, int64_t to, const PadRecord& record, uint32_t* count) {
    // In messages of a bounded size, on the reliable channel: in order, and all of it before the Rejoin or
    // More that names the count.
    std::vector<NetPadChange> changes;
    *count = 0;
    for (const NetPadChange& c : record.changes()) {
        if (c.frame >= to) break;
        ++*count;
        if (c.frame >= from) changes.push_back(c);
    }
    for (size_t at = 0; at < changes.size(); at += kNetMaxRecordBatch) {
        NetMessage part;
        part.type = NetType::Record;
        part.changes.assign(
            changes.begin() + static_cast<std::ptrdiff_t>(at),
            changes.begin() + static_cast<std::ptrdiff_t>(std::min(changes.size(), at + kNetMaxRecordBatch)));
        s_.send(peer, part);
    }
}

void Admission::sendRejoin(int peer, int machine, int64_t from, const PadRecord& record, int delay,
                           uint8_t matchPoints) {
    SessionMachine& m = s_.machines[machine];
    NetMessage r;
    r.type = NetType::Rejoin;
    r.frame = static_cast<uint32_t>(from);
    r.inputDelay = static_cast<uint8_t>(delay);
    r.you = static_cast<uint8_t>(machine);
    r.machines = s_.names;
    r.slots = s_.slots;
    r.matchPoints = matchPoints;
    // A secret is good for one return: the next one needs the new one.
    m.secret.assign(kNetTokenBytes, 0);
    SessionKeys::random(m.secret.data(), kNetTokenBytes);
    r.token = m.secret;
    sendRecord(peer, 0, from, record, &r.changeCount);
    s_.send(peer, r);
    s_.notices.push_back(m.name + " is back from " + s_.net->peerAddress(peer) +
                         ": it replays the game so far (" + std::to_string(from) +
                         " frames) while the others play on");
}

void Admission::sendMore(int peer, int64_t from, int64_t to, const PadRecord& record) {
    NetMessage more;
    more.type = NetType::More;
    more.frame = static_cast<uint32_t>(to);
    sendRecord(peer, from, to, record, &more.changeCount);
    s_.send(peer, more);
}
