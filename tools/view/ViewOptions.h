#pragma once

#include <string>

/// The asset viewer's command line.
struct ViewOptions {
    /// The particle (.plist) or armature (.ExportJson, .json) file to show, a path on disk.
    std::string file;
    /// Print the file's armatures and their movements (or the emitter's main values) and exit.
    bool list = false;
    /// The movement to play; empty plays the first.
    std::string animation;
    /// The armature of the file to show; empty shows the first.
    std::string armature;
    /// Where to write a PNG of the last frame; set, the viewer runs offscreen and ends after `frames`.
    std::string screenshotFile;
    /// Frame updates of 1/60 s before the screenshot (or before the window closes, when set).
    int frames = -1;
    int width = 960;
    int height = 640;
    /// The colour behind the asset.
    unsigned char background[3] = {40, 40, 48};
    /// Zoom the armature so that its poses fill most of the window.
    bool fit = true;
    /// Show an armature whose displays are in no atlas and have no image file, those displays empty.
    bool allowMissing = false;

    /// Reads `argv`; false with one line in `error` naming the option or value at fault.
    bool parse(int argc, char** argv, std::string* error);
    static const char* usage();
};
