/*
 * Defines the one record and on/off switch that every timing scope shares, and maps phases to
 * report labels.
 */
#include "engine/base/FrameProfile.h"

namespace cocos2d {

FrameProfile::Record FrameProfile::_current;
bool FrameProfile::_recordingOn = false;

const char* FrameProfile::name(Phase phase) {
    // Indexed by Phase, so the order must match the enum; a phase left without a string yields
    // null.
    static const char* const names[PhaseCount] = {
        "spawn",      "respawn",   "controls",  "destruction", "breakUp", "dock",
        "hearts",     "softWalls", "physics",   "markers",     "labels",  "worldStep",
        "gameUpdate", "particles", "armatures", "updates",     "render",  "frame"};
    return phase >= 0 && phase < PhaseCount ? names[phase] : "?";
}

}  // namespace cocos2d
