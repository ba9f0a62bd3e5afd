// Feeds arbitrary bytes to the armature file reader: the JSON parse and its reading into armature data,
// then checks what was read against the promises of ArmatureData. The reader never touches the disk;
// image names are resolved against the file's folder and only checked for containment here.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureFileReader.h"
#include "engine/armature/TweenFunction.h"

namespace {

using namespace cocos2d;

// The reader's verdict on one input decides which rules apply. A refusal must carry a reason and
// leave no armatures behind, while an accepted file is walked from each armature through its
// atlases, bones and displays to its movements and key frames. A broken rule ends the process in
// check, so a return means that the input kept them all.
constexpr const char* kFile = "animations/fuzz/fuzz.ExportJson";

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "armature_fuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built with an explicit length because the input has no terminator and may hold zero bytes,
    // which stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ArmatureData> armatures;
    std::string error;
    std::vector<std::string> warnings;
    if (!ArmatureFileReader::parse(text, kFile, &armatures, &error, &warnings)) {
        check(!error.empty(), "a refused file has no reason");
        check(armatures.empty(), "a refused file added armatures");
        return 0;
    }
    // Judges only how the path begins: "../a.png" and "/a.png" fail, "a/../b.png" passes. Empty
    // passes too, so a name that must exist needs its own test.
    auto inside = [](const std::string& path) {
        return path.empty() || (path.front() != '/' && path.compare(0, 3, "../") != 0);
    };
    for (const ArmatureData& armature : armatures) {
        check(armature.bones.size() <= static_cast<size_t>(ArmatureFileReader::kMaxBones), "too many bones");
        // NaN fails both comparisons, so it is caught here as well.
        check(armature.contentScale >= 0.01f && armature.contentScale <= 100.0f,
              "a content scale out of bounds");
        for (const AtlasRef& atlas : armature.atlases)
            check(!atlas.plist.empty() && inside(atlas.plist) && inside(atlas.image),
                  "an atlas left the resource folder");
        for (size_t i = 0; i < armature.bones.size(); ++i) {
            const BoneData& bone = armature.bones[i];
            // Bone 0 can only have -1, bone 3 anything from -1 to 2. This order rules out cycles
            // and lets one forward pass meet parents first.
            check(bone.parent >= -1 && bone.parent < static_cast<int>(i), "a parent after its child");
            for (const DisplayData& display : bone.displays) {
                const std::string& path = display.imagePath;
                check(path.empty() || (path.front() != '/' && path.compare(0, 3, "../") != 0),
                      "an image left the resource folder");
            }
        }
        for (const MovementData& movement : armature.movements) {
            check(movement.duration >= 1 && movement.duration <= ArmatureFileReader::kMaxFrames,
                  "a movement's length is out of bounds");
            check(movement.speed > 0.0f && movement.speed <= ArmatureFileReader::kMaxSpeed,
                  "a movement's speed is out of bounds");
            check(movement.blendFrames >= 0, "negative blend frames");
            for (const MovementBoneData& bone : movement.bones) {
                check(bone.bone >= 0 && bone.bone < static_cast<int>(armature.bones.size()),
                      "a movement animates a bone that does not exist");
                for (size_t f = 0; f < bone.frames.size(); ++f) {
                    // Both ends count: a duration of 10 allows indices 0 to 10.
                    check(bone.frames[f].index >= 0 && bone.frames[f].index <= movement.duration,
                          "a key frame outside its movement");
                    // Equal indices are allowed, so 0, 5, 5, 9 passes. Testing f == 0 first keeps
                    // f - 1 from wrapping around.
                    check(f == 0 || bone.frames[f - 1].index <= bone.frames[f].index,
                          "key frames out of order");
                    const FrameData& frame = bone.frames[f];
                    // Must precede the ease calls below, and relies on CUSTOM and BOUNCE_IN_OUT
                    // being the lowest and highest enumerators.
                    check(frame.easing >= TweenEasing::CUSTOM && frame.easing <= TweenEasing::BOUNCE_IN_OUT,
                          "an easing outside the known curves");
                    // Samples both ends and two points between, using the parameters as read,
                    // since extreme values could overflow to infinity or NaN.
                    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
                        check(std::isfinite(TweenFunction::ease(frame.easing, t, frame.easingParams)),
                              "an easing gives no number");
                }
            }
        }
    }
    return 0;
}
