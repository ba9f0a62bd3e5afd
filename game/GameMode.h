#pragma once

#include <string>

/// Which rules a game is played by: the sandbox (the default: nobody scores, ships spawn anywhere in the
/// lower-left square) or a match (scores, rounds to `matchPoints`, spawns apart, ships ready to fly, cows
/// that expire, damped asteroids and loose parts; see MatchRules).
///
/// The layer copies chosen() when it is built, so whoever starts a game (the game's command line and
/// settings, the simulator, a record, the network host) sets it first. The text forms are those of the
/// command line, the settings and the records: `mode=sandbox|match` and `matchPoints=1..99`.
struct GameMode {
    bool match = false;
    /// Points that win a round in a match when none are chosen: with four normal computer players a
    /// round to 3 takes 3.5 minutes (median of 10 games), one to 5 more than 8.
    static constexpr int kDefaultPoints = 3;
    /// Points that win a round in a match, 1 to 99.
    int matchPoints = kDefaultPoints;

    static constexpr int kMinPoints = 1;
    static constexpr int kMaxPoints = 99;

    /// The mode the next game layer is built with.
    static GameMode& chosen();

    /// Reads a mode name ("sandbox" or "match"); false when it is neither.
    static bool parseName(const std::string& text, bool* match);
    /// Reads a whole number 1..99 with nothing around it; false otherwise.
    static bool parsePoints(const std::string& text, int* points);
    /// The name of the mode: "match" or "sandbox".
    const char* name() const { return match ? "match" : "sandbox"; }
    /// The mode as a record line names it: "mode=match matchPoints=N", or "mode=sandbox".
    std::string recordLine() const;
    bool operator==(const GameMode& other) const {
        return match == other.match && (!match || matchPoints == other.matchPoints);
    }
    bool operator!=(const GameMode& other) const { return !(*this == other); }
};
