#pragma once

namespace cocos2d {

/// Keeps standard error quiet while it lives: output written to it (also by C libraries writing to
/// file descriptor 2 themselves, as libpng does with its errors and warnings) is thrown away, and the
/// stream is restored when the object goes. Used where a broken file must cost exactly one line, ours.
/// Single-threaded use only: the descriptor is the whole process's.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    /// A duplicate of the real standard error, -1 when it could not be saved.
    int _saved = -1;
};

}  // namespace cocos2d
