#pragma once

struct SimOptions;

/// Plays one machine of a networked game with the simulator's pads and outputs: the lobby, then
/// `options.frames` frames in lockstep with the others. Exit codes: 0 all frames played, 1 bad input or
/// a failure to start, 3 an invariant broken, 4 the game ended before (host gone, refused, desync),
/// 5 the run took longer than --net-timeout.
int runNetworked(const SimOptions& options);

/// `--garbage`: joins as a machine with no pads and sends hostile messages until the host finishes.
int runGarbageGuest(const SimOptions& options);
