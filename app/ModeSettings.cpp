/*
 * Turns the saved settings and the --match flag into a GameMode. Values are checked in a local
 * copy that reaches `mode` only when all are good, so a failure leaves the caller's mode
 * untouched.
 */
#include "app/ModeSettings.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace ModeSettings {

bool read(const cocos2d::UserDefault& settings, bool matchAsked, GameMode* mode, std::string* error) {
    GameMode chosen;
    const std::string where = settings.path().empty() ? std::string("the settings") : settings.path();
    const std::string name = settings.getStringForKey("mode", "sandbox");
    if (!GameMode::parseName(name, &chosen.match)) {
        *error = where + ": setting mode='" + cocos2d::FileUtils::printable(name) +
                 "' is neither 'match' nor 'sandbox'";
        return false;
    }
    // Checked in sandbox mode too, so a bad value stops the start there as well.
    const std::string points =
        settings.getStringForKey("matchPoints", std::to_string(GameMode::kDefaultPoints));
    if (!GameMode::parsePoints(points, &chosen.matchPoints)) {
        *error = where + ": setting matchPoints='" + cocos2d::FileUtils::printable(points) +
                 "' is not a whole number from 1 to 99";
        return false;
    }
    // Applied after the checks: --match does not excuse a bad `mode` value.
    if (matchAsked) chosen.match = true;
    *mode = chosen;
    return true;
}

}  // namespace ModeSettings
