#pragma once

/// What both process entry points do: one AppDelegate on the stack runs the application; then the
/// engine and the resource managers are freed. Returns the application's exit code.
int runGame();
