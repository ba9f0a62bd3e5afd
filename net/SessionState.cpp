#include "net/SessionState.h"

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
