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
    /// The cannons fire while the aim is within this angle of the target.
    float fireCone;
    /// How many engines and cannons it puts into groups; parts beyond these stay out of every group.
    int maxEngines;
    int maxCannons;
    /// Frames it waits after finishing one change of its ship before the next.
    int editPause;
    /// Below this share of its largest ship so far (parts), with an enemy near, it flees.
    float fleeShare;
};

namespace BotLevels {

/// The parameters of `level`.
const BotParams& params(BotLevel level);
/// "easy", "normal" or "hard".
const char* name(BotLevel level);
/// Reads a level's name; false (and `*level` untouched) for anything else.
bool parse(const std::string& text, BotLevel* level);

}  // namespace BotLevels
