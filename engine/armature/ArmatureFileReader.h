#pragma once

#include <string>
#include <vector>

#include "engine/armature/ArmatureData.h"

namespace cocos2d {

/// Reads the JSON armature files (`.ExportJson`) that skeletal-animation editors export.
///
/// Scope: "armature_data" (armatures, their bones with bind pose, drawing order, display index "dI",
/// blend type "bl" and image displays with an optional "skin_data" offset), "animation_data" (movements
/// with length "dr", loop "lp", blend-in "to", speed "sc" and per-bone key frames: "fi", "x", "y", "cX",
/// "cY", "kX", "kY", "dI", "z", "color" {a, r, g, b} or a list holding one, "tweenFrame", easing "twE"
/// with bezier points "twEP", blend "bd_src"/"bd_dst" and event "evt"), "texture_data" (each image's
/// pivot "pX", "pY", in units of its size from the lower left), "content_scale", and the texture atlases
/// "config_file_path" with their images "config_png_path". Key frames of the older format, which carry a
/// duration "dr" and no "fi", start where the previous one ended. Each display keeps its image file path
/// (the display's name in the armature file's folder); which atlas holds it is for the
/// ArmatureDataManager to find. A display name, or a "config_file_path" / "config_png_path" entry, that
/// is absolute or climbs out of the resource folder (FileUtils::resolveRelative) makes the file invalid;
/// nothing is read while parsing.
///
/// Not covered: armature and particle displays (kept as empty slots so display indices still match),
/// bone colour inheritance, the movement-level tween keys ("drTW", movement "twE").
///
/// Absurd values are bounded: at most kMaxBones bones an armature, frame numbers within
/// 0..kMaxFrames, speeds within (0, kMaxSpeed]; numbers that do not fit a float fall back to the
/// field's default. Parent links that name no bone or form a cycle make the file invalid.
class ArmatureFileReader {
public:
    static constexpr int kMaxBones = 1024;
    static constexpr int kMaxFrames = 1000000;
    static constexpr float kMaxSpeed = 1000.0f;

    /// Parses `text`, the contents of the file at resource path `file`. On success appends the
    /// file's armatures to `out` and returns true; remarks about unsupported parts go to `warnings`,
    /// one line each. On failure returns false, leaves `out` as it was and puts one line saying what
    /// is wrong in `error` (the caller adds the file name).
    static bool parse(const std::string& text, const std::string& file, std::vector<ArmatureData>* out,
                      std::string* error, std::vector<std::string>* warnings);
};

}  // namespace cocos2d
