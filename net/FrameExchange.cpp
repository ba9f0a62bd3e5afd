#include "net/FrameExchange.h"

#include <algorithm>
#include <limits>

namespace {

/// How much later than its round trip explains a machine's pads may come (beyond a quarter of the round
/// trip for jitter) before it counts as slow by itself.
constexpr auto kLateBy = std::chrono::milliseconds(34);
/// The host's messages of frames go to one machine no oftener than this: every frame, or every two frames
/// where the input delay leaves room for the wait (a little less than the frames, so that a message goes
/// with the frame that makes the count). A guest's acknowledgements alone wait kBatchMost; its pads go at
/// once.
constexpr auto kOneFrame = std::chrono::milliseconds(15);
constexpr auto kTwoFrames = std::chrono::milliseconds(31);
constexpr auto kBatchMost = std::chrono::milliseconds(33);
/// Unreliable messages are kept to one datagram: a lost fragment would lose the whole message.
constexpr size_t kDatagramBytes = 1100;

uint8_t fullMask(size_t slots) {
    return static_cast<uint8_t>((1u << slots) - 1);
}

std::string frameText(int64_t frame) {
    return std::to_string(frame);
}

}  // namespace

FrameExchange::FrameExchange(SessionState& session) : s_(session), frames_(static_cast<size_t>(kWindow)) {}

// Host ------------------------------------------------------------------------------------------

bool FrameExchange::hostInput(int machine, const NetMessage& m, std::string* why) {
    SessionMachine& from = s_.machines[machine];
    auto bad = [&](const std::string& text) {
        *why = text;
        return false;
    };
    if (s_.phase != LockstepPhase::Running) return bad("pad states outside a game");
    if (m.ack > completeUpTo_)
        return bad("an acknowledgement of frame " + frameText(m.ack) + ", not sent yet");
    const int64_t first = m.frame;
    const int64_t last = first + m.frames - 1;
    if (m.padSlots.empty()) {
        // A machine with no slot says how far it has played; an older message overtaken by a
        // newer one says nothing new.
        if (s_.hasSlot(machine)) return bad("pad states of none of its slots");
        if (last >= next_ + kWindow)
            return bad("an empty input for frame " + frameText(last) + ", outside the window");
        from.acked = std::max(from.acked, static_cast<int64_t>(m.ack));
        if (last > from.submittedUpTo) judgeLateness(machine, last);
        from.submittedUpTo = std::max(from.submittedUpTo, last);
        completeFrames();
        return true;
    }
    for (uint8_t slot : m.padSlots)
        if (slot >= s_.slots.size() || s_.slots[slot].machine != machine)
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
    return true;
}

void FrameExchange::judgeLateness(int machine, int64_t frame) {
    // An honest machine samples `frame` once it has played the frame its input delay before it, which
    // the host completed and sent: its pads come a round trip after that (the host's own measure), however
    // far away it is. Later than that, and it is slow by itself.
    const int64_t played = frame - s_.delayOfPad(machine, frame) - 1;
    SessionMachine& m = s_.machines[machine];
    if (played < 0 || played >= completeUpTo_ || played < completeUpTo_ - kHistory + 1) return;
    const auto sent = completedAt_[static_cast<size_t>(played % kHistory)];
    const auto roundTrip = std::chrono::milliseconds(m.peer >= 0 ? s_.net->roundTrip(m.peer) : 0);
    m.late = Clock::now() - sent > roundTrip + roundTrip / 4 + kLateBy;
}

int64_t FrameExchange::sendLimit(int machine) const {
    // Its pads go with every frame, so it never falls behind the frames it is sent.
    const SessionMachine& m = s_.machines[machine];
    if (s_.hasSlot(machine) || !m.inGame || m.finished) return std::numeric_limits<int64_t>::max();
    return m.submittedUpTo - s_.delayOfPad(machine, m.submittedUpTo) + kWindow;
}

int64_t FrameExchange::completeLimit() const {
    // A guest sends pads for up to its input delay beyond the frames it has; they must fall in this
    // machine's window too.
    int64_t limit = next_ + kWindow - s_.mostDelay() - 1;
    for (size_t i = 1; i < s_.machines.size(); ++i) {
        limit = std::min(limit, sendLimit(static_cast<int>(i)));
        // Frames it has not acknowledged are kept to be sent again.
        const SessionMachine& m = s_.machines[i];
        if (m.inGame && !m.finished) limit = std::min(limit, m.acked + kHistory - 1);
    }
    return limit;
}

void FrameExchange::completeFrames() {
    if (!s_.config.host || s_.phase != LockstepPhase::Running) return;
    const uint8_t all = fullMask(s_.slots.size());
    const int64_t limit = completeLimit();
    const int64_t before = completeUpTo_;
    while (completeUpTo_ < limit) {
        FrameSlots& f = slotsOf(completeUpTo_);
        for (size_t s = 0; s < s_.slots.size(); ++s) {
            if (reopenAt_[s] >= 0 && completeUpTo_ >= reopenAt_[s]) releasedFrom_[s] = reopenAt_[s] = -1;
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
        completed_.record(completeUpTo_, f.pads, static_cast<int>(s_.slots.size()));
        ++completeUpTo_;
        // With no slot at all every frame is complete at once: send only what the game is near.
        if (s_.slots.empty() && completeUpTo_ > next_ + s_.inputDelay) break;
    }
    // New frames go at once, but to one machine no oftener than a message a frame: the frames that
    // complete meanwhile go with the next (sendDue() sends it when due), so each message is fuller.
    const auto now = Clock::now();
    for (size_t i = 1; i < s_.machines.size(); ++i) {
        SessionMachine& m = s_.machines[i];
        if (!m.inGame || m.peer < 0 || !(completeUpTo_ > before || m.ackDue)) continue;
        if (now - m.lastBatch >= batchTime(static_cast<int>(i)))
            sendFrames(static_cast<int>(i));
        else
            m.framesDue = true;
    }
}

int64_t FrameExchange::release(int machine) {
    const int64_t from = completeUpTo_;
    for (size_t s = 0; s < s_.slots.size(); ++s)
        if (s_.slots[s].machine == machine) {
            releasedFrom_[s] = from;
            reopenAt_[s] = -1;
        }
    completeFrames();
    return from;
}

void FrameExchange::reopen(int machine, int64_t at) {
    // Frames before this one came to it in the record of the game so far, not in messages of frames:
    // none is written against them.
    if (machine >= 0 && machine < kNetMaxMachines) framesFrom_[machine] = completeUpTo_;
    at = std::max(at, completeUpTo_);
    uint8_t back = 0;
    for (size_t s = 0; s < s_.slots.size(); ++s)
        if (s_.slots[s].machine == machine) {
            if (releasedFrom_[s] >= 0) reopenAt_[s] = at;
            back |= static_cast<uint8_t>(1u << s);
        }
    // A frame not complete yet may already hold their released pads.
    for (int64_t f = at; f < next_ + kWindow; ++f) {
        FrameSlots& slots = frames_[static_cast<size_t>(f % kWindow)];
        if (slots.frame == f) slots.have &= static_cast<uint8_t>(~back);
    }
}

void FrameExchange::sendFrames(int machine) {
    SessionMachine& to = s_.machines[machine];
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
    m.ack = static_cast<uint32_t>(s_.hasSlot(machine) ? std::max(to.inputNext, completeUpTo_)
                                                      : std::max<int64_t>(to.submittedUpTo + 1, 0));
    m.slotCount = static_cast<uint8_t>(s_.slots.size());
    // Written against the frame before the first, which it has (it acknowledged up to `first`), unless
    // that frame came to it in the record of a game joined again.
    const History& before = history_[static_cast<size_t>((first + kHistory - 1) % kHistory)];
    if (first > 0 && first - 1 >= framesFrom_[machine] && before.frame == first - 1)
        m.base.assign(before.pads, before.pads + s_.slots.size());
    for (;;) {
        m.frames = static_cast<uint8_t>(count);
        m.pads.clear();
        for (int64_t f = first; f < first + count; ++f) {
            const History& h = history_[static_cast<size_t>(f % kHistory)];
            m.pads.insert(m.pads.end(), h.pads, h.pads + s_.slots.size());
        }
        const std::vector<uint8_t> bytes = encodeNetMessage(m);
        if (bytes.size() <= kDatagramBytes || count == 1) {
            if (s_.net->sendUnreliable(to.peer, bytes.data(), bytes.size()))
                s_.stats.countSent(m, bytes.size());
            // A message of frames keeps the link alive as a ping would.
            s_.lastSent = to.lastBatch;
            return;
        }
        count /= 2;
    }
}

FrameExchange::Clock::duration FrameExchange::batchTime(int machine) const {
    // A frame's pads are sampled the input delay before it is played; on their way they cross the round
    // trip (ENet's measure, which holds each machine's wait for its next poll too), wait up to a frame
    // for the other machines' pads and up to a frame for their turn to be played (the two frames of
    // DelayControl). Waiting for a second frame takes up to one more: only where the delay has that frame
    // to spare beyond the path (DelayControl gives it to far machines; without it, at 100 ms each way, 3%
    // of ticks were held). The frames go to that machine, and only its own pads' delay is the budget: a
    // machine plays each frame once it has come, so a frame held back makes its pads reach the host later.
    const SessionMachine& m = s_.machines[static_cast<size_t>(machine)];
    const int delay = std::min(m.delay, m.delayFrom >= 0 ? m.nextDelay : m.delay);
    return DelayControl::sparesAFrame(delay, s_.net->roundTrip(m.peer)) ? Clock::duration(kTwoFrames)
                                                                        : Clock::duration(kOneFrame);
}

bool FrameExchange::baseFor(int machine, const NetMessage& header, std::vector<NetPad>* base) const {
    base->clear();
    if (header.frame == 0) return false;
    const int64_t frame = int64_t{header.frame} - 1;
    if (!s_.config.host) {
        if (header.type != NetType::Frame || header.slotCount > kNetSlots) return false;
        const History& h = hostFrames_[static_cast<size_t>(frame % kHistory)];
        if (h.frame != frame) return false;
        base->assign(h.pads, h.pads + header.slotCount);
        return true;
    }
    // The machine's own slots in that frame: complete and kept, or still in the window with its pads.
    if (header.type != NetType::Input || machine <= 0) return false;
    const History& h = history_[static_cast<size_t>(frame % kHistory)];
    const FrameSlots* f = findFrame(frame);
    for (uint8_t slot : header.padSlots) {
        if (slot >= kNetSlots) return false;
        if (frame < completeUpTo_ && h.frame == frame)
            base->push_back(h.pads[slot]);
        else if (f && (f->have & (1u << slot)))
            base->push_back(f->pads[slot]);
        else
            return false;
    }
    return true;
}

bool FrameExchange::slotKnown(int64_t frame, size_t slot) const {
    const FrameSlots* f = findFrame(frame);
    return f && (f->have & (1u << slot));
}

std::string FrameExchange::hostWaitingFor(int64_t frame) const {
    const FrameSlots* f = findFrame(frame);
    std::vector<std::string> missing;
    auto add = [&](const std::string& name) {
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
    };
    for (size_t s = 0; s < s_.slots.size(); ++s)
        if (!f || !(f->have & (1u << s))) add(s_.names[s_.slots[s].machine]);
    for (size_t i = 1; i < s_.machines.size(); ++i)
        if (sendLimit(static_cast<int>(i)) <= frame) add(s_.machines[i].name);
    std::string text;
    for (const std::string& name : missing)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Guest -----------------------------------------------------------------------------------------

void FrameExchange::sendInputs() {
    ackDue_ = false;
    lastBatch_ = Clock::now();
    if (ownUpTo_ < 0) return;
    NetMessage m;
    m.type = NetType::Input;
    m.ack = static_cast<uint32_t>(completeUpTo_);
    for (size_t s = 0; s < s_.slots.size(); ++s)
        if (s_.slots[s].machine == s_.localMachine) m.padSlots.push_back(static_cast<uint8_t>(s));
    if (m.padSlots.empty()) {
        m.frame = static_cast<uint32_t>(ownUpTo_);
    } else {
        // From the first frame the host lacks; when it has them all, the last one again.
        const int64_t first = std::min(std::max(hostNeeds_, ownUpTo_ - kHistory + 1), ownUpTo_);
        int64_t count = std::min<int64_t>(ownUpTo_ + 1 - first, kNetMaxBatch);
        // Written against its own pads of the frame before the first, which the host has (it acknowledged
        // up to `first`); none kept (the first frame played after joining again): against released pads.
        const History& before = history_[static_cast<size_t>((first + kHistory - 1) % kHistory)];
        if (first > 0 && before.frame == first - 1)
            for (uint8_t slot : m.padSlots)
                m.base.push_back(before.pads[slot]);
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
    if (s_.net->sendUnreliable(0, bytes.data(), bytes.size())) s_.stats.countSent(m, bytes.size());
    s_.lastSent = lastBatch_;
}

bool FrameExchange::guestFrame(const NetMessage& m, std::string* why) {
    auto bad = [&](const std::string& text) {
        *why = text;
        return false;
    };
    if (s_.phase != LockstepPhase::Running) return bad("a frame outside a game");
    if (m.slotCount != s_.slots.size()) return bad("a frame of " + std::to_string(m.slotCount) + " slots");
    if (m.frame > completeUpTo_)
        return bad("frame " + frameText(m.frame) + " when " + frameText(completeUpTo_) + " was next");
    if (m.ack > ownUpTo_ + 1)
        return bad("an acknowledgement of frame " + frameText(m.ack) + ", not sent yet");
    hostNeeds_ = std::max(hostNeeds_, static_cast<int64_t>(m.ack));
    const size_t k = s_.slots.size();
    for (int64_t f = m.frame; f < static_cast<int64_t>(m.frame) + m.frames; ++f) {
        if (f < completeUpTo_) continue;  // had already
        if (!inWindow(f)) break;          // comes again once there is room
        FrameSlots& slots = slotsOf(f);
        const size_t at = static_cast<size_t>(f - m.frame) * k;
        std::copy(m.pads.begin() + static_cast<std::ptrdiff_t>(at),
                  m.pads.begin() + static_cast<std::ptrdiff_t>(at + k), slots.pads);
        slots.have = fullMask(k);
        History& kept = hostFrames_[static_cast<size_t>(f % kHistory)];
        kept.frame = f;
        std::copy(slots.pads, slots.pads + kNetSlots, kept.pads);
        ++completeUpTo_;
        ackDue_ = true;
    }
    return true;
}

void FrameExchange::rejoinAt(int64_t end) {
    catchUp_.begin(end);
    replayTo(end);
}

void FrameExchange::replayTo(int64_t end) {
    catchUp_.extend(end);
    completeUpTo_ = end;
    hostNeeds_ = end;
    ownUpTo_ = end - 1;
}

void FrameExchange::resumeAt(int64_t at) {
    hostNeeds_ = at;
    ownUpTo_ = at - 1;
}

// Both ------------------------------------------------------------------------------------------

void FrameExchange::sendDue(Clock::time_point now) {
    // Every message carries all that is unacknowledged, and one goes with each new frame: a lost one
    // is made good by the next. An acknowledgement owed rides on those, or goes alone after two
    // frames without one; what is unacknowledged goes again only once its acknowledgement is overdue
    // (a round trip and a quarter, and 20 ms, since the last message).
    auto overdue = [&](int peer) {
        const uint32_t rtt = s_.net->roundTrip(peer);
        return std::chrono::milliseconds(rtt + rtt / 4 + 20);
    };
    if (s_.config.host) {
        for (size_t i = 1; i < s_.machines.size(); ++i) {
            SessionMachine& m = s_.machines[i];
            if (!m.inGame || m.peer < 0) continue;
            if ((m.framesDue && now - m.lastBatch >= batchTime(static_cast<int>(i))) ||
                (m.ackDue && now - m.lastBatch >= kBatchMost) ||
                (m.acked < completeUpTo_ && now - m.lastBatch >= overdue(m.peer)))
                sendFrames(static_cast<int>(i));
        }
    } else if ((ackDue_ && now - lastBatch_ >= kBatchMost) ||
               (hostNeeds_ <= ownUpTo_ && now - lastBatch_ >= overdue(0))) {
        sendInputs();
    }
}

FrameExchange::FrameSlots& FrameExchange::slotsOf(int64_t frame) {
    FrameSlots& f = frames_[static_cast<size_t>(frame % kWindow)];
    if (f.frame != frame) {
        f = FrameSlots{};
        f.frame = frame;
    }
    return f;
}

const FrameExchange::FrameSlots* FrameExchange::findFrame(int64_t frame) const {
    if (frame < 0) return nullptr;
    const FrameSlots& f = frames_[static_cast<size_t>(frame % kWindow)];
    return f.frame == frame ? &f : nullptr;
}

void FrameExchange::submit(int64_t frame, const NetPad local[4]) {
    if (s_.phase != LockstepPhase::Running || frame < next_ || frame >= next_ + kWindow) return;
    NetMessage m;
    m.type = NetType::Input;
    m.frame = static_cast<uint32_t>(frame);
    for (size_t s = 0; s < s_.slots.size(); ++s) {
        if (s_.slots[s].machine != s_.localMachine) continue;
        m.padSlots.push_back(static_cast<uint8_t>(s));
        m.pads.push_back(local[s_.slots[s].localPad]);
    }
    if (s_.config.host) {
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

bool FrameExchange::known(int64_t frame) const {
    if (s_.phase == LockstepPhase::Running && frame < catchUp_.end()) return frame == next_;
    if (s_.phase != LockstepPhase::Running || frame < next_ || frame >= completeUpTo_) return false;
    return findFrame(frame) != nullptr;
}

const NetPad& FrameExchange::state(int64_t frame, int slot) const {
    static const NetPad released;
    if (frame < catchUp_.end() && frame == next_ && slot >= 0 && slot < kNetSlots) return catchUp_.pad(slot);
    const FrameSlots* f = findFrame(frame);
    if (!f || slot < 0 || slot >= kNetSlots) return released;
    return f->pads[slot];
}

void FrameExchange::advance(int64_t frame) {
    next_ = std::max(next_, frame + 1);
    if (next_ < catchUp_.end()) catchUp_.apply(next_);
}
