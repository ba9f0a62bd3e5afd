#pragma once

#include <string>

/// How well a computer player plays: three levels, each a set of fixed numbers the controller reads.
///
/// Scope: the levels' names as the command line and the settings write them, and each level's
/// parameters. What a bot does with them is BotController's. Angles are in radians, times in frames.
enum class BotLevel { Easy, Normal, Hard };

struct BotParams {
    /// Frames between two looks at the field: the target, the aim point and the aim error are chosen
    /// anew only then. The ship's own turning and thrust are steered every frame.
    int reactionFrames;
    /// Largest error, either way, added to the aim at each look.
    float aimError;
    /// A cannon fires when its cow would pass within this many metres of the target's heart, within
    /// `flightTime` seconds of flight.
    float hitTolerance;
    float flightTime;
    /// It also fires whenever its cows would touch any part of any ship (in a match a touch marks the
    /// ship as hit by it, and a part a cow breaks bares the heart).
    bool tagShips;
    /// How many engines and cannons it puts into groups; parts beyond these stay out of every group.
    int maxEngines;
    int maxCannons;
    /// Metres a target's distance counts as farther for each part of its ship.
    float partCost;
    /// How strong the pull away from asteroids and walls (m/s wanted) must be before an armed ship with a
    /// target leaves the fight to steer clear; weaker, the fight's own course bends away.
    float fightDanger;
    /// The distance (m) from the target's heart it closes in to.
    float engageRange;
    /// The speed (m/s) at which it keeps closing in within that range, down to BotController's nearest.
    float pressSpeed;
    /// How near (m) a loose part must be for an armed ship with an enemy farther off to fetch it.
    float fetchWhileArmed;
    /// Frames it waits after finishing one change of its ship before the next.
    int editPause;
    /// Below this share of its largest ship so far (parts), with an enemy near, it flees.
    float fleeShare;
    /// In a match, with a target in firing range, it keeps every cannon firing as fast as it reloads,
    /// aimed or not, instead of holding a ready cow back until it would hit: a cow that misses its target
    /// still marks whatever ship it touches, and the asteroids it pushes mark the ships they meet, so
    /// losses that would score for nobody (or for another) score for this bot. In the sandbox, where
    /// nothing is marked, it fires only when a cow would hit.
    bool holdFire;
};

namespace BotLevels {

/// The parameters of `level`.
const BotParams& params(BotLevel level);
/// "easy", "normal" or "hard".
const char* name(BotLevel level);
/// Reads a level's name; false (and `*level` untouched) for anything else.
bool parse(const std::string& text, BotLevel* level);

}  // namespace BotLevels
