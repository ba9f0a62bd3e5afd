/*
 * Sends messages and looks things up in the tables of machines and slots. A broadcast goes through
 * the same send as a single message, so the figures and lastSent cover both. The delay lookups
 * take account of a change that is announced but not yet in force.
 */
#include "net/SessionState.h"

#include <algorithm>

void SessionState::send(int peer, const NetMessage& message) {
    const std::vector<uint8_t> bytes = encodeNetMessage(message);
    if (net->send(peer, bytes.data(), bytes.size())) stats.countSent(message, bytes.size());
    lastSent = std::chrono::steady_clock::now();
}

void SessionState::sendToGuests(const NetMessage& message) {
    for (const SessionMachine& m : machines)
        if (m.peer >= 0 && m.inGame) send(m.peer, message);
}

void SessionState::dropped(const std::string& why) {
    ++stats.malformed;
    stats.lastMalformed = why;
}

bool SessionState::hasSlot(int machine) const {
    for (const NetSlot& slot : slots)
        if (slot.machine == machine) return true;
    return false;
}

int SessionState::machineOfPeer(int peer) const {
    for (size_t i = 1; i < machines.size(); ++i)
        if (machines[i].peer == peer) return static_cast<int>(i);
    return -1;
}

int SessionState::delayOfPad(int machine, int64_t frame) const {
    // It sampled `frame` when it was about to play frame - delay, by the delay of that frame.
    const SessionMachine& m = machines[machine];
    // With delay 3, nextDelay 5 and delayFrom 100, frame 104 gives 3 (104 - 5 is below 100) and
    // frame 105 gives 5.
    if (m.delayFrom >= 0) return frame - m.nextDelay >= m.delayFrom ? m.nextDelay : m.delay;
    return frame - m.delay >= m.delayChangedAt ? m.delay : m.previousDelay;
}

int SessionState::mostDelay() const {
    int most = 0;
    for (const SessionMachine& m : machines) {
        if (!m.inGame) continue;
        most = std::max(most, m.delay);
        if (m.delayFrom >= 0) most = std::max(most, m.nextDelay);
    }
    return most;
}
