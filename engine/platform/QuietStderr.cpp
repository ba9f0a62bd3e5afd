/*
 * Points descriptor 2 at the null device on construction and back at the saved duplicate on
 * destruction; if either cannot be opened, output stays visible.
 */
#include "engine/platform/QuietStderr.h"

#include <fcntl.h>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define GH_DUP _dup
#define GH_DUP2 _dup2
#define GH_CLOSE _close
#define GH_OPEN_NULL() _open("NUL", _O_WRONLY | _O_NOINHERIT)
#else
#include <unistd.h>
#define GH_DUP dup
#define GH_DUP2 dup2
#define GH_CLOSE close
#define GH_OPEN_NULL() open("/dev/null", O_WRONLY | O_CLOEXEC)
#endif

namespace cocos2d {

namespace {
constexpr int kStderr = 2;
}

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    _saved = GH_DUP(kStderr);
    const int sink = GH_OPEN_NULL();
    if (_saved >= 0 && sink >= 0) GH_DUP2(sink, kStderr);
    if (sink >= 0) GH_CLOSE(sink);
}

QuietStderr::~QuietStderr() {
    // Text buffered meanwhile must reach the null device before the descriptor is put back.
    std::fflush(stderr);
    if (_saved >= 0) {
        GH_DUP2(_saved, kStderr);
        GH_CLOSE(_saved);
    }
}

}  // namespace cocos2d
