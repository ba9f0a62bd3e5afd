#pragma once

#include <string>

namespace cocos2d {
class Node;
}

/// The keyboard's few uses, for the whole game: F11 or Alt+Enter toggles desktop full screen (the view
/// keeps its 1280 x 720 points, letterboxed), M mutes and unmutes the sound, F3 hides and shows the
/// statistics overlay (shown unless hidden). Each choice is kept in the UserDefault, so that with a
/// settings file it holds at the next start. No key reaches the rules.
namespace HotKeys {

constexpr const char* kFullScreen = "fullScreen";
constexpr const char* kMuted = "muted";
constexpr const char* kDisplayStats = "displayStats";
/// The loudness of the whole sound, a whole number 0 to 100 (100 when not set), as the page's menu sets it.
constexpr const char* kVolume = "volume";

/// Applies the kept choices to the Director's view and to the audio engine. A volume it cannot take gets
/// one line and full volume.
void applySaved();
/// The master volume 0..1 of a `volume=` value, or -1 when it is no whole number from 0 to 100.
float volumeOf(const std::string& text);
/// Listens for the keys while `node` (the running scene) is in play.
void install(cocos2d::Node* node);
void toggleFullScreen();
void toggleMute();
void toggleStats();

}  // namespace HotKeys
