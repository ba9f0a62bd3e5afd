#include "net/LockstepSession.h"

#include <algorithm>
#include <limits>

using cocos2d::network::NetEvent;
using cocos2d::network::NetHost;
using Clock = std::chrono::steady_clock;

namespace {

/// Nothing sent for this long: a keep-alive goes out.
constexpr auto kKeepAlive = std::chrono::milliseconds(250);
/// Hashes kept for comparison, in frames behind the next frame to play.
constexpr int64_t kHashMemory = 10 * LockstepSession::kHashInterval;
/// Hashes from others waiting for ours, at most.
constexpr size_t kMaxPendingHashes = 64;
/// Told to a guest with its disconnection when the host drops it (0: the host left).
constexpr uint32_t kDropped = 1;
/// Told to a guest dropped for holding the game below kSlowRate frames a second for kSlowFor.
constexpr uint32_t kDroppedSlow = 2;
constexpr int kSlowRate = PaceWatch::kSlowRate;
constexpr auto kSlowFor = PaceWatch::kSlowFor;
/// How much later than its round trip explains a machine's pads may come (beyond a quarter of the round
/// trip for jitter) before it counts as slow by itself.
constexpr auto kLateBy = std::chrono::milliseconds(34);
/// ENet gives a peer up this long after the game's own silence limit, so that the game's drop, which
/// tells the dropped machine why, comes first.
constexpr uint32_t kEnetGrace = 1000;
/// The host's messages of frames go to one machine no oftener than this: a frame's, near; up to two
/// frames', far (a quarter of the round trip), where the input delay leaves room for it. A guest's
/// acknowledgements alone wait as long; its pads go at once.
constexpr auto kResend = std::chrono::milliseconds(15);
constexpr auto kBatchMost = std::chrono::milliseconds(33);
/// Unreliable messages are kept to one datagram: a lost fragment would lose the whole message.
constexpr size_t kDatagramBytes = 1100;
/// With the delay chosen automatically: how long a guest is in the lobby before its round trip counts,
/// and how far ahead of the next frame a new delay starts.
constexpr auto kMeasureTime = std::chrono::milliseconds(1200);
constexpr int64_t kDelayLead = 60;
/// The lobby's list (with the round trips) goes again this often.
constexpr auto kLobbyRefresh = std::chrono::milliseconds(1000);
/// How long a machine connected may take to say its hello.
constexpr auto kHelloLimit = std::chrono::milliseconds(3000);
/// The host's peer slots: room for the machines of a game while half-open connects come in, each
/// forgotten after kHandshakeMs (an honest connect ends within a round trip or a resend).
constexpr int kPeerSlots = 256;
constexpr uint32_t kHandshakeMs = 2000;
/// How long a machine joining again may take to replay the game before the rules for a stuck machine
/// count it (it still answers meanwhile, or the silence rule drops it).
constexpr auto kCatchUpLimit = std::chrono::seconds(60);
/// How often the host tells what it has refused.
constexpr auto kRefusalReport = std::chrono::seconds(5);

uint8_t fullMask(size_t slots) {
    return static_cast<uint8_t>((1u << slots) - 1);
}

std::string frameText(int64_t frame) {
    return std::to_string(frame);
}

}  // namespace

LockstepSession::LockstepSession() : frames_(static_cast<size_t>(kWindow)) {}

LockstepSession::~LockstepSession() = default;

bool LockstepSession::open(const LockstepConfig& config, std::string* error) {
    config_ = config;
    config_.name =
        printableNetText(config.name.empty() ? (config.host ? "host" : "guest") : config.name, kNetMaxName);
    inputDelay_ = config.inputDelay == LockstepConfig::kAutoDelay
                      ? 3
                      : std::clamp(config.inputDelay, 0, LockstepConfig::kMaxInputDelay);
    const auto now = Clock::now();
    lastSent_ = hostLastHeard_ = now;
    if (config_.host) {
        net_.reset(NetHost::listen(config_.port, kPeerSlots, error));
        if (!net_) return false;
        channel_ = std::make_unique<SecureChannel>(net_.get(), kNetProtocol, config_.version);
        if (!channel_->host(config_.password, error)) {
            net_.reset();
            return false;
        }
        net_->setGuard(channel_.get());
        net_->setHandshakeLimit(kHandshakeMs);
        refusalsReported_ = now;
        Machine self;
        self.name = config_.name;
        self.inGame = true;
        machines_.push_back(self);
        names_ = {self.name};
        padCounts_ = {0};
        phase_ = Phase::Lobby;
        notices_.push_back("hosting on UDP port " + std::to_string(net_->port()));
        return true;
    }
    ticket_ = std::make_unique<RejoinTicket>(config_.rejoinDir, config_.address, config_.port, config_.name);
    net_.reset(NetHost::client(config_.address, config_.port, error));
    if (!net_) return false;
    channel_ = std::make_unique<SecureChannel>(net_.get(), kNetProtocol, config_.version);
    net_->setGuard(channel_.get());
    if (!channel_->guest(config_.password, error)) {
        net_.reset();
        return false;
    }
    phase_ = Phase::Connecting;
    if (config.inputDelay != LockstepConfig::kAutoDelay)
        notices_.push_back("the host chooses the input delay: --delay " + std::to_string(config.inputDelay) +
                           " is ignored here");
    return true;
}

// Sending ---------------------------------------------------------------------------------------

void LockstepSession::send(int peer, const NetMessage& message) {
    const std::vector<uint8_t> bytes = encodeNetMessage(message);
    if (net_->send(peer, bytes.data(), bytes.size())) stats_.countSent(message, bytes.size());
    lastSent_ = Clock::now();
}

void LockstepSession::sendToGuests(const NetMessage& message) {
    for (const Machine& m : machines_)
        if (m.peer >= 0 && m.inGame) send(m.peer, message);
}

void LockstepSession::sendLobby() {
    NetMessage m;
    m.type = NetType::Lobby;
    names_.clear();
    padCounts_.clear();
    roundTrips_.clear();
    for (const Machine& machine : machines_) {
        names_.push_back(machine.name);
        padCounts_.push_back(static_cast<uint8_t>(__builtin_popcount(machine.padMask)));
        roundTrips_.push_back(machine.peer >= 0 ? static_cast<uint16_t>(std::min<uint32_t>(
                                                      net_->roundTrip(machine.peer), 65535))
                                                : 0);
    }
    m.machines = names_;
    m.padCounts = padCounts_;
    m.roundTrips = roundTrips_;
    lobbySent_ = Clock::now();
    sendToGuests(m);
}

// The event loop --------------------------------------------------------------------------------

void LockstepSession::pump(uint32_t timeoutMs) {
    if (!net_) return;
    channel_->tick(Clock::now());
    if (!config_.host && phase_ == Phase::Connecting) {
        if (channel_->state() == SecureChannel::State::Failed) {
            end("cannot join " + config_.address + ":" + std::to_string(config_.port) + ": " +
                channel_->failure());
            return;
        }
        if (channel_->state() == SecureChannel::State::Ready && !connectStarted_) {
            connectStarted_ = true;
            if (!net_->beginConnect()) {
                end("cannot join " + config_.address + ":" + std::to_string(config_.port) +
                    ": cannot start connecting");
                return;
            }
        }
    }
    NetEvent event;
    uint32_t wait = timeoutMs;
    while (net_->poll(&event, wait)) {
        wait = 0;
        switch (event.type) {
            case NetEvent::Type::Connected:
                if (config_.host) {
                    // Its hello, in the lobby or not, gets an answer it can tell the player.
                    if (phase_ == Phase::Ended) {
                        net_->disconnectNow(event.peer);
                    } else if (pendingPeers_.full(net_->peerNetAddress(event.peer).host)) {
                        NetMessage refuse;
                        refuse.type = NetType::Refuse;
                        refuse.version = config_.version;
                        refuse.reason = "too many machines are joining at once";
                        send(event.peer, refuse);
                        net_->disconnect(event.peer);
                    } else {
                        pendingPeers_.add(event.peer, net_->peerNetAddress(event.peer).host, Clock::now());
                        net_->setPeerTimeout(event.peer, config_.silenceMs + kEnetGrace);
                    }
                } else if (phase_ == Phase::Connecting) {
                    net_->setPeerTimeout(0, config_.silenceMs + kEnetGrace);
                    hostLastHeard_ = Clock::now();
                    NetMessage hello;
                    hello.type = NetType::Hello;
                    hello.version = config_.version;
                    hello.name = config_.name;
                    hello.padMask = localPads_;
                    hello.token = ticket_->read();
                    send(0, hello);
                    phase_ = Phase::Lobby;
                }
                break;
            case NetEvent::Type::Received:
                ++stats_.messagesReceived;
                received(event.peer, event.data, event.size);
                break;
            case NetEvent::Type::Disconnected:
                if (config_.host) {
                    pendingPeers_.erase(event.peer);
                    const int machine = machineOfPeer(event.peer);
                    if (machine > 0) {
                        machines_[machine].peer = -1;
                        machineGone(machine, "left");
                    }
                } else if (phase_ == Phase::Connecting) {
                    end("cannot join " + config_.address + ":" + std::to_string(config_.port) +
                        ": no game is hosted there");
                } else if (phase_ != Phase::Ended && event.reason == kDroppedSlow) {
                    end(theHost() + " dropped this machine from the game: it kept the game below " +
                        std::to_string(kSlowRate) + " frames a second for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kSlowFor).count()) +
                        " s");
                } else if (phase_ != Phase::Ended && event.reason == kDropped) {
                    end(theHost() +
                        " dropped this machine from the game: it had fallen silent or behind for " +
                        std::to_string(config_.silenceMs / 1000) + " s");
                } else if (phase_ != Phase::Ended) {
                    // The game is over here: nothing to come back to.
                    ticket_->remove();
                    end(localFinished_ && hostFinished_ ? std::string() : theHost() + " has left the game");
                }
                break;
            case NetEvent::Type::None:
                break;
        }
        if (!net_) return;
    }

    const auto now = Clock::now();
    const auto silence = std::chrono::milliseconds(config_.silenceMs);
    if (config_.host) {
        for (int peer : pendingPeers_.expired(now, std::min<Clock::duration>(silence, kHelloLimit))) {
            net_->disconnectNow(peer);
            ++silentCut_;
        }
        for (size_t i = 1; i < machines_.size(); ++i) {
            Machine& m = machines_[i];
            if (m.peer >= 0 && m.inGame && now - m.lastHeard > silence) {
                net_->disconnectNow(m.peer, kDropped);
                m.peer = -1;
                machineGone(static_cast<int>(i),
                            "no word for " + std::to_string(config_.silenceMs / 1000) + " s");
                break;  // machines_ may have changed
            }
        }
        // A machine that keeps talking but never sends the pads the game waits for is gone too.
        if (phase_ == Phase::Running && completeUpTo_ <= next_) {
            if (!stalled_) {
                stalled_ = true;
                stalledSince_ = now;
            } else if (now - stalledSince_ > silence) {
                const FrameSlots* f = findFrame(completeUpTo_);
                for (size_t s = 0; s < slots_.size(); ++s) {
                    const int machine = slots_[s].machine;
                    Machine& m = machines_[machine];
                    if (machine == 0 || !m.inGame || (f && (f->have & (1u << s)))) continue;
                    if (m.catchingUpTo >= 0 && now - m.joinedAt < kCatchUpLimit) continue;
                    // One that has fallen silent as well goes by the silence rule, which says so.
                    if (now - m.lastHeard > std::chrono::seconds(1)) continue;
                    if (m.peer >= 0) net_->disconnectNow(m.peer, kDropped);
                    m.peer = -1;
                    machineGone(machine,
                                "sent no pads for " + std::to_string(config_.silenceMs / 1000) + " s");
                }
                // And one with no slot that has stopped playing the frames it is sent.
                for (size_t i = 1; i < machines_.size(); ++i) {
                    Machine& m = machines_[i];
                    if (sendLimit(static_cast<int>(i)) > completeUpTo_) continue;
                    if (m.catchingUpTo >= 0 && now - m.joinedAt < kCatchUpLimit) continue;
                    if (now - m.lastHeard > std::chrono::seconds(1)) continue;
                    if (m.peer >= 0) net_->disconnectNow(m.peer, kDropped);
                    m.peer = -1;
                    machineGone(static_cast<int>(i),
                                "played no frame for " + std::to_string(config_.silenceMs / 1000) + " s");
                }
                stalled_ = false;
            }
        } else {
            stalled_ = false;
        }
    } else if (phase_ != Phase::Ended && now - hostLastHeard_ > silence) {
        end(phase_ == Phase::Connecting
                ? "cannot join " + config_.address + ":" + std::to_string(config_.port) + ": no answer" +
                      (channel_->state() == SecureChannel::State::Exchanging
                           ? " (a game of an older version does not answer this version's key exchange)"
                           : "")
                : theHost() + " stopped answering");
    }
    for (std::string& line : channel_->takeNotices())
        notices_.push_back(std::move(line));
    stats_.forged = channel_->forged();
    stats_.replayed = channel_->replayed();
    if (config_.host && phase_ == Phase::Lobby && now - lobbySent_ > kLobbyRefresh) sendLobby();
    if (config_.host && now - refusalsReported_ > kRefusalReport) reportRefusals(now);
    if (phase_ == Phase::Running && now - lossLooked_ > kRefusalReport) {
        lossLooked_ = now;
        if (config_.host) {
            for (Machine& m : machines_)
                if (m.peer >= 0 && m.inGame) reportLoss(m.peer, m.name + "'s link", &m.lossyTold);
        } else {
            reportLoss(0, "the link to " + theHost(), &hostLossyTold_);
        }
    }
    if (config_.host && phase_ == Phase::Running && autoDelay()) checkDelay(now);
    if (config_.host && phase_ == Phase::Running) checkPace(now);
    if (phase_ == Phase::Running) {
        // Every message carries all that is unacknowledged, and one goes with each new frame: a lost one
        // is made good by the next. An acknowledgement owed rides on those, or goes alone after two
        // frames without one; what is unacknowledged goes again only once its acknowledgement is overdue
        // (a round trip and a quarter, and 20 ms, since the last message).
        auto overdue = [&](int peer) {
            const uint32_t rtt = net_->roundTrip(peer);
            return std::chrono::milliseconds(rtt + rtt / 4 + 20);
        };
        auto batch = [&](int peer) { return batchTime(peer); };
        if (config_.host) {
            for (size_t i = 1; i < machines_.size(); ++i) {
                Machine& m = machines_[i];
                if (!m.inGame || m.peer < 0) continue;
                if ((m.framesDue && now - m.lastBatch >= batch(m.peer)) ||
                    (m.ackDue && now - m.lastBatch >= kBatchMost) ||
                    (m.acked < completeUpTo_ && now - m.lastBatch >= overdue(m.peer)))
                    sendFrames(static_cast<int>(i));
            }
        } else if ((ackDue_ && now - lastBatch_ >= kBatchMost) ||
                   (hostNeeds_ <= ownUpTo_ && now - lastBatch_ >= overdue(0))) {
            sendInputs();
        }
    }
    if (phase_ != Phase::Ended && phase_ != Phase::Connecting && now - lastSent_ > kKeepAlive) {
        NetMessage ping;
        ping.type = NetType::Ping;
        if (config_.host)
            sendToGuests(ping);
        else
            send(0, ping);
        lastSent_ = now;
    }
    net_->flush();
}

void LockstepSession::received(int peer, const uint8_t* data, size_t size) {
    NetMessage m;
    std::string why;
    if (!decodeNetMessage(data, size, &m, &why)) {
        ++stats_.malformed;
        stats_.lastMalformed = why;
        return;
    }
    if (config_.host) {
        if (pendingPeers_.has(peer)) {
            if (m.type == NetType::Hello) {
                hello(peer, m);
            } else {
                ++stats_.malformed;
                stats_.lastMalformed = "a message before the guest's hello";
            }
            return;
        }
        const int machine = machineOfPeer(peer);
        if (machine <= 0) return;  // a peer being refused or dropped: nothing it says counts
        hostReceived(machine, peer, m);
    } else {
        guestReceived(m);
    }
}

int LockstepSession::machineOfPeer(int peer) const {
    for (size_t i = 1; i < machines_.size(); ++i)
        if (machines_[i].peer == peer) return static_cast<int>(i);
    return -1;
}

// Host ------------------------------------------------------------------------------------------

void LockstepSession::refuse(int peer, const std::string& name, const std::string& reason,
                             const std::string& why) {
    // `reason` goes to the guest, which adds both versions when they differ; the host's own notice
    // says `why` (the reason, when not given).
    pendingPeers_.erase(peer);
    NetMessage r;
    r.type = NetType::Refuse;
    r.version = config_.version;
    r.reason = reason;
    send(peer, r);
    net_->disconnect(peer);
    notices_.push_back("refused " + name + " from " + net_->peerAddress(peer) + ": " +
                       (why.empty() ? reason : why));
}

void LockstepSession::hello(int peer, const NetMessage& m) {
    // Its password, if one is asked, was proved by the channel's keys before ENet connected.
    if (m.protocol != kNetProtocol || m.version != config_.version) {
        // The same version of another protocol is a build of another network code: say which.
        if (m.version == config_.version)
            return refuse(peer, m.name, "the network protocols differ",
                          "it speaks protocol " + std::to_string(m.protocol) + ", this game protocol " +
                              std::to_string(kNetProtocol));
        return refuse(peer, m.name, "the versions differ",
                      "it is version " + m.version + ", this game version " + config_.version);
    }
    std::string refusal;
    const int back = phase_ == Phase::Lobby ? -1 : returning(m, &refusal);
    if (!refusal.empty()) return refuse(peer, m.name, refusal);
    if (back < 0 && machines_.size() >= static_cast<size_t>(kNetMaxMachines))
        return refuse(peer, m.name, "the game is full");
    return back > 0 ? rejoin(peer, back) : admit(peer, m);
}

int LockstepSession::returning(const NetMessage& hello, std::string* refusal) const {
    refusal->clear();
    // Only a machine of this game comes back, proving it with the secret it was given; a name counts for
    // nothing, and a stranger learns nothing of who is in the game.
    int found = -1;
    for (size_t i = 1; i < machines_.size(); ++i)
        if (machines_[i].secret.size() == kNetTokenBytes && hello.token.size() == kNetTokenBytes &&
            SessionKeys::equal(machines_[i].secret.data(), hello.token.data(), kNetTokenBytes))
            found = static_cast<int>(i);
    if (phase_ != Phase::Running || found < 0) {
        *refusal = "the game has already started";
        return -1;
    }
    if (completed_.fullAt() >= 0) {
        *refusal = "the game is too long to join again";
        return -1;
    }
    return found;
}

void LockstepSession::rejoin(int peer, int machine) {
    pendingPeers_.erase(peer);
    // The machine itself, back before the host saw it go (its program ended and started again): its old
    // connection is dead.
    if (machines_[machine].inGame) {
        if (machines_[machine].peer >= 0) net_->disconnectNow(machines_[machine].peer, kDropped);
        machines_[machine].peer = -1;
        machineGone(machine, "came back on a new connection");
    }
    // Its slots play again from the first frame not complete yet; every frame before it is in the
    // record it is sent. Until it has replayed them and sent its pads, the game waits for it.
    const int64_t from = completeUpTo_;
    const auto now = Clock::now();
    Machine& m = machines_[machine];
    m.peer = peer;
    m.inGame = true;
    m.finished = false;
    m.lastHeard = m.joinedAt = m.lastBatch = now;
    m.submittedUpTo = from - 1;
    m.inputNext = m.acked = from;
    m.late = false;
    m.ackDue = false;
    m.catchingUpTo = from;
    pace_.forget(machine);
    net_->setPeerTimeout(peer, config_.silenceMs + kEnetGrace);
    uint8_t back = 0;
    for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].machine == machine) {
            releasedFrom_[s] = -1;
            back |= static_cast<uint8_t>(1u << s);
        }
    // A frame not complete yet may already hold the released pads of its slots.
    for (int64_t f = from; f < next_ + kWindow; ++f) {
        FrameSlots& slots = frames_[static_cast<size_t>(f % kWindow)];
        if (slots.frame == f) slots.have &= static_cast<uint8_t>(~back);
    }
    NetMessage r;
    r.type = NetType::Rejoin;
    r.frame = static_cast<uint32_t>(from);
    r.inputDelay = static_cast<uint8_t>(delayFrom_ >= 0 && delayFrom_ <= from ? nextDelay_ : inputDelay_);
    r.you = static_cast<uint8_t>(machine);
    r.machines = names_;
    r.slots = slots_;
    r.matchPoints = matchPoints_;
    // A secret is good for one return: the next one needs the new one.
    m.secret.assign(kNetTokenBytes, 0);
    SessionKeys::random(m.secret.data(), kNetTokenBytes);
    r.token = m.secret;
    // The record goes first, in messages of a bounded size, on the reliable channel: in order, and
    // all of it before the Rejoin that names the count.
    const std::vector<NetPadChange> changes = completed_.changes();
    for (size_t at = 0; at < changes.size(); at += kNetMaxRecordBatch) {
        NetMessage part;
        part.type = NetType::Record;
        part.changes.assign(
            changes.begin() + static_cast<std::ptrdiff_t>(at),
            changes.begin() + static_cast<std::ptrdiff_t>(std::min(changes.size(), at + kNetMaxRecordBatch)));
        send(peer, part);
    }
    r.changeCount = static_cast<uint32_t>(changes.size());
    send(peer, r);
    if (delayFrom_ > from) {
        NetMessage d;
        d.type = NetType::Delay;
        d.frame = static_cast<uint32_t>(delayFrom_);
        d.inputDelay = static_cast<uint8_t>(nextDelay_);
        send(peer, d);
    }
    notices_.push_back(m.name + " joined again from " + net_->peerAddress(peer) + " at frame " +
                       frameText(from) + ": it replays the game so far, then plays on");
    net_->flush();
}

void LockstepSession::admit(int peer, const NetMessage& m) {
    pendingPeers_.erase(peer);
    Machine machine;
    machine.peer = peer;
    machine.name = m.name;
    // Two machines of one name would make "waiting for" ambiguous.
    for (const Machine& other : machines_)
        if (other.name == machine.name)
            machine.name = printableNetText(m.name, kNetMaxName - 2) + "#" + std::to_string(machines_.size());
    machine.padMask = m.padMask;
    machine.inGame = true;
    machine.lastHeard = machine.joinedAt = Clock::now();
    machines_.push_back(machine);
    notices_.push_back(machine.name + " joined from " + net_->peerAddress(peer));
    sendLobby();
}

void LockstepSession::hostReceived(int machine, int, const NetMessage& m) {
    Machine& from = machines_[machine];
    if (!from.inGame) return;
    // Only a message that passes every check counts as a word from the machine.
    const auto heardBefore = from.lastHeard;
    from.lastHeard = Clock::now();
    auto bad = [&](const std::string& why) {
        ++stats_.malformed;
        stats_.lastMalformed = why + " from " + from.name;
        from.lastHeard = heardBefore;
    };
    switch (m.type) {
        case NetType::Ping:
            return;
        case NetType::Pads:
            if (phase_ != Phase::Lobby) return bad("pads after the start");
            from.padMask = m.padMask;
            sendLobby();
            return;
        case NetType::Input: {
            if (phase_ != Phase::Running) return bad("pad states outside a game");
            if (m.ack > completeUpTo_)
                return bad("an acknowledgement of frame " + frameText(m.ack) + ", not sent yet");
            const int64_t first = m.frame;
            const int64_t last = first + m.frames - 1;
            // Pads for the frame it joined again at: it has caught up.
            if (from.catchingUpTo >= 0 && last >= from.catchingUpTo) from.catchingUpTo = -1;
            if (m.padSlots.empty()) {
                // A machine with no slot says how far it has played; an older message overtaken by a
                // newer one says nothing new.
                if (hasSlot(machine)) return bad("pad states of none of its slots");
                if (last >= next_ + kWindow)
                    return bad("an empty input for frame " + frameText(last) + ", outside the window");
                from.acked = std::max(from.acked, static_cast<int64_t>(m.ack));
                if (last > from.submittedUpTo) judgeLateness(machine, last);
                from.submittedUpTo = std::max(from.submittedUpTo, last);
                completeFrames();
                return;
            }
            for (uint8_t slot : m.padSlots)
                if (slot >= slots_.size() || slots_[slot].machine != machine)
                    return bad("pad states for slot " + std::to_string(slot) + ", not its own");
            // Each message starts at the first frame the host lacked when the guest last heard: never
            // beyond what the host has.
            if (first > std::max(from.inputNext, completeUpTo_))
                return bad("pad states from frame " + frameText(first) + " when " +
                           frameText(std::max(from.inputNext, completeUpTo_)) + " was next");
            from.acked = std::max(from.acked, static_cast<int64_t>(m.ack));
            if (last >= from.inputNext) judgeLateness(machine, last);
            const size_t k = m.padSlots.size();
            for (int64_t f = first; f <= last; ++f) {
                if (f < from.inputNext || f < completeUpTo_) continue;  // had already
                if (f >= next_ + kWindow) break;                        // sent again later
                FrameSlots& slots = slotsOf(f);
                for (size_t i = 0; i < k; ++i) {
                    slots.pads[m.padSlots[i]] = m.pads[static_cast<size_t>(f - first) * k + i];
                    slots.have |= static_cast<uint8_t>(1u << m.padSlots[i]);
                }
                from.inputNext = f + 1;
            }
            from.ackDue = true;
            completeFrames();
            return;
        }
        case NetType::Hash:
            if (phase_ != Phase::Running) return bad("a hash outside a game");
            if (m.frame % kHashInterval != 0 || m.frame + kHashMemory < next_ || m.frame >= next_ + kWindow)
                return bad("a hash for frame " + frameText(m.frame));
            compareHash(m.frame, m.hash, machine);
            return;
        case NetType::Desync:
            if (phase_ != Phase::Running) return bad("a desync outside a game");
            if (m.frame % kHashInterval != 0 || m.frame + kHashMemory < next_ || m.frame >= next_ + kWindow)
                return bad("a desync at frame " + frameText(m.frame));
            desync(m.frame, machine);
            return;
        case NetType::Finished:
            from.finished = true;
            return;
        default:
            return bad("a message a guest does not send now");
    }
}

void LockstepSession::judgeLateness(int machine, int64_t frame) {
    // An honest machine samples `frame` once it has played the frame the input delay before it, which
    // the host completed and sent: its pads come a round trip after that (the host's own measure), however
    // far away it is. Later than that, and it is slow by itself.
    const int64_t played = frame - inputDelay_ - 1;
    Machine& m = machines_[machine];
    if (played < 0 || played >= completeUpTo_ || played < completeUpTo_ - kHistory + 1) return;
    const auto sent = completedAt_[static_cast<size_t>(played % kHistory)];
    const auto roundTrip = std::chrono::milliseconds(m.peer >= 0 ? net_->roundTrip(m.peer) : 0);
    m.late = Clock::now() - sent > roundTrip + roundTrip / 4 + kLateBy;
}

void LockstepSession::checkPace(Clock::time_point now) {
    const auto since = pace_.tick(now);
    if (localFinished_) return;
    // While the next frame waits, the machines it waits for take the blame for the time, if they are
    // slow by themselves: their pads come later than their round trips explain. A machine held up by
    // its link alone sends each frame's pads a round trip after the frame it played went out.
    auto slowByItself = [&](int machine) { return machine > 0 && machines_[machine].late; };
    if (completeUpTo_ <= next_) {
        const FrameSlots* f = findFrame(completeUpTo_);
        for (size_t s = 0; s < slots_.size(); ++s)
            if ((!f || !(f->have & (1u << s))) && slowByItself(slots_[s].machine))
                pace_.blame(slots_[s].machine, since);
        for (size_t i = 1; i < machines_.size(); ++i)
            if (sendLimit(static_cast<int>(i)) <= completeUpTo_ && slowByItself(static_cast<int>(i)))
                pace_.blame(static_cast<int>(i), since);
    }
    const int worst = pace_.judge(now, next_, [&](int machine) { return machines_[machine].inGame; });
    if (worst > 0) {
        Machine& m = machines_[worst];
        if (m.peer >= 0) net_->disconnectNow(m.peer, kDroppedSlow);
        m.peer = -1;
        machineGone(worst,
                    "kept the game below " + std::to_string(kSlowRate) + " frames a second for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kSlowFor).count()) +
                        " s, and is dropped");
    }
}

void LockstepSession::reportLoss(int peer, const std::string& name, bool* told) {
    // ENet's measure swings with a few losses: told above 5%, and again only once it has fallen below 2%.
    const double loss = net_->packetLoss(peer);
    if (!*told && loss > 0.05) {
        *told = true;
        notices_.push_back(name + " loses " + std::to_string(static_cast<int>(loss * 100 + 0.5)) +
                           "% of its packets: pads may come late and the game may wait");
    } else if (*told && loss < 0.02) {
        *told = false;
    }
}

void LockstepSession::reportRefusals(Clock::time_point now) {
    refusalsReported_ = now;
    const uint64_t halfOpen = net_->halfOpenCut() - reportedHalfOpen_;
    const uint64_t silent = silentCut_ - reportedSilent_;
    const uint64_t stray = net_->strayDatagrams() - reportedStray_;
    reportedHalfOpen_ = net_->halfOpenCut();
    reportedSilent_ = silentCut_;
    reportedStray_ = net_->strayDatagrams();
    // A few datagrams from no machine are the connects of those joining.
    if (halfOpen == 0 && silent == 0 && stray < 20) return;
    std::string line =
        "refusing stray traffic in the last " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kRefusalReport).count()) + " s:";
    line += " " + std::to_string(stray) + " datagrams from no machine of the game";
    if (halfOpen) line += ", " + std::to_string(halfOpen) + " half-open connections cut";
    if (silent) line += ", " + std::to_string(silent) + " silent connections cut";
    notices_.push_back(line);
}

uint32_t LockstepSession::worstRoundTrip() const {
    // A guest's pad state goes to the host (half its round trip) and on to every guest (half theirs),
    // itself included: the worst path is the slowest guest's whole round trip.
    uint32_t worst = 0;
    for (size_t a = 1; a < machines_.size(); ++a)
        for (size_t b = 1; b < machines_.size(); ++b) {
            const Machine &from = machines_[a], &to = machines_[b];
            if (from.peer < 0 || to.peer < 0 || !from.inGame || !to.inGame) continue;
            worst = std::max(worst, (net_->roundTrip(from.peer) + net_->roundTrip(to.peer)) / 2);
        }
    return worst;
}

bool LockstepSession::readyToStart() const {
    if (!config_.host || phase_ != Phase::Lobby || machines_.size() < 2) return false;
    if (!autoDelay()) return true;
    const auto now = Clock::now();
    for (size_t i = 1; i < machines_.size(); ++i)
        if (now - machines_[i].joinedAt < kMeasureTime) return false;
    return true;
}

void LockstepSession::checkDelay(Clock::time_point now) {
    if (delayFrom_ >= 0 || !delayControl_.due(now)) return;
    const uint32_t worst = worstRoundTrip();
    const int wanted = delayControl_.decide(inputDelay_, worst);
    if (wanted < 0) return;
    // Far enough ahead that every guest hears of it before it samples that frame.
    delayFrom_ = next_ + inputDelay_ + kDelayLead;
    nextDelay_ = wanted;
    NetMessage m;
    m.type = NetType::Delay;
    m.frame = static_cast<uint32_t>(delayFrom_);
    m.inputDelay = static_cast<uint8_t>(wanted);
    sendToGuests(m);
    notices_.push_back("input delay " + std::to_string(wanted) + " frames from frame " +
                       frameText(delayFrom_) + " (auto: round trips up to " + std::to_string(worst) + " ms)");
}

bool LockstepSession::start() {
    if (!readyToStart()) return false;
    machines_[0].padMask = localPads_;
    slots_.clear();
    for (size_t i = 0; i < machines_.size(); ++i)
        for (int pad = 0; pad < 4; ++pad)
            if ((machines_[i].padMask & (1u << pad)) && slots_.size() < static_cast<size_t>(kNetSlots))
                slots_.push_back(NetSlot{static_cast<uint8_t>(i), static_cast<uint8_t>(pad)});
    names_.clear();
    for (const Machine& m : machines_)
        names_.push_back(m.name);
    if (autoDelay()) inputDelay_ = delayFor(worstRoundTrip());
    // Machines still connecting stay pending: their hellos are refused as too late.
    for (size_t i = 1; i < machines_.size(); ++i) {
        machines_[i].secret.assign(kNetTokenBytes, 0);
        SessionKeys::random(machines_[i].secret.data(), kNetTokenBytes);
        NetMessage m;
        m.type = NetType::Start;
        m.token = machines_[i].secret;
        m.inputDelay = static_cast<uint8_t>(inputDelay_);
        m.you = static_cast<uint8_t>(i);
        m.machines = names_;
        m.slots = slots_;
        m.matchPoints = config_.matchPoints;
        send(machines_[i].peer, m);
    }
    localMachine_ = 0;
    matchPoints_ = config_.matchPoints;
    phase_ = Phase::Running;
    const auto now = Clock::now();
    delayControl_.start(now);
    pace_.start(now);
    notices_.push_back("input delay " + std::to_string(inputDelay_) + " frames" +
                       (autoDelay() ? " (auto: round trips up to " + std::to_string(worstRoundTrip()) + " ms)"
                                    : std::string()));
    net_->flush();
    return true;
}

bool LockstepSession::hasSlot(int machine) const {
    for (const NetSlot& slot : slots_)
        if (slot.machine == machine) return true;
    return false;
}

int64_t LockstepSession::sendLimit(int machine) const {
    // Its pads go with every frame, so it never falls behind the frames it is sent.
    const Machine& m = machines_[machine];
    if (hasSlot(machine) || !m.inGame || m.finished) return std::numeric_limits<int64_t>::max();
    return m.submittedUpTo - inputDelay_ + kWindow;
}

int64_t LockstepSession::completeLimit() const {
    // A guest sends pads for up to the input delay beyond the frames it has; they must fall in this
    // machine's window too.
    int64_t limit = next_ + kWindow - inputDelay_ - 1;
    for (size_t i = 1; i < machines_.size(); ++i) {
        limit = std::min(limit, sendLimit(static_cast<int>(i)));
        // Frames it has not acknowledged are kept to be sent again.
        const Machine& m = machines_[i];
        if (m.inGame && !m.finished) limit = std::min(limit, m.acked + kHistory - 1);
    }
    return limit;
}

void LockstepSession::completeFrames() {
    if (!config_.host || phase_ != Phase::Running) return;
    const uint8_t all = fullMask(slots_.size());
    const int64_t limit = completeLimit();
    const int64_t before = completeUpTo_;
    while (completeUpTo_ < limit) {
        FrameSlots& f = slotsOf(completeUpTo_);
        for (size_t s = 0; s < slots_.size(); ++s) {
            if (releasedFrom_[s] >= 0 && completeUpTo_ >= releasedFrom_[s]) {
                f.pads[s] = NetPad{};
                f.have |= static_cast<uint8_t>(1u << s);
            }
        }
        if (f.have != all) break;
        History& h = history_[static_cast<size_t>(completeUpTo_ % kHistory)];
        h.frame = completeUpTo_;
        completedAt_[static_cast<size_t>(completeUpTo_ % kHistory)] = Clock::now();
        std::copy(f.pads, f.pads + kNetSlots, h.pads);
        completed_.record(completeUpTo_, f.pads, static_cast<int>(slots_.size()));
        ++completeUpTo_;
        // With no slot at all every frame is complete at once: send only what the game is near.
        if (slots_.empty() && completeUpTo_ > next_ + inputDelay_) break;
    }
    // New frames go at once, but to one machine no oftener than a message a frame: the frames that
    // complete meanwhile go with the next (pump() sends it when due), so each message is fuller.
    const auto now = Clock::now();
    for (size_t i = 1; i < machines_.size(); ++i) {
        Machine& m = machines_[i];
        if (!m.inGame || m.peer < 0 || !(completeUpTo_ > before || m.ackDue)) continue;
        if (now - m.lastBatch >= batchTime(m.peer))
            sendFrames(static_cast<int>(i));
        else
            m.framesDue = true;
    }
}

void LockstepSession::sendFrames(int machine) {
    Machine& to = machines_[machine];
    to.ackDue = false;
    to.framesDue = false;
    to.lastBatch = Clock::now();
    if (completeUpTo_ == 0) return;
    // From the first frame it lacks; when it has them all, the last one again, to carry the
    // acknowledgement.
    const int64_t first = std::min(std::max(to.acked, completeUpTo_ - kHistory + 1), completeUpTo_ - 1);
    int64_t count = std::min<int64_t>(completeUpTo_ - first, kNetMaxBatch);
    NetMessage m;
    m.type = NetType::Frame;
    m.frame = static_cast<uint32_t>(first);
    m.ack = static_cast<uint32_t>(hasSlot(machine) ? std::max(to.inputNext, completeUpTo_)
                                                   : std::max<int64_t>(to.submittedUpTo + 1, 0));
    m.slotCount = static_cast<uint8_t>(slots_.size());
    for (;;) {
        m.frames = static_cast<uint8_t>(count);
        m.pads.clear();
        for (int64_t f = first; f < first + count; ++f) {
            const History& h = history_[static_cast<size_t>(f % kHistory)];
            m.pads.insert(m.pads.end(), h.pads, h.pads + slots_.size());
        }
        const std::vector<uint8_t> bytes = encodeNetMessage(m);
        if (bytes.size() <= kDatagramBytes || count == 1) {
            if (net_->sendUnreliable(to.peer, bytes.data(), bytes.size())) stats_.countSent(m, bytes.size());
            return;
        }
        count /= 2;
    }
}

Clock::duration LockstepSession::batchTime(int peer) const {
    return std::clamp<Clock::duration>(std::chrono::milliseconds(net_->roundTrip(peer) / 4), kResend,
                                       kBatchMost);
}

void LockstepSession::sendInputs() {
    ackDue_ = false;
    lastBatch_ = Clock::now();
    if (ownUpTo_ < 0) return;
    NetMessage m;
    m.type = NetType::Input;
    m.ack = static_cast<uint32_t>(completeUpTo_);
    for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].machine == localMachine_) m.padSlots.push_back(static_cast<uint8_t>(s));
    if (m.padSlots.empty()) {
        m.frame = static_cast<uint32_t>(ownUpTo_);
    } else {
        // From the first frame the host lacks; when it has them all, the last one again.
        const int64_t first = std::min(std::max(hostNeeds_, ownUpTo_ - kHistory + 1), ownUpTo_);
        int64_t count = std::min<int64_t>(ownUpTo_ + 1 - first, kNetMaxBatch);
        for (;;) {
            m.frame = static_cast<uint32_t>(first);
            m.frames = static_cast<uint8_t>(count);
            m.pads.clear();
            for (int64_t f = first; f < first + count; ++f) {
                const History& h = history_[static_cast<size_t>(f % kHistory)];
                for (uint8_t slot : m.padSlots)
                    m.pads.push_back(h.pads[slot]);
            }
            if (count == 1 || encodeNetMessage(m).size() <= kDatagramBytes) break;
            count /= 2;
        }
    }
    const std::vector<uint8_t> bytes = encodeNetMessage(m);
    if (net_->sendUnreliable(0, bytes.data(), bytes.size())) stats_.countSent(m, bytes.size());
}

void LockstepSession::machineGone(int machine, const std::string& why) {
    Machine& m = machines_[machine];
    const std::string name = m.name;
    if (phase_ == Phase::Lobby) {
        machines_.erase(machines_.begin() + machine);
        notices_.push_back(name + " left the lobby");
        sendLobby();
        return;
    }
    if (!m.inGame) return;
    m.inGame = false;
    if (phase_ != Phase::Running) return;
    const int64_t from = completeUpTo_;
    for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].machine == machine) releasedFrom_[s] = from;
    completeFrames();
    if (m.finished) return;  // a machine that has run all its frames goes without a word
    notices_.push_back(name + " " + why + " at frame " + frameText(from) +
                       (hasSlot(machine) ? "; its ships go on with released pads" : ""));
    NetMessage left;
    left.type = NetType::Left;
    left.frame = static_cast<uint32_t>(from);
    left.machine = static_cast<uint8_t>(machine);
    sendToGuests(left);
    bool anyGuest = false;
    for (size_t i = 1; i < machines_.size(); ++i)
        anyGuest = anyGuest || machines_[i].inGame;
    if (!anyGuest) notices_.push_back("every guest has left: the game goes on at this machine alone");
}

// Guest -----------------------------------------------------------------------------------------

void LockstepSession::guestReceived(const NetMessage& m) {
    if (phase_ == Phase::Ended) return;
    const auto heardBefore = hostLastHeard_;
    hostLastHeard_ = Clock::now();
    auto bad = [&](const std::string& why) {
        ++stats_.malformed;
        stats_.lastMalformed = why + " from the host";
        hostLastHeard_ = heardBefore;
    };
    switch (m.type) {
        case NetType::Ping:
            return;
        case NetType::Refuse:
            end("cannot join " + config_.address + ":" + std::to_string(config_.port) + ": " + m.reason +
                (m.version == config_.version ? std::string()
                                              : " (this machine: version " + config_.version +
                                                    ", the host: version " + m.version + ")"));
            return;
        case NetType::Lobby:
            if (phase_ != Phase::Lobby || m.machines.empty()) return bad("a lobby outside the lobby");
            names_ = m.machines;
            padCounts_ = m.padCounts;
            roundTrips_ = m.roundTrips;
            return;
        case NetType::Start:
            if (phase_ != Phase::Lobby) return bad("a second start");
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            names_ = m.machines;
            slots_ = m.slots;
            localMachine_ = m.you;
            inputDelay_ = m.inputDelay;
            matchPoints_ = m.matchPoints;
            phase_ = Phase::Running;
            ticket_->write(m.token);
            notices_.push_back("input delay " + std::to_string(inputDelay_) + " frames, as the host chose");
            return;
        case NetType::Record:
            if (phase_ != Phase::Lobby || !names_.empty()) return bad("a game's record after joining");
            {
                std::string why;
                if (!catchUp_.add(m.changes, &why)) return bad(why);
            }
            return;
        case NetType::Rejoin:
            if (phase_ != Phase::Lobby || !names_.empty()) return bad("a game to join again after joining");
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            {
                std::string why;
                if (!catchUp_.matches(m.changeCount, m.slots.size(), m.frame, &why)) return bad(why);
            }
            names_ = m.machines;
            slots_ = m.slots;
            localMachine_ = m.you;
            inputDelay_ = m.inputDelay;
            matchPoints_ = m.matchPoints;
            catchUp_.begin(m.frame);
            ticket_->write(m.token);
            completeUpTo_ = m.frame;
            hostNeeds_ = m.frame;
            ownUpTo_ = m.frame - 1;
            phase_ = Phase::Running;
            notices_.push_back("joining the game again at frame " + frameText(m.frame) + ", input delay " +
                               std::to_string(inputDelay_) + " frames: replaying the game so far");
            return;
        case NetType::Delay:
            if (phase_ != Phase::Running) return bad("an input delay outside a game");
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            delayFrom_ = m.frame;
            nextDelay_ = m.inputDelay;
            notices_.push_back("input delay " + std::to_string(nextDelay_) + " frames from frame " +
                               frameText(delayFrom_));
            if (delayFrom_ <= next_) {
                inputDelay_ = nextDelay_;
                delayFrom_ = -1;
            }
            return;
        case NetType::Frame: {
            if (phase_ != Phase::Running) return bad("a frame outside a game");
            if (m.slotCount != slots_.size())
                return bad("a frame of " + std::to_string(m.slotCount) + " slots");
            if (m.frame > completeUpTo_)
                return bad("frame " + frameText(m.frame) + " when " + frameText(completeUpTo_) + " was next");
            if (m.ack > ownUpTo_ + 1)
                return bad("an acknowledgement of frame " + frameText(m.ack) + ", not sent yet");
            hostNeeds_ = std::max(hostNeeds_, static_cast<int64_t>(m.ack));
            const size_t k = slots_.size();
            for (int64_t f = m.frame; f < static_cast<int64_t>(m.frame) + m.frames; ++f) {
                if (f < completeUpTo_) continue;  // had already
                if (!inWindow(f)) break;          // comes again once there is room
                FrameSlots& slots = slotsOf(f);
                const size_t at = static_cast<size_t>(f - m.frame) * k;
                std::copy(m.pads.begin() + static_cast<std::ptrdiff_t>(at),
                          m.pads.begin() + static_cast<std::ptrdiff_t>(at + k), slots.pads);
                slots.have = fullMask(k);
                ++completeUpTo_;
                ackDue_ = true;
            }
            return;
        }
        case NetType::Hash:
            if (phase_ != Phase::Running) return bad("a hash outside a game");
            if (m.frame % kHashInterval != 0 || m.frame + kHashMemory < next_ || m.frame >= next_ + kWindow)
                return bad("a hash for frame " + frameText(m.frame));
            compareHash(m.frame, m.hash, 0);
            return;
        case NetType::Desync:
            if (phase_ != Phase::Running) return bad("a desync outside a game");
            if (m.machine != localMachine_) return bad("a desync of machine " + std::to_string(m.machine));
            if (m.frame % kHashInterval != 0 || m.frame + kHashMemory < next_ || m.frame >= next_ + kWindow)
                return bad("a desync at frame " + frameText(m.frame));
            desync(m.frame, m.machine);
            return;
        case NetType::Left:
            if (phase_ != Phase::Running || m.machine == 0 || m.machine >= names_.size() ||
                m.machine == localMachine_)
                return bad("a leaving of machine " + std::to_string(m.machine));
            notices_.push_back(names_[m.machine] + " left at frame " + frameText(m.frame) +
                               (hasSlot(m.machine) ? "; its ships go on with released pads" : ""));
            return;
        case NetType::Finished:
            hostFinished_ = true;
            return;
        default:
            return bad("a message only guests send");
    }
}

// Frames ----------------------------------------------------------------------------------------

LockstepSession::FrameSlots& LockstepSession::slotsOf(int64_t frame) {
    FrameSlots& f = frames_[static_cast<size_t>(frame % kWindow)];
    if (f.frame != frame) {
        f = FrameSlots{};
        f.frame = frame;
    }
    return f;
}

const LockstepSession::FrameSlots* LockstepSession::findFrame(int64_t frame) const {
    if (frame < 0) return nullptr;
    const FrameSlots& f = frames_[static_cast<size_t>(frame % kWindow)];
    return f.frame == frame ? &f : nullptr;
}

void LockstepSession::submit(int64_t frame, const NetPad local[4]) {
    if (phase_ != Phase::Running || frame < next_ || frame >= next_ + kWindow) return;
    NetMessage m;
    m.type = NetType::Input;
    m.frame = static_cast<uint32_t>(frame);
    for (size_t s = 0; s < slots_.size(); ++s) {
        if (slots_[s].machine != localMachine_) continue;
        m.padSlots.push_back(static_cast<uint8_t>(s));
        m.pads.push_back(local[slots_[s].localPad]);
    }
    if (config_.host) {
        FrameSlots& f = slotsOf(frame);
        for (size_t i = 0; i < m.pads.size(); ++i) {
            f.pads[m.padSlots[i]] = m.pads[i];
            f.have |= static_cast<uint8_t>(1u << m.padSlots[i]);
        }
        completeFrames();
    } else {
        // Kept until the host has them: every message carries all the frames it lacks.
        if (frame <= ownUpTo_) return;
        History& h = history_[static_cast<size_t>(frame % kHistory)];
        h.frame = frame;
        for (size_t i = 0; i < m.pads.size(); ++i)
            h.pads[m.padSlots[i]] = m.pads[i];
        ownUpTo_ = frame;
        // At once: the host's frames wait for them (only the host gathers its messages).
        sendInputs();
    }
}

bool LockstepSession::known(int64_t frame) const {
    if (phase_ == Phase::Running && frame < catchUp_.end()) return frame == next_;
    if (phase_ != Phase::Running || frame < next_ || frame >= completeUpTo_) return false;
    return findFrame(frame) != nullptr;
}

const NetPad& LockstepSession::state(int64_t frame, int slot) const {
    static const NetPad released;
    if (frame < catchUp_.end() && frame == next_ && slot >= 0 && slot < kNetSlots) return catchUp_.pad(slot);
    const FrameSlots* f = findFrame(frame);
    if (!f || slot < 0 || slot >= kNetSlots) return released;
    return f->pads[slot];
}

void LockstepSession::played(int64_t frame) {
    next_ = std::max(next_, frame + 1);
    if (next_ < catchUp_.end()) catchUp_.apply(next_);
    if (delayFrom_ >= 0 && next_ >= delayFrom_) {
        inputDelay_ = nextDelay_;
        delayFrom_ = -1;
    }
    ownHashes_.erase(ownHashes_.begin(), ownHashes_.lower_bound(next_ - kHashMemory));
    theirHashes_.erase(theirHashes_.begin(), theirHashes_.lower_bound({next_ - kHashMemory, 0}));
    completeFrames();
}

std::string LockstepSession::theHost() const {
    // The default name adds nothing: "the host", not "the host host".
    if (names_.empty() || names_[0] == "host") return "the host";
    return "the host " + names_[0];
}

std::string LockstepSession::waitingFor(int64_t frame) const {
    if (known(frame)) return {};
    if (!config_.host) return names_.empty() ? "the host" : names_[0];
    const FrameSlots* f = findFrame(frame);
    std::vector<std::string> missing;
    auto add = [&](const std::string& name) {
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
    };
    for (size_t s = 0; s < slots_.size(); ++s)
        if (!f || !(f->have & (1u << s))) add(names_[slots_[s].machine]);
    for (size_t i = 1; i < machines_.size(); ++i)
        if (sendLimit(static_cast<int>(i)) <= frame) add(machines_[i].name);
    std::string text;
    for (const std::string& name : missing)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Hashes ----------------------------------------------------------------------------------------

void LockstepSession::reportHash(int64_t frame, uint64_t hash) {
    // The frames replayed on joining again are long gone at the others: nothing to compare them with.
    if (phase_ != Phase::Running || frame % kHashInterval != 0 || frame < catchUp_.end()) return;
    ownHashes_[frame] = hash;
    NetMessage m;
    m.type = NetType::Hash;
    m.frame = static_cast<uint32_t>(frame);
    m.hash = hash;
    if (config_.host)
        sendToGuests(m);
    else
        send(0, m);
    for (auto it = theirHashes_.lower_bound({frame, 0});
         it != theirHashes_.end() && it->first.first == frame;) {
        const int machine = it->first.second;
        const uint64_t theirs = it->second;
        it = theirHashes_.erase(it);
        compareHash(frame, theirs, machine);
        if (phase_ == Phase::Ended) return;
    }
}

void LockstepSession::compareHash(int64_t frame, uint64_t theirs, int machine) {
    auto own = ownHashes_.find(frame);
    if (own == ownHashes_.end()) {
        if (theirHashes_.size() >= kMaxPendingHashes) {
            ++stats_.malformed;
            stats_.lastMalformed = "too many hashes ahead of this machine";
            return;
        }
        theirHashes_[{frame, machine}] = theirs;
        return;
    }
    if (own->second != theirs) desync(frame, machine);
}

void LockstepSession::desync(int64_t frame, int machine) {
    if (phase_ == Phase::Ended) return;
    if (config_.host) {
        // The host decides: the guest whose game differs from the host's has gone apart. It alone
        // leaves (told so, to write its records); its ships go on with released pads.
        if (machine <= 0 || static_cast<size_t>(machine) >= machines_.size()) return;
        Machine& m = machines_[machine];
        if (!m.inGame) return;
        NetMessage told;
        told.type = NetType::Desync;
        told.frame = static_cast<uint32_t>(frame);
        told.machine = static_cast<uint8_t>(machine);
        if (m.peer >= 0) {
            send(m.peer, told);
            net_->disconnect(m.peer);
        }
        m.peer = -1;
        machineGone(machine,
                    "went apart from the host's game at frame " + frameText(frame) + " and leaves it");
        return;
    }
    // A guest: this machine is the one gone apart.
    desyncFrame_ = frame;
    NetMessage m;
    m.type = NetType::Desync;
    m.frame = static_cast<uint32_t>(frame);
    m.machine = static_cast<uint8_t>(localMachine_);
    send(0, m);
    end("this machine's game went apart from the host's at frame " + frameText(frame) +
        ": it leaves the game, and the others play on");
}

// Ending ----------------------------------------------------------------------------------------

void LockstepSession::end(const std::string& line) {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Ended;
    endLine_ = line;
    if (config_.host) {
        for (const Machine& m : machines_)
            if (m.peer >= 0) net_->disconnect(m.peer);
        for (int peer : pendingPeers_.peers())
            net_->disconnect(peer);
    } else if (net_) {
        net_->disconnect(0);
    }
    net_->flush();
}

void LockstepSession::leave(const std::string& line) {
    // Leaving on purpose: the secret for coming back goes too.
    if (ticket_) ticket_->remove();
    end(line);
}

void LockstepSession::finish(int64_t frame) {
    if (phase_ != Phase::Running) return;
    localFinished_ = true;
    NetMessage m;
    m.type = NetType::Finished;
    m.frame = static_cast<uint32_t>(frame);
    if (config_.host) {
        hostFinished_ = true;
        sendToGuests(m);
    } else {
        send(0, m);
    }
    net_->flush();
}

bool LockstepSession::everyoneFinished() const {
    if (!config_.host) return hostFinished_;
    for (size_t i = 1; i < machines_.size(); ++i)
        if (machines_[i].inGame && !machines_[i].finished) return false;
    return true;
}

void LockstepSession::linger(uint32_t milliseconds) {
    if (!net_) return;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    NetEvent event;
    while (Clock::now() < until) {
        if (!net_->anyPeer()) break;
        net_->poll(&event, 10);
    }
}

std::vector<std::string> LockstepSession::takeNotices() {
    std::vector<std::string> out;
    out.swap(notices_);
    return out;
}

void LockstepSession::setLocalPads(uint8_t mask) {
    if (mask == localPads_) return;
    localPads_ = mask;
    if (config_.host) {
        machines_[0].padMask = mask;
        if (phase_ == Phase::Lobby) sendLobby();
    } else if (phase_ == Phase::Lobby) {
        NetMessage m;
        m.type = NetType::Pads;
        m.padMask = mask;
        send(0, m);
    }
}

uint64_t LockstepSession::bytesSent() const {
    return net_ ? net_->bytesSent() : 0;
}

uint64_t LockstepSession::datagramsSent() const {
    return net_ ? net_->datagramsSent() : 0;
}

uint64_t LockstepSession::bytesReceived() const {
    return net_ ? net_->bytesReceived() : 0;
}

uint32_t LockstepSession::roundTrip() const {
    if (!net_) return 0;
    if (!config_.host) return net_->roundTrip(0);
    uint32_t most = 0;
    for (const Machine& m : machines_)
        if (m.peer >= 0) most = std::max(most, net_->roundTrip(m.peer));
    return most;
}
