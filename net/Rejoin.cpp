#include "net/Rejoin.h"

#include "net/Admission.h"
#include "net/DelayControl.h"
#include "net/FrameExchange.h"
#include "net/PaceWatch.h"

void Rejoin::takeBack(int peer, int machine, uint8_t matchPoints) {
    // It is sent every frame complete so far and replays them while the others play on, its slots
    // released; once it has caught up (caughtUp()), its slots play again from a frame ahead.
    SessionMachine& m = s_.machines[machine];
    const int64_t from = exchange_.completeUpTo();
    const auto now = Clock::now();
    m.peer = peer;
    returning_[machine] = now;
    replayedTo_[machine] = from;
    m.finished = false;
    m.lastHeard = m.joinedAt = m.lastBatch = now;
    m.late = false;
    m.ackDue = m.framesDue = false;
    pace_.forget(machine);
    delay_.forget(machine);
    // It plays on at the delay it had (a change it was told of included).
    if (m.delayFrom >= 0) {
        m.delay = m.nextDelay;
        m.delayFrom = -1;
    }
    s_.net->setPeerTimeout(peer, s_.config.silenceMs + SessionState::kEnetGraceMs);
    admission_.sendRejoin(peer, machine, from, exchange_.record(), m.delay, matchPoints);
    s_.net->flush();
}

bool Rejoin::received(int machine, const NetMessage& m, std::string* why) {
    if (m.type == NetType::Ping) return true;
    if (m.type != NetType::CaughtUp) {
        *why = "a message while catching up with the game";
        return false;
    }
    if (m.frame != replayedTo(machine)) {
        *why = "caught up to frame " + std::to_string(m.frame) + " when it was sent " +
               std::to_string(replayedTo(machine));
        return false;
    }
    caughtUp(machine, m.frame);
    return true;
}

std::string Rejoin::overdue(int machine, Clock::time_point now) const {
    const auto it = returning_.find(machine);
    if (it == returning_.end() || now - it->second <= kCatchUpLimit) return {};
    return "could not catch up with the game in " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kCatchUpLimit).count()) + " s";
}

void Rejoin::caughtUp(int machine, int64_t frame) {
    SessionMachine& m = s_.machines[machine];
    const int64_t complete = exchange_.completeUpTo();
    // Everything played since what it was last sent, for it to replay too.
    admission_.sendMore(m.peer, frame, complete, exchange_.record());
    replayedTo_[machine] = complete;
    const auto now = Clock::now();
    if (complete - frame > kLiveGap) return;
    // Near enough: its slots play again from a frame far enough ahead that its pads for it reach this
    // machine in time; the frames before it reach it as they reach every guest.
    const int64_t at = complete + m.delay + kResumeLead;
    const auto since = returning_[machine];
    returning_.erase(machine);
    m.inGame = true;
    m.lastBatch = now;
    m.submittedUpTo = at - 1;
    m.inputNext = at;
    m.acked = complete;
    m.previousDelay = m.delay;
    m.delayChangedAt = at;
    exchange_.reopen(machine, at);
    NetMessage resume;
    resume.type = NetType::Resume;
    resume.frame = static_cast<uint32_t>(at);
    s_.send(m.peer, resume);
    s_.notices.push_back(
        m.name + " joined again from " + s_.net->peerAddress(m.peer) + " at frame " + std::to_string(at) +
        ": it caught up with the game in " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count()) +
        " ms while the others played on");
    exchange_.completeFrames();
    s_.net->flush();
}
