/*
 * Runs one machine's end of a lockstep game over UDP, either as the host that listens or as a
 * guest that connects. pump() drives it: it drains the network events, passes each datagram
 * through received() to the host's or the guest's switch, then applies the rules that depend on
 * time and flushes what was queued. The game submits pads, asks whether a frame is known, plays it
 * and then calls played(), which moves the exchange on and sweeps old hashes. The phase in s_
 * leads from Connecting or Lobby through Running to Ended, and many handlers test it first. open()
 * has to succeed before pump() does anything.
 */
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
// These two limits serve only to word the lines below; the judging itself is done by pace_.judge()
// in checkPace().
constexpr int kSlowRate = PaceWatch::kSlowRate;
constexpr auto kSlowFor = PaceWatch::kSlowFor;
/// ENet gives a peer up this long after the game's own silence limit.
constexpr uint32_t kEnetGrace = SessionState::kEnetGraceMs;
/// How often the lossy links are looked at.
constexpr auto kLossLook = std::chrono::seconds(5);
/// How long a machine connected may take to say its hello.
constexpr auto kHelloLimit = std::chrono::milliseconds(3000);
/// The host's peer slots: room for the machines of a game while half-open connects come in, each
/// forgotten after kHandshakeMs (an honest connect ends within a round trip or a resend).
constexpr int kPeerSlots = 256;
constexpr uint32_t kHandshakeMs = 2000;

std::string frameText(int64_t frame) {
    return std::to_string(frame);
}

}  // namespace

LockstepSession::LockstepSession() = default;

LockstepSession::~LockstepSession() = default;

// On success a host is already in the Lobby, with itself as the first machine. A guest is only
// Connecting: its connection starts later, in pump(), once the key exchange is done. On failure
// net_ is left null, so a later pump() returns at once.
bool LockstepSession::open(const LockstepConfig& config, std::string* error) {
    s_.config = config;
    s_.config.name =
        printableNetText(config.name.empty() ? (config.host ? "host" : "guest") : config.name, kNetMaxName);
    // Automatic delay starts from 3 frames; a number given is held between 0 and kMaxInputDelay,
    // so kMaxInputDelay + 5 becomes kMaxInputDelay. On a guest the value is provisional, since
    // Start or Rejoin overwrites it with the host's choice.
    s_.inputDelay = config.inputDelay == LockstepConfig::kAutoDelay
                        ? 3
                        : std::clamp(config.inputDelay, 0, LockstepConfig::kMaxInputDelay);
    const auto now = Clock::now();
    // Both clocks start now. Left at the clock's epoch, the first pump() of a guest could find the
    // host silent for far longer than silenceMs and give up before trying.
    s_.lastSent = hostLastHeard_ = now;
    if (s_.config.host) {
        net_.reset(NetHost::listen(s_.config.port, kPeerSlots, error));
        if (!net_) return false;
        s_.net = net_.get();
        channel_ = std::make_unique<SecureChannel>(net_.get(), kNetProtocol, s_.config.version);
        if (!channel_->host(s_.config.password, error)) {
            net_.reset();
            // s_.net is a plain copy of the pointer that net_ owns, so both are cleared together;
            // otherwise it would point at a destroyed host.
            s_.net = nullptr;
            return false;
        }
        net_->setGuard(channel_.get());
        net_->setHandshakeLimit(kHandshakeMs);
        admission_.open(now);
        // The host is machine 0 from the start and guests follow it. The loops that begin at 1 and
        // the tests for machine > 0 rely on this order.
        SessionMachine self;
        self.name = s_.config.name;
        self.inGame = true;
        s_.machines.push_back(self);
        s_.names = {self.name};
        s_.padCounts = {0};
        s_.phase = Phase::Lobby;
        s_.notices.push_back("hosting on UDP port " + std::to_string(net_->port()));
        return true;
    }
    // The ticket holds the token for coming back to a game. It is read for the Hello, written on
    // Start and Rejoin, and removed when this machine leaves on purpose or the host closes the
    // game.
    ticket_ = std::make_unique<RejoinTicket>(s_.config.rejoinDir, s_.config.address, s_.config.port,
                                             s_.config.name);
    net_.reset(NetHost::client(s_.config.address, s_.config.port, error));
    if (!net_) return false;
    s_.net = net_.get();
    channel_ = std::make_unique<SecureChannel>(net_.get(), kNetProtocol, s_.config.version);
    net_->setGuard(channel_.get());
    if (!channel_->guest(s_.config.password, error)) {
        net_.reset();
        s_.net = nullptr;
        return false;
    }
    s_.phase = Phase::Connecting;
    if (config.inputDelay != LockstepConfig::kAutoDelay)
        s_.notices.push_back("the host chooses the input delay: --delay " +
                             std::to_string(config.inputDelay) + " is ignored here");
    return true;
}

// The event loop --------------------------------------------------------------------------------

void LockstepSession::pump(uint32_t timeoutMs) {
    // A pass handles the key exchange first, then the events, then the rules judged by time. In
    // that order a machine whose message was waiting in the queue counts as heard before its
    // silence is measured, even when pump() was called late.
    if (!net_) return;
    channel_->tick(Clock::now());
    if (!s_.config.host && s_.phase == Phase::Connecting) {
        if (channel_->state() == SecureChannel::State::Failed) {
            end("cannot join " + s_.config.address + ":" + std::to_string(s_.config.port) + ": " +
                channel_->failure());
            return;
        }
        // The connection may only begin once the keys are agreed, which takes several calls of
        // pump(). connectStarted_ keeps the later calls, still in Connecting, from beginning it
        // again.
        if (channel_->state() == SecureChannel::State::Ready && !connectStarted_) {
            connectStarted_ = true;
            if (!net_->beginConnect()) {
                end("cannot join " + s_.config.address + ":" + std::to_string(s_.config.port) +
                    ": cannot start connecting");
                return;
            }
        }
    }
    NetEvent event;
    // Only the first poll may wait. After one event the wait is 0, so the loop empties the queue
    // and returns; with a timeout of 10 ms and five events waiting, it does not wait 10 ms for
    // each.
    uint32_t wait = timeoutMs;
    while (net_->poll(&event, wait)) {
        wait = 0;
        switch (event.type) {
            case NetEvent::Type::Connected:
                if (s_.config.host) {
                    // A new connection is not a machine yet. It stays pending in admission_ until
                    // its Hello arrives in received(), or until expire() below finds it too slow.
                    admission_.connected(event.peer);
                } else if (s_.phase == Phase::Connecting) {
                    // The transport's own timeout is set beyond the game's silence limit, so the
                    // silence rule further down normally ends the game first, with a line that
                    // says why.
                    net_->setPeerTimeout(0, s_.config.silenceMs + kEnetGrace);
                    hostLastHeard_ = Clock::now();
                    NetMessage hello;
                    hello.type = NetType::Hello;
                    hello.version = s_.config.version;
                    hello.name = s_.config.name;
                    // setLocalPads() sends a change only in the Lobby, so a choice made before
                    // connecting reaches the host with the Hello.
                    hello.padMask = localPads_;
                    hello.token = ticket_->read();
                    s_.send(0, hello);
                    s_.phase = Phase::Lobby;
                }
                break;
            case NetEvent::Type::Received:
                ++s_.stats.messagesReceived;
                received(event.peer, event.data, event.size);
                break;
            case NetEvent::Type::Disconnected:
                if (s_.config.host) {
                    // The peer may be a pending connection or a machine of the game, so both are
                    // looked up. The machine's peer is cleared before machineGone(), which tells
                    // the other guests and must not find a closed connection there.
                    admission_.forget(event.peer);
                    const int machine = s_.machineOfPeer(event.peer);
                    if (machine > 0) {
                        s_.machines[machine].peer = -1;
                        machineGone(machine, "left");
                    }
                } else if (s_.phase == Phase::Connecting) {
                    end("cannot join " + s_.config.address + ":" + std::to_string(s_.config.port) +
                        ": no game is hosted there");
                } else if (s_.phase != Phase::Ended && event.reason == kDroppedSlow) {
                    end(theHost() + " dropped this machine from the game: it kept the game below " +
                        std::to_string(kSlowRate) + " frames a second for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kSlowFor).count()) +
                        " s");
                } else if (s_.phase != Phase::Ended && event.reason == kDropped) {
                    end(theHost() +
                        " dropped this machine from the game: it had fallen silent or behind for " +
                        std::to_string(s_.config.silenceMs / 1000) + " s");
                } else if (s_.phase != Phase::Ended) {
                    // The game is over here: nothing to come back to.
                    ticket_->remove();
                    // When both sides have finished, the disconnection is the ordinary end of the
                    // game, and the closing line stays empty. In the other cases the player is
                    // told that the host left.
                    end(localFinished_ && hostFinished_ ? std::string() : theHost() + " has left the game");
                }
                break;
            case NetEvent::Type::None:
                break;
        }
        if (!net_) return;
    }

    const auto now = Clock::now();
    const auto silence = std::chrono::milliseconds(s_.config.silenceMs);
    if (s_.config.host) {
        // The shorter of the two limits holds for a connection without a Hello: with silenceMs at
        // 10000 it has 3 s, with silenceMs at 2000 it has 2 s.
        admission_.expire(now, std::min<Clock::duration>(silence, kHelloLimit));
        // At most one machine is dropped by this loop in a pass; a second one that is due goes in
        // the next pump(). An empty `why` means that the machine is neither silent nor overdue in
        // catching up.
        for (size_t i = 1; i < s_.machines.size(); ++i) {
            SessionMachine& m = s_.machines[i];
            if (m.peer < 0 || !(m.inGame || rejoin_.returning(static_cast<int>(i)))) continue;
            std::string why;
            if (now - m.lastHeard > silence)
                why = "no word for " + std::to_string(s_.config.silenceMs / 1000) + " s";
            else
                why = rejoin_.overdue(static_cast<int>(i), now);
            if (why.empty()) continue;
            net_->disconnectNow(m.peer, kDropped);
            m.peer = -1;
            machineGone(static_cast<int>(i), why);
            break;  // s_.machines may have changed
        }
        // A machine that keeps talking but never sends the pads the game waits for is gone too.
        if (s_.phase == Phase::Running && exchange_.completeUpTo() <= exchange_.next()) {
            // completeUpTo() is the first frame that still lacks something, so at or below next()
            // the game cannot go on. The first pass that sees this only notes the time; machines
            // are dropped once the stall has lasted longer than silenceMs, and a pass where frames
            // are ready again clears it.
            if (!stalled_) {
                stalled_ = true;
                stalledSince_ = now;
            } else if (now - stalledSince_ > silence) {
                // Looks for the slots whose pads are missing from the frame that holds everything
                // up. A machine with two slots is dropped once: machineGone() clears inGame, and
                // the second slot is then skipped. Machines are erased only in the Lobby, so the
                // indexes in s_.slots stay right while this loop drops some.
                for (size_t s = 0; s < s_.slots.size(); ++s) {
                    const int machine = s_.slots[s].machine;
                    SessionMachine& m = s_.machines[machine];
                    if (machine == 0 || !m.inGame || exchange_.slotKnown(exchange_.completeUpTo(), s))
                        continue;
                    // One that has fallen silent as well goes by the silence rule, which says so.
                    if (now - m.lastHeard > std::chrono::seconds(1)) continue;
                    if (m.peer >= 0) net_->disconnectNow(m.peer, kDropped);
                    m.peer = -1;
                    machineGone(machine,
                                "sent no pads for " + std::to_string(s_.config.silenceMs / 1000) + " s");
                }
                // And one with no slot that has stopped playing the frames it is sent.
                for (size_t i = 1; i < s_.machines.size(); ++i) {
                    SessionMachine& m = s_.machines[i];
                    if (exchange_.sendLimit(static_cast<int>(i)) > exchange_.completeUpTo()) continue;
                    if (now - m.lastHeard > std::chrono::seconds(1)) continue;
                    if (m.peer >= 0) net_->disconnectNow(m.peer, kDropped);
                    m.peer = -1;
                    machineGone(static_cast<int>(i),
                                "played no frame for " + std::to_string(s_.config.silenceMs / 1000) + " s");
                }
                // The stall is timed afresh after the drops, so the machines that remain get a
                // whole silenceMs again before anyone else is blamed.
                stalled_ = false;
            }
        } else {
            stalled_ = false;
        }
    } else if (s_.phase != Phase::Ended && now - hostLastHeard_ > silence) {
        // One clock bounds both joining and playing: hostLastHeard_ starts in open(), restarts
        // when the connection is made and then moves with the host's accepted messages. The hint
        // about versions is added only while the key exchange is still unanswered.
        end(s_.phase == Phase::Connecting
                ? "cannot join " + s_.config.address + ":" + std::to_string(s_.config.port) + ": no answer" +
                      (channel_->state() == SecureChannel::State::Exchanging
                           ? " (a game of an older version does not answer this version's key exchange)"
                           : "")
                : theHost() + " stopped answering");
    }
    for (std::string& line : channel_->takeNotices())
        s_.notices.push_back(std::move(line));
    s_.stats.forged = channel_->forged();
    s_.stats.replayed = channel_->replayed();
    if (s_.config.host) admission_.tick(now);
    if (s_.phase == Phase::Running && now - lossLooked_ > kLossLook) {
        lossLooked_ = now;
        if (s_.config.host) {
            for (SessionMachine& m : s_.machines)
                if (m.peer >= 0 && m.inGame) reportLoss(m.peer, m.name + "'s link", &m.lossyTold);
        } else {
            reportLoss(0, "the link to " + theHost(), &hostLossyTold_);
        }
    }
    if (s_.config.host && s_.phase == Phase::Running && autoDelay())
        delayControl_.look(now, exchange_.next());
    if (s_.config.host && s_.phase == Phase::Running) checkPace(now);
    if (s_.phase == Phase::Running) exchange_.sendDue(now);
    // A machine in the lobby may have nothing to say for minutes, and the other side would take
    // that for silence. A Ping changes nothing there except the time of the last word heard.
    if (s_.phase != Phase::Ended && s_.phase != Phase::Connecting && now - s_.lastSent > kKeepAlive) {
        NetMessage ping;
        ping.type = NetType::Ping;
        if (s_.config.host)
            s_.sendToGuests(ping);
        else
            s_.send(0, ping);
        s_.lastSent = now;
    }
    net_->flush();
}

void LockstepSession::received(int peer, const uint8_t* data, size_t size) {
    NetMessage m;
    std::string why;
    // Frames and pad states are written against the frame before their first, as this machine has it.
    const int sender = s_.config.host ? s_.machineOfPeer(peer) : 0;
    // A peer that is no machine of the game has no frames to build on, so it gets no base. For a
    // guest the sender is always the host, machine 0.
    auto baseOf = [&](const NetMessage& header, std::vector<NetPad>* base) {
        return sender >= 0 && exchange_.baseFor(sender, header, base);
    };
    // A datagram that cannot be decoded ends here and never reaches the handlers, so it does not
    // count as a word from its sender and does not put off the silence limit.
    if (!decodeNetMessage(data, size, &m, &why, baseOf)) return s_.dropped(why);
    if (s_.config.host) {
        if (admission_.pending(peer)) {
            if (m.type != NetType::Hello) return s_.dropped("a message before the guest's hello");
            // A result above 0 is the index of a machine of this game that has come back, and it
            // goes on to rejoin(). With any other result there is nothing left to do here, as
            // admission_ has dealt with the Hello.
            const int back = admission_.hello(peer, m, exchange_.record());
            if (back > 0) rejoin(peer, back);
            return;
        }
        const int machine = s_.machineOfPeer(peer);
        if (machine <= 0) return;  // a peer being refused or dropped: nothing it says counts
        hostReceived(machine, peer, m);
    } else {
        guestReceived(m);
    }
}

// Host ------------------------------------------------------------------------------------------

void LockstepSession::rejoin(int peer, int machine) {
    // The machine itself, back before the host saw it go (its program ended and started again), or back
    // again while it was catching up: its old connection is dead.
    SessionMachine& m = s_.machines[machine];
    // A machine still counted as present is first taken out: its old connection is closed and
    // machineGone() releases its slots or forgets its unfinished catching up. Only then may
    // takeBack() tie it to the new peer, so one machine never has two connections. A machine
    // already gone skips this step.
    if (m.inGame || rejoin_.returning(machine)) {
        if (m.peer >= 0) net_->disconnectNow(m.peer, kDropped);
        m.peer = -1;
        machineGone(machine, "came back on a new connection");
    }
    rejoin_.takeBack(peer, machine, matchPoints_);
}

void LockstepSession::hostReceived(int machine, int, const NetMessage& m) {
    SessionMachine& from = s_.machines[machine];
    const bool returning = rejoin_.returning(machine);
    if (!from.inGame && !returning) return;
    // Only a message that passes every check counts as a word from the machine.
    const auto heardBefore = from.lastHeard;
    from.lastHeard = Clock::now();
    // Puts the earlier time back, so a guest that sends only refused messages still runs into the
    // silence limit. With a limit of 5 s, a good message at 0 s and a refused one at 4 s, it is
    // dropped soon after 5 s, not after 9 s.
    auto bad = [&](const std::string& why) {
        s_.dropped(why + " from " + from.name);
        from.lastHeard = heardBefore;
    };
    // While a machine is catching up, its messages are judged by rejoin_ alone. The switch below
    // is for machines that are in the lobby or playing.
    if (returning) {
        std::string why;
        if (!rejoin_.received(machine, m, &why)) return bad(why);
        return;
    }
    switch (m.type) {
        case NetType::Ping:
            return;
        case NetType::CaughtUp:
            // Sent as it went back into the game, before it heard so.
            if (!rejoin_.lateCaughtUp(machine, m.frame))
                return bad("caught up to frame " + frameText(m.frame));
            return;
        case NetType::Pads:
            // start() fixes the slots from the pads known by then, so a later change is refused.
            // In the lobby the new mask is passed on to everyone by sendLobby().
            if (s_.phase != Phase::Lobby) return bad("pads after the start");
            from.padMask = m.padMask;
            admission_.sendLobby();
            return;
        case NetType::Input: {
            std::string why;
            if (!exchange_.hostInput(machine, m, &why)) return bad(why);
            return;
        }
        case NetType::Hash:
            if (s_.phase != Phase::Running) return bad("a hash outside a game");
            // Checked before comparing, because a hash for a frame that this machine never hashes
            // would find no partner and would only take up room in theirHashes_.
            if (m.frame % kHashInterval != 0 || !hashInWindow(m.frame))
                return bad("a hash for frame " + frameText(m.frame));
            compareHash(m.frame, m.hash, machine);
            return;
        case NetType::Desync:
            if (s_.phase != Phase::Running) return bad("a desync outside a game");
            if (m.frame % kHashInterval != 0 || !hashInWindow(m.frame))
                return bad("a desync at frame " + frameText(m.frame));
            desync(m.frame, machine);
            return;
        case NetType::Finished:
            // From now on its leaving is no loss to the others: machineGone() gives no notice for
            // it, and everyoneFinished() no longer waits for it.
            from.finished = true;
            return;
        default:
            return bad("a message a guest does not send now");
    }
}

void LockstepSession::checkPace(Clock::time_point now) {
    const auto since = pace_.tick(now);
    // Once the host has run its own last frame, nobody is judged for pace any more.
    if (localFinished_) return;
    // While the next frame waits, the machines it waits for take the blame for the time, if they are
    // slow by themselves: their pads come later than their round trips explain. A machine held up by
    // its link alone sends each frame's pads a round trip after the frame it played went out.
    auto slowByItself = [&](int machine) { return machine > 0 && s_.machines[machine].late; };
    // A machine can hold the game up in two ways: the pads of one of its slots are missing from
    // the first incomplete frame, or its send limit does not reach past that frame because it has
    // not played what it was sent. Both are looked for, and time is charged only to machines
    // already marked late.
    const int64_t complete = exchange_.completeUpTo();
    if (complete <= exchange_.next()) {
        for (size_t s = 0; s < s_.slots.size(); ++s)
            if (!exchange_.slotKnown(complete, s) && slowByItself(s_.slots[s].machine))
                pace_.blame(s_.slots[s].machine, since);
        for (size_t i = 1; i < s_.machines.size(); ++i)
            if (exchange_.sendLimit(static_cast<int>(i)) <= complete && slowByItself(static_cast<int>(i)))
                pace_.blame(static_cast<int>(i), since);
    }
    const int worst =
        pace_.judge(now, exchange_.next(), [&](int machine) { return s_.machines[machine].inGame; });
    if (worst > 0) {
        SessionMachine& m = s_.machines[worst];
        // The reason code travels with the disconnection. The guest's pump() reads it from the
        // event and tells its player about the slow pace rather than about silence.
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
        // The share is rounded to the nearest whole percent: 0.057 gives 5.7 + 0.5 = 6.2, shown as
        // 6%. After this line a measure swinging between 4% and 6% stays quiet, and one of 1%
        // makes the next rise worth telling again.
        s_.notices.push_back(name + " loses " + std::to_string(static_cast<int>(loss * 100 + 0.5)) +
                             "% of its packets: pads may come late and the game may wait");
    } else if (*told && loss < 0.02) {
        *told = false;
    }
}

// The list has the same indexes as s_.machines. A machine that has gone therefore gives 0 and is
// not left out, which would shift those behind it. Away from the host, or outside a running game,
// the list is empty.
std::vector<int> LockstepSession::machineDelays() const {
    std::vector<int> delays;
    if (!s_.config.host || s_.phase != Phase::Running) return delays;
    for (const SessionMachine& m : s_.machines)
        delays.push_back(m.inGame ? m.delay : 0);
    return delays;
}

bool LockstepSession::readyToStart() const {
    return admission_.readyToStart(autoDelay());
}

// Slots and delays are settled before sendStart(), because the Start message carries both to the
// guests. When the lobby is not ready, the call returns false and changes nothing, so it can be
// tried again.
bool LockstepSession::start() {
    if (!readyToStart()) return false;
    admission_.fixSlots(localPads_);
    const auto now = Clock::now();
    delayControl_.start(now, autoDelay());
    admission_.sendStart(s_.config.matchPoints);
    s_.localMachine = 0;
    matchPoints_ = s_.config.matchPoints;
    s_.phase = Phase::Running;
    pace_.start(now);
    s_.notices.push_back("input delay " +
                         (autoDelay() ? delayControl_.text() + " (auto: each machine's from its own path)"
                                      : std::to_string(s_.inputDelay) + " frames"));
    // Start goes out now and does not wait for the next pump(), which would add to the time before
    // the guests can begin.
    net_->flush();
    return true;
}

// Takes a machine out in the way its state asks: erased in the lobby, forgotten by rejoin_ while
// it catches up, or released from the exchange in a running game. The callers in this file have
// already cleared its peer, and closed the connection if it was still open.
void LockstepSession::machineGone(int machine, const std::string& why) {
    SessionMachine& m = s_.machines[machine];
    // A copy of the name, because the lobby branch erases the machine and `m` no longer refers to
    // it afterwards.
    const std::string name = m.name;
    if (s_.phase == Phase::Lobby) {
        // Erasing moves the later machines down by one, which is allowed only here, before the
        // start. In a running game the entry stays with inGame false, since slots and messages
        // name machines by index.
        s_.machines.erase(s_.machines.begin() + machine);
        s_.notices.push_back(name + " left the lobby");
        admission_.sendLobby();
        return;
    }
    if (rejoin_.returning(machine)) {
        // Its slots were released all along.
        rejoin_.forget(machine);
        s_.notices.push_back(name + " " + why + " while catching up with the game");
        return;
    }
    if (!m.inGame) return;
    // Cleared before the rest, so a second report about the same machine returns at the test
    // above, and the guests hear of one leaving only.
    m.inGame = false;
    if (s_.phase != Phase::Running) return;
    // The exchange says from which frame the machine's slots count as released. That frame is used
    // both in the notice and in the Left message, so every player reads the same number.
    const int64_t from = exchange_.release(machine);
    if (m.finished) return;  // a machine that has run all its frames goes without a word
    s_.notices.push_back(name + " " + why + " at frame " + frameText(from) +
                         (s_.hasSlot(machine) ? "; its ships go on with released pads" : ""));
    NetMessage left;
    left.type = NetType::Left;
    left.frame = static_cast<uint32_t>(from);
    left.machine = static_cast<uint8_t>(machine);
    s_.sendToGuests(left);
    bool anyGuest = false;
    for (size_t i = 1; i < s_.machines.size(); ++i)
        anyGuest = anyGuest || s_.machines[i].inGame;
    if (!anyGuest) s_.notices.push_back("every guest has left: the game goes on at this machine alone");
}

// Guest -----------------------------------------------------------------------------------------

void LockstepSession::guestReceived(const NetMessage& m) {
    // Messages may still be in the queue after the game has ended here, for example behind a
    // Refuse read in the same pass. They change nothing any more.
    if (s_.phase == Phase::Ended) return;
    const auto heardBefore = hostLastHeard_;
    hostLastHeard_ = Clock::now();
    auto bad = [&](const std::string& why) {
        s_.dropped(why + " from the host");
        hostLastHeard_ = heardBefore;
    };
    switch (m.type) {
        case NetType::Ping:
            return;
        case NetType::Refuse:
            // The versions are named only when they differ; a refusal from a host of the same
            // version shows the bare reason.
            end("cannot join " + s_.config.address + ":" + std::to_string(s_.config.port) + ": " + m.reason +
                (m.version == s_.config.version ? std::string()
                                                : " (this machine: version " + s_.config.version +
                                                      ", the host: version " + m.version + ")"));
            return;
        case NetType::Lobby:
            // An empty list is refused because empty s_.names has a meaning of its own: no lobby
            // has been seen yet, which is what Record and Rejoin test for. Elsewhere the first
            // name is taken as the host's.
            if (s_.phase != Phase::Lobby || m.machines.empty()) return bad("a lobby outside the lobby");
            s_.names = m.machines;
            s_.padCounts = m.padCounts;
            s_.roundTrips = m.roundTrips;
            return;
        case NetType::Start:
            if (s_.phase != Phase::Lobby) return bad("a second start");
            // Checked before anything is stored, so a refused Start leaves the session in the
            // Lobby as it was.
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            s_.names = m.machines;
            s_.slots = m.slots;
            s_.localMachine = m.you;
            s_.inputDelay = m.inputDelay;
            matchPoints_ = m.matchPoints;
            s_.phase = Phase::Running;
            // The token is written once the game is running, so this machine can show it in the
            // Hello of a later connection and be taken back.
            ticket_->write(m.token);
            s_.notices.push_back("input delay " + std::to_string(s_.inputDelay) +
                                 " frames, as the host chose");
            return;
        case NetType::Record:
            // The record of a game comes in pieces at two times: before Rejoin, while no lobby has
            // named the machines, and after it, until Resume sets resume_. At other times a piece
            // is refused.
            if (!(s_.phase == Phase::Lobby && s_.names.empty()) &&
                !(s_.phase == Phase::Running && resume_ < 0))
                return bad("a game's record after joining");
            {
                std::string why;
                if (!exchange_.catchUp().add(m.changes, &why)) return bad(why);
            }
            return;
        case NetType::Rejoin:
            if (s_.phase != Phase::Lobby || !s_.names.empty())
                return bad("a game to join again after joining");
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            {
                std::string why;
                // The pieces received must agree with what the host counted before any of its
                // state is taken over. If they do not, the guest stays in the Lobby phase with its
                // names still empty.
                if (!exchange_.catchUp().matches(m.changeCount, m.slots.size(), m.frame, &why))
                    return bad(why);
            }
            s_.names = m.machines;
            s_.slots = m.slots;
            s_.localMachine = m.you;
            s_.inputDelay = m.inputDelay;
            matchPoints_ = m.matchPoints;
            exchange_.rejoinAt(m.frame);
            resume_ = -1;
            ticket_->write(m.token);
            s_.phase = Phase::Running;
            s_.notices.push_back("joining the game again, input delay " + std::to_string(s_.inputDelay) +
                                 " frames: replaying the game so far (" + frameText(m.frame) +
                                 " frames) while the others play on");
            // Asked here as well as in played(), since a record that is already replayed leaves no
            // frame to play that would raise the question. The phase is set first, because
            // sayIfCaughtUp() does nothing outside Running.
            sayIfCaughtUp();
            return;
        case NetType::More:
            // The others play on while this machine replays, so the end can move: it reports
            // CaughtUp for one end, gets More with a later one, replays again, and so on until
            // Resume. An end earlier than the present one is refused.
            if (s_.phase != Phase::Running || resume_ >= 0 || m.frame < exchange_.catchUp().end())
                return bad("more of the game to replay at frame " + frameText(m.frame));
            {
                std::string why;
                if (!exchange_.catchUp().matches(m.changeCount, s_.slots.size(), m.frame, &why))
                    return bad(why);
            }
            exchange_.replayTo(m.frame);
            sayIfCaughtUp();
            return;
        case NetType::Resume:
            // The frame must lie from end() up to, but not including, end() + kWindow. With end()
            // at 6000, frame 6000 is accepted, 5999 and 6000 + kWindow are not. Once resume_ is
            // set, another More or Resume is refused.
            if (s_.phase != Phase::Running || resume_ >= 0 || m.frame < exchange_.catchUp().end() ||
                m.frame >= exchange_.catchUp().end() + kWindow)
                return bad("a frame to play again from of " + frameText(m.frame));
            resume_ = m.frame;
            exchange_.resumeAt(m.frame);
            s_.notices.push_back("caught up with the game: this machine's pads play again from frame " +
                                 frameText(m.frame));
            return;
        case NetType::Delay:
            if (s_.phase != Phase::Running) return bad("an input delay outside a game");
            if (m.inputDelay > LockstepConfig::kMaxInputDelay)
                return bad("an input delay of " + std::to_string(m.inputDelay) + " frames");
            delayFrom_ = m.frame;
            nextDelay_ = m.inputDelay;
            s_.notices.push_back("input delay " + std::to_string(nextDelay_) + " frames from frame " +
                                 frameText(delayFrom_));
            // The change belongs to the frame named. With delayFrom_ at 900 and next() at 880 it
            // waits until played() reaches 900; with next() already at 900 it applies at once. A
            // delayFrom_ of -1 means that no change is waiting.
            if (delayFrom_ <= exchange_.next()) {
                s_.inputDelay = nextDelay_;
                delayFrom_ = -1;
            }
            return;
        case NetType::Frame: {
            std::string why;
            if (!exchange_.guestFrame(m, &why)) return bad(why);
            return;
        }
        case NetType::Hash:
            if (s_.phase != Phase::Running) return bad("a hash outside a game");
            if (m.frame % kHashInterval != 0 || !hashInWindow(m.frame))
                return bad("a hash for frame " + frameText(m.frame));
            compareHash(m.frame, m.hash, 0);
            return;
        case NetType::Desync:
            if (s_.phase != Phase::Running) return bad("a desync outside a game");
            // The host sends this only to the machine that went apart, so another machine's number
            // here is refused.
            if (m.machine != s_.localMachine) return bad("a desync of machine " + std::to_string(m.machine));
            if (m.frame % kHashInterval != 0 || !hashInWindow(m.frame))
                return bad("a desync at frame " + frameText(m.frame));
            desync(m.frame, m.machine);
            return;
        case NetType::Left:
            // Machine 0 is the host, whose leaving shows as a disconnection, and this machine
            // cannot be told of its own leaving. The test against the size also guards the index
            // into s_.names below. Only the notice is made here; the exchange is not touched.
            if (s_.phase != Phase::Running || m.machine == 0 || m.machine >= s_.names.size() ||
                m.machine == s_.localMachine)
                return bad("a leaving of machine " + std::to_string(m.machine));
            s_.notices.push_back(s_.names[m.machine] + " left at frame " + frameText(m.frame) +
                                 (s_.hasSlot(m.machine) ? "; its ships go on with released pads" : ""));
            return;
        case NetType::Finished:
            hostFinished_ = true;
            return;
        default:
            return bad("a message only guests send");
    }
}

// Frames ----------------------------------------------------------------------------------------

void LockstepSession::submit(int64_t frame, const NetPad local[4]) {
    exchange_.submit(frame, local);
}

bool LockstepSession::known(int64_t frame) const {
    return exchange_.known(frame);
}

const NetPad& LockstepSession::state(int64_t frame, int slot) const {
    return exchange_.state(frame, slot);
}

void LockstepSession::played(int64_t frame) {
    // Comes first, since the rest of this method measures from the new next(): whether the replay
    // is done, which delay changes are due and which hashes are too old.
    exchange_.advance(frame);
    const int64_t next = exchange_.next();
    sayIfCaughtUp();
    if (s_.config.host) {
        // The host follows each machine's change at the frame it named: from then on its pads come that
        // much ahead.
        for (SessionMachine& m : s_.machines)
            if (m.delayFrom >= 0 && next >= m.delayFrom) {
                m.previousDelay = m.delay;
                m.delay = m.nextDelay;
                m.delayChangedAt = m.delayFrom;
                m.delayFrom = -1;
            }
        // Machine 0 is the host itself, so its delay is the one that this machine's own pads use.
        if (!s_.machines.empty()) s_.inputDelay = s_.machines[0].delay;
    } else if (delayFrom_ >= 0 && next >= delayFrom_) {
        s_.inputDelay = nextDelay_;
        delayFrom_ = -1;
    }
    // Frames below next - kHashMemory go, and that frame itself stays, which matches the lower
    // edge in hashInWindow(). Were kHashInterval 60, kHashMemory would be 600, and with next() at
    // 1000 the hashes below frame 400 would be erased. In theirHashes_ the key starts at machine
    // 0, so all the machines of a kept frame stay.
    ownHashes_.erase(ownHashes_.begin(), ownHashes_.lower_bound(next - kHashMemory));
    theirHashes_.erase(theirHashes_.begin(), theirHashes_.lower_bound({next - kHashMemory, 0}));
    exchange_.completeFrames();
}

void LockstepSession::sayIfCaughtUp() {
    // Joining again: once all it was sent is replayed, the host hears so (once for each end).
    const int64_t end = exchange_.catchUp().end();
    if (s_.config.host || s_.phase != Phase::Running || resume_ >= 0 || exchange_.next() < end ||
        caughtUpTo_ == end)
        return;
    // Remembers which end was reported. After a report for 3000, a More up to 3200 keeps this
    // quiet until next() reaches 3200, when one more CaughtUp goes out.
    caughtUpTo_ = end;
    NetMessage m;
    m.type = NetType::CaughtUp;
    m.frame = static_cast<uint32_t>(end);
    s_.send(0, m);
}

bool LockstepSession::hashInWindow(int64_t frame) const {
    const int64_t next = exchange_.next();
    // Below the window this machine's own hash has been swept away and nothing could be compared.
    // The upper edge keeps hashes of far later frames from waiting in theirHashes_.
    return frame + kHashMemory >= next && frame < next + kWindow;
}

std::string LockstepSession::theHost() const {
    // The default name adds nothing: "the host", not "the host host".
    if (s_.names.empty() || s_.names[0] == "host") return "the host";
    return "the host " + s_.names[0];
}

std::string LockstepSession::waitingFor(int64_t frame) const {
    if (known(frame)) return {};
    // A guest gets its frames from the host, whichever machine is late, so the host is the only
    // one it can name.
    if (!s_.config.host) return s_.names.empty() ? "the host" : s_.names[0];
    return exchange_.hostWaitingFor(frame);
}

// Hashes ----------------------------------------------------------------------------------------

void LockstepSession::reportHash(int64_t frame, uint64_t hash) {
    // The frames replayed on joining again are long gone at the others: nothing to compare them with.
    if (s_.phase != Phase::Running || frame % kHashInterval != 0 || frame < exchange_.catchUp().end()) return;
    // Stored before the waiting hashes are gone through: compareHash() looks it up, and without it
    // would put each of them back among the waiting.
    ownHashes_[frame] = hash;
    NetMessage m;
    m.type = NetType::Hash;
    m.frame = static_cast<uint32_t>(frame);
    m.hash = hash;
    if (s_.config.host)
        s_.sendToGuests(m);
    else
        s_.send(0, m);
    for (auto it = theirHashes_.lower_bound({frame, 0});
         it != theirHashes_.end() && it->first.first == frame;) {
        const int machine = it->first.second;
        const uint64_t theirs = it->second;
        // The machine and the hash are copied first, because erasing destroys the entry; erase()
        // also gives the next position to go on from.
        it = theirHashes_.erase(it);
        compareHash(frame, theirs, machine);
        // On a guest a difference ends the session. A host stays in the game and goes on to
        // compare the hashes of the other machines.
        if (s_.phase == Phase::Ended) return;
    }
}

void LockstepSession::compareHash(int64_t frame, uint64_t theirs, int machine) {
    auto own = ownHashes_.find(frame);
    if (own == ownHashes_.end()) {
        // This frame has no hash here yet, so the other side's waits until reportHash() reaches
        // it. With 64 waiting, a further one is dropped, which only means that this frame goes
        // uncompared with that machine.
        if (theirHashes_.size() >= kMaxPendingHashes) {
            s_.dropped("too many hashes ahead of this machine");
            return;
        }
        theirHashes_[{frame, machine}] = theirs;
        return;
    }
    if (own->second != theirs) desync(frame, machine);
}

void LockstepSession::desync(int64_t frame, int machine) {
    if (s_.phase == Phase::Ended) return;
    if (s_.config.host) {
        // The host decides: the guest whose game differs from the host's has gone apart. It alone
        // leaves (told so, to write its records); its ships go on with released pads.
        if (machine <= 0 || static_cast<size_t>(machine) >= s_.machines.size()) return;
        SessionMachine& m = s_.machines[machine];
        // Two hashes from one machine can both differ before it is gone. The second finds inGame
        // false and does nothing.
        if (!m.inGame) return;
        NetMessage told;
        told.type = NetType::Desync;
        told.frame = static_cast<uint32_t>(frame);
        told.machine = static_cast<uint8_t>(machine);
        if (m.peer >= 0) {
            s_.send(m.peer, told);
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
    m.machine = static_cast<uint8_t>(s_.localMachine);
    // Queued before end(), which closes the connection to the host.
    s_.send(0, m);
    end("this machine's game went apart from the host's at frame " + frameText(frame) +
        ": it leaves the game, and the others play on");
}

// Ending ----------------------------------------------------------------------------------------

void LockstepSession::end(const std::string& line) {
    // The first ending counts: a later one neither replaces its line nor disconnects again. The
    // phase is set before the connections are closed, so a guest's pump() does not take the
    // disconnection that follows for a departure of the host.
    if (s_.phase == Phase::Ended) return;
    s_.phase = Phase::Ended;
    endLine_ = line;
    if (s_.config.host) {
        for (const SessionMachine& m : s_.machines)
            if (m.peer >= 0) net_->disconnect(m.peer);
        admission_.disconnectPending();
    } else if (net_) {
        net_->disconnect(0);
    }
    net_->flush();
}

// Unlike a bare end(), as after silence, which keeps the ticket so that this machine can still ask
// to come back.
void LockstepSession::leave(const std::string& line) {
    // Leaving on purpose: the secret for coming back goes too.
    if (ticket_) ticket_->remove();
    end(line);
}

void LockstepSession::finish(int64_t frame) {
    // Finishing only announces that this machine has run its last frame. The connection stays
    // open, as others may still be playing, and everyoneFinished() tells when they are done.
    if (s_.phase != Phase::Running) return;
    localFinished_ = true;
    NetMessage m;
    m.type = NetType::Finished;
    m.frame = static_cast<uint32_t>(frame);
    if (s_.config.host) {
        hostFinished_ = true;
        s_.sendToGuests(m);
    } else {
        s_.send(0, m);
    }
    net_->flush();
}

bool LockstepSession::everyoneFinished() const {
    // A guest hears only of the host's finish. The host checks each guest itself, and those that
    // have left do not hold it up.
    if (!s_.config.host) return hostFinished_;
    for (size_t i = 1; i < s_.machines.size(); ++i)
        if (s_.machines[i].inGame && !s_.machines[i].finished) return false;
    return true;
}

void LockstepSession::linger(uint32_t milliseconds) {
    if (!net_) return;
    // Gives disconnections time to reach the other side. The events polled are thrown away, so
    // nothing arriving now changes the session, and the wait ends early once no peer is left. Each
    // poll waits up to 10 ms, so the whole can run slightly over the time given.
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    NetEvent event;
    while (Clock::now() < until) {
        if (!net_->anyPeer()) break;
        net_->poll(&event, 10);
    }
}

std::vector<std::string> LockstepSession::takeNotices() {
    std::vector<std::string> out;
    // The swap leaves s_.notices empty, so each line is handed out once.
    out.swap(s_.notices);
    return out;
}

void LockstepSession::setLocalPads(uint8_t mask) {
    // An unchanged mask sends nothing, so this can be called every frame. A guest that is still
    // Connecting only stores the mask, and its Hello carries it; after the start no change is
    // sent.
    if (mask == localPads_) return;
    localPads_ = mask;
    if (s_.config.host) {
        s_.machines[0].padMask = mask;
        if (s_.phase == Phase::Lobby) admission_.sendLobby();
    } else if (s_.phase == Phase::Lobby) {
        NetMessage m;
        m.type = NetType::Pads;
        m.padMask = mask;
        s_.send(0, m);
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
    if (!s_.config.host) return net_->roundTrip(0);
    // The host reports its slowest connected guest: with round trips of 20, 80 and 45 it gives 80,
    // and 0 when no guest is connected.
    uint32_t most = 0;
    for (const SessionMachine& m : s_.machines)
        if (m.peer >= 0) most = std::max(most, net_->roundTrip(m.peer));
    return most;
}
