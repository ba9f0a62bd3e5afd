#pragma once

// The integrated loudness of a stereo mix, as ITU-R BS.1770-4 measures it: K-weighting, 400 ms blocks
// overlapping by 75 %, the absolute gate at -70 LUFS and the relative one 10 LU under the gated mean.

#include <cstdint>
#include <vector>

namespace testsupport {

/// The integrated loudness in LUFS of interleaved left/right 16-bit samples at `rate` sample frames a
/// second; -70 for silence (nothing passes the gate).
double integratedLoudness(const std::vector<int16_t>& stereo, int rate);

}  // namespace testsupport
