#include "ArmatureFixture.h"

#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/Mat4.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace armaturetest {

void ArmatureTest::SetUp() {
    OffscreenViewTest::SetUp();
    folder = std::make_unique<ResourceFolder>("gh-armature-test");
    ASSERT_FALSE(folder->path().empty()) << "no temporary resource folder";
}

void ArmatureTest::TearDown() {
    cocos2d::ArmatureDataManager::destroyInstance();
    OffscreenViewTest::TearDown();
    folder.reset();
}

// The rig: a root bone at the origin and an "arm" bone 10 points to its right that shows a 20 x 10
// red image (display 0) or a 20 x 10 green one (display 1), its pivot at the image's left middle.
// Movements, each 10 frames long:
//   0 "reach": the arm tweens from its bind pose to x +100, y -40, scale x 3, a turn of 1 rad clockwise
//              (kX 1, kY -1), colour red
//              55 between frames 0 and 10; loops.
//   1 "swap":  the arm shows display 0, from frame 4 display 1, from frame 8 none; loops.
//   2 "once":  the arm tweens to x +20 by frame 10; plays once.
//   3 "blend": the arm holds x +60; blends in over 10 frames of its own.
void ArmatureTest::writeRig() {
    ASSERT_TRUE(folder->writeSolidPng("rig/red.png", 20, 10, cocos2d::Color4B(255, 0, 0, 255)));
    ASSERT_TRUE(folder->writeSolidPng("rig/green.png", 20, 10, cocos2d::Color4B(0, 255, 0, 255)));
    const char* text = R"({
  "armature_data": [{"name": "rig", "bone_data": [
    {"name": "arm", "parent": "root", "x": 10, "y": 0, "z": 1,
     "display_data": [{"name": "red.png", "displayType": 0}, {"name": "green.png", "displayType": 0}]},
    {"name": "root", "x": 0, "y": 0}
  ]}],
  "animation_data": [{"name": "rig", "mov_data": [
    {"name": "reach", "dr": 10, "lp": true, "to": 0, "sc": 1, "mov_bone_data": [{"name": "arm", "frame_data": [
      {"fi": 10, "x": 100, "y": -40, "cX": 3, "kX": 1, "kY": -1, "color": {"a": 255, "r": 55, "g": 255, "b": 255}},
      {"fi": 0, "x": 0, "y": 0, "cX": 1, "kX": 0, "kY": 0}
    ]}]},
    {"name": "swap", "dr": 10, "lp": true, "mov_bone_data": [{"name": "arm", "frame_data": [
      {"fi": 0, "dI": 0}, {"fi": 4, "dI": 1}, {"fi": 8, "dI": -1}
    ]}]},
    {"name": "once", "dr": 10, "lp": false, "mov_bone_data": [{"name": "arm", "frame_data": [
      {"fi": 0, "x": 0}, {"fi": 10, "x": 20}
    ]}]},
    {"name": "blend", "dr": 10, "lp": true, "to": 10, "mov_bone_data": [{"name": "arm", "frame_data": [
      {"fi": 0, "x": 60}
    ]}]}
  ]}],
  "texture_data": [{"name": "red", "width": 20, "height": 10, "pX": 0, "pY": 0.5},
                   {"name": "green", "width": 20, "height": 10, "pX": 0, "pY": 0.5}],
  "config_file_path": [], "config_png_path": []
})";
    ASSERT_TRUE(folder->writeText(kRigFile, text));
}

}  // namespace armaturetest
