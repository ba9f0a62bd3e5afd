/*
 * Converts the game's rules to and from their text forms and holds the one process-wide mode that
 * chosen() hands out by reference.
 */
#include "game/GameMode.h"

GameMode& GameMode::chosen() {
    static GameMode mode;
    return mode;
}

bool GameMode::parseName(const std::string& text, bool* match) {
    if (text == "match") {
        *match = true;
        return true;
    }
    if (text == "sandbox") {
        *match = false;
        return true;
    }
    return false;
}

bool GameMode::parsePoints(const std::string& text, int* points) {
    // Two characters at most keep the sum below within 99: "07" gives 7, "007" is refused and
    // leaves *points untouched.
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < kMinPoints || value > kMaxPoints) return false;
    *points = value;
    return true;
}

std::string GameMode::recordLine() const {
    if (!match) return "mode=sandbox";
    return "mode=match matchPoints=" + std::to_string(matchPoints);
}
