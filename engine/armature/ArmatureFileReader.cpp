#include "engine/armature/ArmatureFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/platform/FileUtils.h"

namespace cocos2d {

using nlohmann::json;

namespace {

/// A file fault: the message becomes the one line the caller reports.
struct Fault {
    std::string message;
};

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
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return fallback;
    return static_cast<float>(v);
}

/// A whole number clamped to [lo, hi]; `fallback` when absent or not a number.
int integer(const json& object, const char* key, int fallback, int lo, int hi) {
    const json* value = member(object, key);
    if (!value || !value->is_number()) return fallback;
    const double v = value->get<double>();
    if (std::isnan(v)) return fallback;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(std::lround(v));
}

bool flag(const json& object, const char* key, bool fallback) {
    const json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    return fallback;
}

std::string text(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

/// The array under `key`; absent gives an empty list, anything else but an array is a fault.
const json& list(const json& object, const char* key, const std::string& where) {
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
    t.scaleX = number(object, "cX", 1.0f);
    t.scaleY = number(object, "cY", 1.0f);
    t.skewX = number(object, "kX", 0.0f);
    t.skewY = number(object, "kY", 0.0f);
    return t;
}

std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

/// Pivots by image name, from "texture_data".
using Pivots = std::map<std::string, Vec2>;

Pivots readPivots(const json& root) {
    Pivots pivots;
    for (const json& texture : list(root, "texture_data", "texture_data")) {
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
    if (data.imagePath.empty()) throw Fault{where + ": display '" + data.name + "' is refused: " + why};
    auto pivot = pivots.find(data.name);
    if (pivot == pivots.end()) pivot = pivots.find(withoutExtension(data.name));
    if (pivot != pivots.end()) data.anchor = pivot->second;
    const json& skins = list(display, "skin_data", where);
    if (!skins.empty() && skins[0].is_object()) data.skin = readTransform(skins[0]);
    return data;
}

/// Orders the bones parents first (stable otherwise) and resolves parent names to indices.
void orderBones(ArmatureData* armature, const std::vector<std::string>& parentNames) {
    const int n = static_cast<int>(armature->bones.size());
    std::map<std::string, int> byName;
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
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    std::vector<int> newIndex(n);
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
    if (bones.size() > static_cast<size_t>(ArmatureFileReader::kMaxBones))
        throw Fault{where + " has " + std::to_string(bones.size()) + " bones, more than " +
                    std::to_string(ArmatureFileReader::kMaxBones)};
    std::vector<std::string> parentNames;
    for (const json& boneValue : bones) {
        const json& bone = requireObject(boneValue, "a bone of " + where);
        BoneData data;
        data.name = text(bone, "name");
        if (data.name.empty()) throw Fault{"a bone of " + where + " has no name"};
        if (armature.findBone(data.name) >= 0)
            throw Fault{where + " has two bones called '" + data.name + "'"};
        data.bind = readTransform(bone);
        data.z = integer(bone, "z", 0, -1000000, 1000000);
        const std::string boneWhere = "bone '" + data.name + "' of " + where;
        for (const json& display : list(bone, "display_data", boneWhere)) {
            requireObject(display, "a display of " + boneWhere);
            data.displays.push_back(readDisplay(display, file, pivots, boneWhere, warnings));
        }
        parentNames.push_back(text(bone, "parent"));
        armature.bones.push_back(std::move(data));
    }
    orderBones(&armature, parentNames);
    return armature;
}

FrameData readFrame(const json& frame) {
    FrameData data;
    data.index = integer(frame, "fi", 0, 0, ArmatureFileReader::kMaxFrames);
    data.transform = readTransform(frame);
    data.displayIndex = integer(frame, "dI", 0, -1, 1 << 20);
    data.z = integer(frame, "z", 0, -1000000, 1000000);
    data.tween = flag(frame, "tweenFrame", true);
    if (const json* color = member(frame, "color"); color && color->is_object()) {
        auto channel = [&](const char* key) {
            return static_cast<GLubyte>(integer(*color, key, 255, 0, 255));
        };
        data.color = Color4B(channel("r"), channel("g"), channel("b"), channel("a"));
    }
    return data;
}

MovementData readMovement(const json& value, const ArmatureData& armature, const std::string& where,
                          std::vector<std::string>* warnings) {
    const json& object = requireObject(value, "a movement of " + where);
    MovementData movement;
    movement.name = text(object, "name");
    const std::string movementWhere = "movement '" + movement.name + "' of " + where;
    movement.loop = flag(object, "lp", true);
    movement.blendFrames = integer(object, "to", 0, 0, ArmatureFileReader::kMaxFrames);
    const float speed = number(object, "sc", 1.0f);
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
            continue;
        }
        for (const json& frame : list(bone, "frame_data", movementWhere)) {
            requireObject(frame, "a frame of bone '" + boneName + "' in " + movementWhere);
            data.frames.push_back(readFrame(frame));
            lastFrame = std::max(lastFrame, data.frames.back().index);
        }
        std::stable_sort(data.frames.begin(), data.frames.end(),
                         [](const FrameData& a, const FrameData& b) { return a.index < b.index; });
        if (!data.frames.empty()) movement.bones.push_back(std::move(data));
    }
    // A missing or non-positive length falls back to the last key frame, and to one frame at least.
    movement.duration = integer(object, "dr", 0, 0, ArmatureFileReader::kMaxFrames);
    if (movement.duration < 1) movement.duration = std::max(1, lastFrame);
    for (MovementBoneData& bone : movement.bones)
        for (FrameData& frame : bone.frames)
            frame.index = std::min(frame.index, movement.duration);
    return movement;
}

}  // namespace

bool ArmatureFileReader::parse(const std::string& content, const std::string& file,
                               std::vector<ArmatureData>* out, std::string* error,
                               std::vector<std::string>* warnings) {
    const json root = json::parse(content, nullptr, false);
    if (root.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    try {
        if (!root.is_object()) throw Fault{"the top level is not an object"};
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
            for (const json& movement : list(animation, "mov_data", where))
                target->movements.push_back(readMovement(movement, *target, where, warnings));
        }
        // The atlases and their images are not read, but a file naming one outside the resource folder
        // is refused all the same: what it names is not to be trusted.
        bool atlases = false;
        for (const char* key : {"config_file_path", "config_png_path"}) {
            for (const json& path : list(root, key, key)) {
                if (!path.is_string() || path.get_ref<const std::string&>().empty()) continue;
                std::string why;
                if (FileUtils::getInstance()->resolveRelative(file, path.get<std::string>(), &why).empty())
                    throw Fault{std::string(key) + " entry '" + path.get<std::string>() +
                                "' is refused: " + why};
                atlases = atlases || std::strcmp(key, "config_file_path") == 0;
            }
        }
        if (atlases && warnings)
            warnings->push_back(
                "texture atlases (\"config_file_path\") are not read: displays load as the "
                "image files of their names");
        for (ArmatureData& armature : armatures)
            out->push_back(std::move(armature));
        return true;
    } catch (const Fault& fault) {
        if (error) *error = fault.message;
        return false;
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace cocos2d
