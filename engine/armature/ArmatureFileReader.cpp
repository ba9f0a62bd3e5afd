/*
 * Parses the JSON of an exported armature file into plain ArmatureData values. Pivots are read
 * first, then armatures with their displays, then animations, which attach to armatures by name
 * and refer to bones by index, so the bones must be in final order by then. Structural errors
 * throw a Fault that parse() turns into its error text, while lesser oddities take a default or
 * add a warning. Results gather in a local list and reach the caller's list only at the end, so a
 * failed parse adds no armature.
 */
#include "engine/armature/ArmatureFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "engine/platform/FileUtils.h"
#include "engine/platform/GL.h"

namespace cocos2d {

using nlohmann::json;

namespace {

/// A file fault: the message becomes the one line the caller reports.
struct Fault {
    std::string message;
};

// Null both for an absent key and for a value that is not an object, so the readers below can be
// used on any value. The pointer refers into the parsed document and lives as long as it does.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

/// A number that fits a float, else `fallback`.
float number(const json& object, const char* key, float fallback) {
    const json* value = member(object, key);
    if (!value || !value->is_number()) return fallback;
    const double v = value->get<double>();
    // A value such as 1e300 is finite as a double but beyond the range of a float, where the cast
    // would be undefined.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return fallback;
    return static_cast<float>(v);
}

/// A whole number clamped to [lo, hi]; `fallback` when absent or not a number.
int integer(const json& object, const char* key, int fallback, int lo, int hi) {
    const json* value = member(object, key);
    if (!value || !value->is_number()) return fallback;
    const double v = value->get<double>();
    if (std::isnan(v)) return fallback;
    // The bounds are compared as doubles before the conversion, so 1e12 gives `hi` instead of
    // overflowing. What remains is rounded to the nearest whole number, halves away from zero: 2.5
    // gives 3.
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(std::lround(v));
}

// Takes true and false as well as numbers, where 0 is false and anything else true. A string gives
// the fallback.
bool flag(const json& object, const char* key, bool fallback) {
    const json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    return fallback;
}

// An absent key, a value of another type and an empty string all give an empty result, which
// callers treat as "not given".
std::string text(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

/// The array under `key`; absent gives an empty list, anything else but an array is a fault.
const json& list(const json& object, const char* key, const std::string& where) {
    // Static, so that the returned reference stays valid after the call.
    static const json empty = json::array();
    const json* value = member(object, key);
    if (!value || value->is_null()) return empty;
    if (!value->is_array()) throw Fault{where + ": \"" + key + "\" is not a list"};
    return *value;
}

const json& requireObject(const json& value, const std::string& where) {
    if (!value.is_object()) throw Fault{where + " is not an object"};
    return value;
}

BoneTransform readTransform(const json& object) {
    BoneTransform t;
    t.x = number(object, "x", 0.0f);
    t.y = number(object, "y", 0.0f);
    // Scales default to 1, not 0: a key frame's scale multiplies the bind pose, so a missing key
    // must leave the size alone.
    t.scaleX = number(object, "cX", 1.0f);
    t.scaleY = number(object, "cY", 1.0f);
    t.skewX = number(object, "kX", 0.0f);
    t.skewY = number(object, "kY", 0.0f);
    return t;
}

std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder: "ui/eye.png" becomes "ui/eye", while
    // "v1.2/eye" is returned whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

/// The blend function of a bone's blend type "bl", for images with premultiplied alpha; the types that
/// need more than a blend function (overlay, difference...) draw as normal ones.
BlendFunc blendOfType(int type) {
    switch (type) {
        case 3:  // multiply
            // Gives source * destination + destination * (1 - source alpha), so a fully
            // transparent premultiplied pixel leaves the background unchanged.
            return BlendFunc{GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
        case 5:  // screen
            // Gives source + destination * (1 - source): 0.5 over 0.5 becomes 0.75, and the sum
            // does not exceed 1.
            return BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_COLOR};
        case 8:  // add
            return BlendFunc{GL_ONE, GL_ONE};
        default:  // normal and the rest
            return BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

/// Pivots by image name, from "texture_data".
using Pivots = std::map<std::string, Vec2>;

Pivots readPivots(const json& root) {
    Pivots pivots;
    for (const json& texture : list(root, "texture_data", "texture_data")) {
        // Entries that are no objects or have no name are skipped without a warning, and a name
        // listed twice keeps its last pivot. The affected images fall back to the default anchor.
        if (!texture.is_object()) continue;
        const std::string name = text(texture, "name");
        if (name.empty()) continue;
        pivots[name] = Vec2(number(texture, "pX", 0.5f), number(texture, "pY", 0.5f));
    }
    return pivots;
}

DisplayData readDisplay(const json& display, const std::string& file, const Pivots& pivots,
                        const std::string& where, std::vector<std::string>* warnings) {
    DisplayData data;
    data.name = text(display, "name");
    // A missing type counts as 0, an image. Other types still return a display, with no name and
    // no path, so that the display indices in the file keep their meaning.
    const int type = integer(display, "displayType", 0, -1, 1000);
    if (type != 0) {
        if (warnings)
            warnings->push_back(where + ": display '" + data.name + "' is of type " + std::to_string(type) +
                                ", which is not supported: it shows nothing");
        data.name.clear();
        return data;
    }
    if (data.name.empty()) {
        if (warnings) warnings->push_back(where + ": an image display has no name: it shows nothing");
        return data;
    }
    std::string why;
    data.imagePath = FileUtils::getInstance()->resolveRelative(file, data.name, &why);
    // An empty result means the name was refused as a path. This fails the whole file, unlike the
    // unsupported displays above, which only warn.
    if (data.imagePath.empty()) throw Fault{where + ": display '" + data.name + "' is refused: " + why};
    auto pivot = pivots.find(data.name);
    // Pivots may be listed without an extension: "eye.png" is looked up as it is first, then as
    // "eye".
    if (pivot == pivots.end()) pivot = pivots.find(withoutExtension(data.name));
    if (pivot != pivots.end()) data.anchor = pivot->second;
    const json& skins = list(display, "skin_data", where);
    // Only the first skin entry is used; without one the image keeps the default placement.
    if (!skins.empty() && skins[0].is_object()) data.skin = readTransform(skins[0]);
    return data;
}

/// Orders the bones parents first (stable otherwise) and resolves parent names to indices.
void orderBones(ArmatureData* armature, const std::vector<std::string>& parentNames) {
    // `parentNames` runs parallel to the bones in file order. Up to the last loop all indices are
    // file positions; the parents are translated only when the bones are moved to their new
    // places.
    const int n = static_cast<int>(armature->bones.size());
    std::map<std::string, int> byName;
    // readArmature() has already refused duplicate names, so no entry overwrites another.
    for (int i = 0; i < n; ++i)
        byName[armature->bones[i].name] = i;
    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        if (parentNames[i].empty()) continue;
        auto it = byName.find(parentNames[i]);
        if (it == byName.end())
            throw Fault{"bone '" + armature->bones[i].name + "' of armature '" + armature->name +
                        "' names a parent '" + parentNames[i] + "' that does not exist"};
        parent[i] = it->second;
    }
    // Depth by walking up; a walk longer than the bone count has gone round a cycle.
    std::vector<int> depth(n, 0);
    for (int i = 0; i < n; ++i) {
        int steps = 0;
        // Counts the ancestors, so a root gets 0. Without a cycle a bone has at most n - 1 of
        // them, and the walk therefore ends before the limit.
        for (int p = parent[i]; p >= 0; p = parent[p]) {
            if (++steps > n)
                throw Fault{"bone '" + armature->bones[i].name + "' of armature '" + armature->name +
                            "' is its own ancestor (its parents form a cycle)"};
        }
        depth[i] = steps;
    }
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // A parent's depth is one less than its child's, so it always sorts ahead. Stability keeps
    // bones of equal depth in file order, which also settles drawing ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    std::vector<int> newIndex(n);
    // The inverse of `order`. For the file order arm, hand, body, with arm under body and hand
    // under arm, the depths are 1, 2, 0, `order` is 2, 0, 1 and `newIndex` is 1, 2, 0. The result
    // is body (-1), arm (0), hand (1).
    for (int i = 0; i < n; ++i)
        newIndex[order[i]] = i;
    std::vector<BoneData> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i) {
        sorted.push_back(std::move(armature->bones[order[i]]));
        sorted.back().parent = parent[order[i]] < 0 ? -1 : newIndex[parent[order[i]]];
    }
    armature->bones = std::move(sorted);
}

ArmatureData readArmature(const json& value, const std::string& file, const Pivots& pivots,
                          std::vector<std::string>* warnings) {
    const json& object = requireObject(value, "an entry of armature_data");
    ArmatureData armature;
    armature.name = text(object, "name");
    armature.file = file;
    if (armature.name.empty()) throw Fault{"an armature has no name"};
    const std::string where = "armature '" + armature.name + "'";
    const json& bones = list(object, "bone_data", where);
    // Checked before any bone is read, which also bounds the name search done for each bone below.
    if (bones.size() > static_cast<size_t>(ArmatureFileReader::kMaxBones))
        throw Fault{where + " has " + std::to_string(bones.size()) + " bones, more than " +
                    std::to_string(ArmatureFileReader::kMaxBones)};
    std::vector<std::string> parentNames;
    for (const json& boneValue : bones) {
        const json& bone = requireObject(boneValue, "a bone of " + where);
        BoneData data;
        data.name = text(bone, "name");
        if (data.name.empty()) throw Fault{"a bone of " + where + " has no name"};
        // Names must be unique because parents and movements refer to bones by name.
        if (armature.findBone(data.name) >= 0)
            throw Fault{where + " has two bones called '" + data.name + "'"};
        data.bind = readTransform(bone);
        data.z = integer(bone, "z", 0, -1000000, 1000000);
        data.displayIndex = integer(bone, "dI", 0, -1, 1 << 20);
        data.blend = blendOfType(integer(bone, "bl", 0, -1, 1000));
        const std::string boneWhere = "bone '" + data.name + "' of " + where;
        for (const json& display : list(bone, "display_data", boneWhere)) {
            requireObject(display, "a display of " + boneWhere);
            data.displays.push_back(readDisplay(display, file, pivots, boneWhere, warnings));
        }
        parentNames.push_back(text(bone, "parent"));
        armature.bones.push_back(std::move(data));
    }
    // Comes after all bones are read, since a child may be listed before its parent. It also comes
    // before any movement is read, because movements store the final bone indices.
    orderBones(&armature, parentNames);
    return armature;
}

/// A frame's start: its "fi", or in the older format (frames with a duration "dr" and no "fi") the
/// frame where the previous one ended.
FrameData readFrame(const json& frame, int* nextStart) {
    FrameData data;
    // A frame with neither key takes the first branch and starts at 0.
    if (member(frame, "fi") || !member(frame, "dr")) {
        data.index = integer(frame, "fi", 0, 0, ArmatureFileReader::kMaxFrames);
    } else {
        data.index = *nextStart;
    }
    // Durations of 5, 10 and 5 without "fi" put the frames at 0, 5 and 15. The running start is
    // capped at kMaxFrames, so a long list cannot overflow it.
    const int length = integer(frame, "dr", 0, 0, ArmatureFileReader::kMaxFrames);
    *nextStart = static_cast<int>(
        std::min<long>(ArmatureFileReader::kMaxFrames, static_cast<long>(data.index) + length));
    data.transform = readTransform(frame);
    data.displayIndex = integer(frame, "dI", 0, -1, 1 << 20);
    data.z = integer(frame, "z", 0, -1000000, 1000000);
    data.tween = flag(frame, "tweenFrame", true);
    // The colour is an object, or (in some exports) a list holding one.
    const json* color = member(frame, "color");
    if (color && color->is_array() && !color->empty()) color = &(*color)[0];
    if (color && color->is_object()) {
        // A missing channel is 255, leaving the image's own colour, and values outside the byte
        // range are clamped: 300 becomes 255.
        auto channel = [&](const char* key) {
            return static_cast<GLubyte>(integer(*color, key, 255, 0, 255));
        };
        data.color = Color4B(channel("r"), channel("g"), channel("b"), channel("a"));
    }
    const int easing = integer(frame, "twE", 0, -1, 1000);
    // A number above the last known easing keeps the default, LINEAR. The check comes before the
    // cast, so `easing` always holds a named value.
    if (easing >= static_cast<int>(TweenEasing::CUSTOM) &&
        easing <= static_cast<int>(TweenEasing::BOUNCE_IN_OUT))
        data.easing = static_cast<TweenEasing>(easing);
    if (data.easing == TweenEasing::CUSTOM) {
        // Four numbers x1, y1, x2, y2; anything else tweens linearly.
        const json* points = member(frame, "twEP");
        bool valid = points && points->is_array() && points->size() == 4;
        for (size_t i = 0; valid && i < 4; ++i) {
            const json& p = (*points)[i];
            // The size limit applies to all four numbers. Later only the x values are held to
            // 0..1, so y may leave that range and let the tween overshoot.
            valid = p.is_number() && std::isfinite(p.get<double>()) && std::fabs(p.get<double>()) <= 100.0;
            if (valid) data.easingParams[i] = p.get<float>();
        }
        // The curve must run forward in time to be a function of it.
        if (valid)
            valid = data.easingParams[0] >= 0 && data.easingParams[0] <= 1 && data.easingParams[2] >= 0 &&
                    data.easingParams[2] <= 1;
        if (!valid) {
            data.easing = TweenEasing::LINEAR;
            // The loop may have stored some of the numbers before it met a bad one, so all four
            // are put back to their defaults.
            data.easingParams[0] = data.easingParams[1] = 0.0f;
            data.easingParams[2] = data.easingParams[3] = 1.0f;
        }
    }
    if (member(frame, "bd_src") || member(frame, "bd_dst")) {
        const double src = number(frame, "bd_src", -1.0f);
        const double dst = number(frame, "bd_dst", -1.0f);
        // Both factors must be valid, otherwise the frame sets no blend. A missing key reads as
        // -1, which is no GL factor, and the test runs before the cast to unsigned.
        if (BlendFunc::isFactor(src) && BlendFunc::isFactor(dst)) {
            data.hasBlend = true;
            data.blend = BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)};
        }
    }
    data.event = text(frame, "evt");
    return data;
}

// Needs an armature whose bones are already ordered, as findBone() supplies the indices that are
// stored.
MovementData readMovement(const json& value, const ArmatureData& armature, const std::string& where,
                          std::vector<std::string>* warnings) {
    const json& object = requireObject(value, "a movement of " + where);
    MovementData movement;
    movement.name = text(object, "name");
    const std::string movementWhere = "movement '" + movement.name + "' of " + where;
    movement.loop = flag(object, "lp", true);
    movement.blendFrames = integer(object, "to", 0, 0, ArmatureFileReader::kMaxFrames);
    const float speed = number(object, "sc", 1.0f);
    // Zero or a negative speed would never advance the movement, so both become 1; higher speeds
    // are capped at kMaxSpeed.
    movement.speed = speed > 0.0f ? std::min(speed, ArmatureFileReader::kMaxSpeed) : 1.0f;
    int lastFrame = 0;
    for (const json& boneValue : list(object, "mov_bone_data", movementWhere)) {
        const json& bone = requireObject(boneValue, "a bone entry of " + movementWhere);
        const std::string boneName = text(bone, "name");
        MovementBoneData data;
        data.bone = armature.findBone(boneName);
        if (data.bone < 0) {
            if (warnings)
                warnings->push_back(movementWhere + " animates bone '" + boneName +
                                    "', which the armature does not have: ignored");
            // The whole entry is skipped, so its key frames do not count toward the fallback
            // length either.
            continue;
        }
        // Starts afresh for each bone, because in the older format every bone's frames count from
        // 0.
        int nextStart = 0;
        for (const json& frame : list(bone, "frame_data", movementWhere)) {
            requireObject(frame, "a frame of bone '" + boneName + "' in " + movementWhere);
            data.frames.push_back(readFrame(frame, &nextStart));
            lastFrame = std::max(lastFrame, data.frames.back().index);
        }
        // Playback finds key frames by binary search and needs them ascending. Stability keeps
        // file order for equal numbers, so the later entry wins there.
        std::stable_sort(data.frames.begin(), data.frames.end(),
                         [](const FrameData& a, const FrameData& b) { return a.index < b.index; });
        if (!data.frames.empty()) movement.bones.push_back(std::move(data));
    }
    // A missing or non-positive length falls back to the last key frame, and to one frame at least.
    movement.duration = integer(object, "dr", 0, 0, ArmatureFileReader::kMaxFrames);
    // Without a length, a last key at 24 gives 24, and a single key at 0 gives 1. Playback takes
    // the frame modulo the duration, so it must not be 0.
    if (movement.duration < 1) movement.duration = std::max(1, lastFrame);
    // With a length of 20, a key at 25 moves to 20, where playback can still reach its event.
    // Clamping keeps the ascending order.
    for (MovementBoneData& bone : movement.bones)
        for (FrameData& frame : bone.frames)
            frame.index = std::min(frame.index, movement.duration);
    return movement;
}

}  // namespace

bool ArmatureFileReader::parse(const std::string& content, const std::string& file,
                               std::vector<ArmatureData>* out, std::string* error,
                               std::vector<std::string>* warnings) {
    // With exceptions turned off, malformed text comes back as a discarded value, tested next,
    // instead of being thrown outside the try block.
    const json root = json::parse(content, nullptr, false);
    if (root.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    try {
        if (!root.is_object()) throw Fault{"the top level is not an object"};
        // The key itself is required, but its list may be empty. Animations are optional.
        if (!member(root, "armature_data")) throw Fault{"no \"armature_data\" list"};
        const Pivots pivots = readPivots(root);
        std::vector<ArmatureData> armatures;
        for (const json& armature : list(root, "armature_data", "armature_data"))
            armatures.push_back(readArmature(armature, file, pivots, warnings));
        for (const json& animationValue : list(root, "animation_data", "animation_data")) {
            const json& animation = requireObject(animationValue, "an entry of animation_data");
            const std::string name = text(animation, "name");
            auto target = std::find_if(armatures.begin(), armatures.end(),
                                       [&](const ArmatureData& a) { return a.name == name; });
            const std::string where = "animation '" + name + "'";
            if (target == armatures.end()) {
                if (warnings) warnings->push_back(where + " belongs to no armature of the file: ignored");
                continue;
            }
            // Movements are appended, so several animation entries of the same name add to one
            // armature, in file order.
            for (const json& movement : list(animation, "mov_data", where))
                target->movements.push_back(readMovement(movement, *target, where, warnings));
        }
        // The atlases (property lists) and the images beside them, paired by position. Nothing is read
        // here; a name that is absolute or climbs out of the resource folder refuses the file.
        std::vector<AtlasRef> atlases;
        const json& plists = list(root, "config_file_path", "config_file_path");
        const json& images = list(root, "config_png_path", "config_png_path");
        // Runs to the end of the longer list, so a surplus image path is still checked even though
        // it yields no atlas.
        for (size_t i = 0; i < plists.size() || i < images.size(); ++i) {
            AtlasRef atlas;
            // Applies the same checks to both lists; each tuple carries the key for messages, the
            // list to read and the field of `atlas` to fill.
            for (const auto& [key, paths, target] : {std::tuple<const char*, const json*, std::string*>{
                                                         "config_file_path", &plists, &atlas.plist},
                                                     {"config_png_path", &images, &atlas.image}}) {
                // A missing partner leaves the field empty. With two property lists and one image,
                // the second atlas has no image here and the manager uses the one its property
                // list names.
                if (i >= paths->size()) continue;
                const json& path = (*paths)[i];
                if (!path.is_string() || path.get_ref<const std::string&>().empty()) continue;
                std::string why;
                *target = FileUtils::getInstance()->resolveRelative(file, path.get<std::string>(), &why);
                if (target->empty())
                    throw Fault{std::string(key) + " entry '" + path.get<std::string>() +
                                "' is refused: " + why};
            }
            // An image without a property list is dropped, as there are no frames to look up in
            // it.
            if (!atlas.plist.empty()) atlases.push_back(atlas);
        }
        float contentScale = number(root, "content_scale", 1.0f);
        // The armature is shown at 1 / contentScale, so zero, negative and extreme values are
        // replaced by 1.
        if (!(contentScale >= 0.01f && contentScale <= 100.0f)) contentScale = 1.0f;
        // Nothing below refuses the file any more, so the caller's list may now change. Armatures
        // are appended to what it already holds.
        for (ArmatureData& armature : armatures) {
            armature.atlases = atlases;
            armature.contentScale = contentScale;
            out->push_back(std::move(armature));
        }
        return true;
    } catch (const Fault& fault) {
        if (error) *error = fault.message;
        return false;
    } catch (const json::exception& e) {
        // Exceptions of the JSON library end the parse in the same way as a Fault, with the
        // library's own text as the message.
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace cocos2d
