#pragma once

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

/// Applies the kept choices to the Director's view and to the audio engine.
void applySaved();
/// Listens for the keys while `node` (the running scene) is in play.
void install(cocos2d::Node* node);
void toggleFullScreen();
void toggleMute();
void toggleStats();

}  // namespace HotKeys
