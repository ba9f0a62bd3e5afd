#pragma once

// Counts the GL calls that draw or upload: while counting, the GL entry points for draw calls
// (glDrawArrays, glDrawElements) and texture uploads (glTexImage2D, glTexSubImage2D) are replaced with
// versions that count each call before making it. Main thread only; counting allocates nothing.

#include <cstdint>

namespace GLCalls {

/// Starts counting from zero; needs a current GL context (its entry points are resolved first).
void start();
/// Puts the GL's own entry points back; the counts stay readable.
void stop();
/// Draw calls since start().
uint64_t drawCalls();
/// Texture uploads since start().
uint64_t uploads();

}  // namespace GLCalls
