#pragma once

#include <string>

/// The resource files the game reads, checked once at start so that a missing or broken file stops the
/// start with its name instead of a null sprite later.
namespace GameResources {

/// The name of the game's folder in the user's data folder (settings, game records).
constexpr const char* kUserFolder = "glimmerhull";

/// Loads every image, the exhaust's particle file, the asteroid armature, the label font and (with an open
/// audio engine) the sounds. False, with
/// the name of the first resource that failed in `failed`, when one does not load. Takes no random draws.
bool loadAll(std::string* failed);

/// Frees the process-wide resource managers and the audio engine at exit (after the Director is gone).
void shutdown();
/// The game's icon for its window: `icon.png` among the resources (the build puts it there), else the
/// installed desktop icon beside the installed resources; empty when neither is there.
std::string windowIconPath();

}  // namespace GameResources
