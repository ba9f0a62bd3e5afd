#pragma once

#include <string>

#include "xinput/PadRecorder.h"

/// Every game's record: the pads of the session as a pad script in the user's data folder, one file per
/// session, named by its start time so that names sort oldest first; the oldest go so that at most
/// `kKept` stay. `glimmerhull-sim --pads FILE --frames N` replays one (the last line gives N).
///
/// Start it before the application's launch (the set-up reads the pads) and finish it after the last
/// frame. A folder that cannot be made or written leaves the game unrecorded, with one line on standard
/// error; nothing else changes.
class SessionRecorder {
public:
    static constexpr int kKept = 20;

    SessionRecorder() = default;
    /// finish().
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    /// Makes `folder` when missing, deletes the oldest records beyond kKept - 1, opens a new record and
    /// hooks it to the Director's frames. False when nothing is recorded.
    bool start(const std::string& folder);  // UTF-8
    /// Writes what is left, closes the record and unhooks it.
    void finish();
    /// The record being written (also after finish()); empty when none was opened.
    const std::string& path() const { return recorder_.path(); }

private:
    PadRecorder recorder_;
    bool hooked_ = false;
};
