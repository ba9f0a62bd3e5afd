#pragma once

/// What both process entry points do: one AppDelegate on the stack runs the application, its pads
/// recorded into the user's data folder (SessionRecorder); then the engine and the resource managers are
/// freed. Returns the application's exit code.
int runGame();
