// Playing movements: tweening between key frames, display changes, looping, playing once and blending
// in, on the small rig of the fixture and on the game's planet face.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArmatureFixture.h"
#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/Bone.h"
#include "engine/armature/BoneDisplay.h"

using namespace cocos2d;
using armaturetest::ArmatureTest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void advanceFrames(Armature* armature, int frames) {
    for (int i = 0; i < frames; ++i)
        armature->update(kFrame);
}

/// Every bone's placement and shown display, for comparing whole poses.
struct Snapshot {
    std::vector<Affine2D> world;
    std::vector<int> display;
    std::vector<Color4B> color;
};

Snapshot snapshot(const Armature* armature) {
    Snapshot s;
    for (size_t i = 0; i < armature->getBoneCount(); ++i) {
        const Bone* bone = armature->getBoneAt(i);
        s.world.push_back(bone->getWorldTransform());
        s.display.push_back(bone->getDisplayIndex());
        s.color.push_back(bone->getPose().color);
    }
    return s;
}

/// How far apart two poses are.
struct PoseDifference {
    float transform = 0.0f;  ///< largest difference of a transform entry
    int colour = 0;          ///< largest difference of a colour channel, 0..255
    int displays = 0;        ///< bones that show another display
    bool any(float tolerance) const { return transform > tolerance || colour > 1 || displays > 0; }
};

PoseDifference poseDifference(const Snapshot& a, const Snapshot& b) {
    PoseDifference diff;
    for (size_t i = 0; i < a.world.size(); ++i) {
        const Affine2D &p = a.world[i], &q = b.world[i];
        for (float d : {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d, p.tx - q.tx, p.ty - q.ty})
            diff.transform = std::max(diff.transform, std::fabs(d));
        const Color4B &x = a.color[i], &y = b.color[i];
        for (int d : {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a})
            diff.colour = std::max(diff.colour, std::abs(d));
        if (a.display[i] != b.display[i]) ++diff.displays;
    }
    return diff;
}

class RigTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        writeRig();
        ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));
        rig = Armature::create("rig");
        ASSERT_NE(rig, nullptr);
        arm = rig->getBone("arm");
        ASSERT_NE(arm, nullptr);
    }
    Armature* rig = nullptr;
    Bone* arm = nullptr;
};

// Faces of one file share the pose of a frame between them: a face playing in step with another shows
// its pose exactly, and one started later shows at each frame what the first showed at that frame.
TEST_F(ArmatureTest, FacesOfOneFileEachShowTheirOwnFrame) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kGameFile));
    Armature* first = Armature::create("planetface");
    Armature* inStep = Armature::create("planetface");
    Armature* later = Armature::create("planetface");
    ASSERT_TRUE(first && inStep && later);
    first->getAnimation()->playWithIndex(0, -1, 1);
    inStep->getAnimation()->playWithIndex(0, -1, 1);
    constexpr int kLag = 10, kFrames = 60;
    std::vector<Snapshot> seen;
    for (int f = 0; f < kFrames + kLag; ++f) {
        if (f == kLag) later->getAnimation()->playWithIndex(0, -1, 1);
        // Updated in turn, as the scheduler does: the later face between the two in step.
        first->update(kFrame);
        if (f >= kLag) later->update(kFrame);
        inStep->update(kFrame);
        seen.push_back(snapshot(first));
        const PoseDifference step = poseDifference(seen.back(), snapshot(inStep));
        EXPECT_FALSE(step.any(0.0f)) << "frame " << f << ": the face in step differs by " << step.transform;
        if (f >= kLag) {
            const PoseDifference lag = poseDifference(seen[static_cast<size_t>(f - kLag)], snapshot(later));
            EXPECT_FALSE(lag.any(0.0f))
                << "frame " << f << ": the later face differs from the first's frame " << f - kLag << " by "
                << lag.transform << ", " << lag.displays << " displays";
        }
    }
}

}  // namespace

TEST_F(RigTest, BindPoseBeforeAnyMovement) {
    EXPECT_EQ(arm->getParentIndex(), 0) << "the arm's parent 'root' comes first though listed after it";
    const Affine2D& w = arm->getWorldTransform();
    EXPECT_FLOAT_EQ(w.tx, 10.0f);
    EXPECT_FLOAT_EQ(w.ty, 0.0f);
    EXPECT_FLOAT_EQ(w.a, 1.0f);
    EXPECT_EQ(arm->getDisplayIndex(), 0);
}

TEST_F(RigTest, HalfWayBetweenKeyFramesIsTheMidpoint) {
    rig->getAnimation()->playWithIndex(0, -1, 1);
    advanceFrames(rig, 5);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 5.0f, 1e-3f);
    const Affine2D& w = arm->getWorldTransform();
    // Bind x 10 plus half of 100; half of -40; scale 1 -> 3 gives 2; skews 0 -> 1 rad give 0.5.
    EXPECT_NEAR(w.tx, 60.0f, 1e-2f);
    EXPECT_NEAR(w.ty, -20.0f, 1e-2f);
    EXPECT_NEAR(w.a, 2.0f * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(w.b, -2.0f * std::sin(0.5f), 1e-3f) << "positive skew turns clockwise";
    EXPECT_NEAR(w.c, std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(w.d, std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(arm->getPose().color.r, 155, 1);
    // The shown sprite carries the bone's colour.
    EXPECT_NEAR(arm->getDisplay(0)->getColor().r, 155, 1);
}

TEST_F(RigTest, SpeedScaleAndMovementSpeedScaleTheFrames) {
    rig->getAnimation()->playWithIndex(0, -1, 1);
    rig->getAnimation()->setSpeedScale(0.5f);
    advanceFrames(rig, 4);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 2.0f, 1e-3f);
    EXPECT_NEAR(arm->getWorldTransform().tx, 30.0f, 1e-2f);
}

TEST_F(RigTest, DisplayIndexChangesTheShownImage) {
    rig->getAnimation()->playWithIndex(1, -1, 1);
    struct Step {
        int frame;
        int display;
        const char* image;  ///< the one visible sprite's image, or null for none
    };
    const Step steps[] = {{0, 0, "rig/red.png"},   {3, 0, "rig/red.png"}, {4, 1, "rig/green.png"},
                          {7, 1, "rig/green.png"}, {8, -1, nullptr},      {10, 0, "rig/red.png"}};
    int at = 0;
    for (const Step& step : steps) {
        advanceFrames(rig, step.frame - at);
        at = step.frame;
        EXPECT_EQ(arm->getDisplayIndex(), step.display) << "frame " << step.frame;
        std::string visible;
        int visibleCount = 0;
        for (int d = 0; d < 2; ++d)
            if (arm->getDisplay(d)->isVisible()) {
                visible = arm->getDisplay(d)->getResourceName();
                ++visibleCount;
            }
        EXPECT_EQ(visibleCount, step.image ? 1 : 0) << "frame " << step.frame;
        EXPECT_EQ(visible, step.image ? step.image : "") << "frame " << step.frame;
    }
}

TEST_F(RigTest, PlayingOnceStopsOnTheLastFrame) {
    rig->getAnimation()->playWithIndex(2, -1, -1);
    advanceFrames(rig, 15);
    EXPECT_FALSE(rig->getAnimation()->isPlaying());
    EXPECT_NEAR(arm->getWorldTransform().tx, 30.0f, 1e-3f) << "bind 10 + the last frame's 20";
    // The same movement looped when asked to.
    rig->getAnimation()->playWithIndex(2, -1, 1);
    advanceFrames(rig, 15);
    EXPECT_TRUE(rig->getAnimation()->isPlaying());
    EXPECT_NEAR(arm->getWorldTransform().tx, 20.0f, 1e-2f) << "frame 5 of the second round";
}

TEST_F(RigTest, BlendInTweensFromThePreviousPose) {
    rig->getAnimation()->playWithIndex(0, -1, 1);
    advanceFrames(rig, 10);                        // back at the loop start: the arm in its bind pose
    rig->getAnimation()->playWithIndex(3, -1, 1);  // its own 10 frames of blending toward x +60
    EXPECT_NEAR(arm->getWorldTransform().tx, 10.0f, 1e-2f);
    advanceFrames(rig, 5);
    EXPECT_NEAR(arm->getWorldTransform().tx, 40.0f, 1e-2f) << "half way from 10 to 70";
    advanceFrames(rig, 5);
    EXPECT_NEAR(arm->getWorldTransform().tx, 70.0f, 1e-2f);

    // A blend time of 0 given by the caller jumps at once.
    rig->getAnimation()->playWithIndex(2, 0, 1);
    EXPECT_NEAR(arm->getWorldTransform().tx, 10.0f, 1e-3f);
}

TEST_F(RigTest, StopAndPauseHoldThePose) {
    rig->getAnimation()->playWithIndex(0, -1, 1);
    advanceFrames(rig, 2);
    rig->getAnimation()->pause();
    advanceFrames(rig, 3);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 2.0f, 1e-3f);
    rig->getAnimation()->resume();
    advanceFrames(rig, 3);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 5.0f, 1e-3f);
    rig->getAnimation()->stop();
    advanceFrames(rig, 3);
    EXPECT_FALSE(rig->getAnimation()->isPlaying());
    EXPECT_NEAR(arm->getWorldTransform().tx, 60.0f, 1e-2f);
}

// The game plays the first movement with its own blend time, looping: one movement length later the
// face is back in the same pose, and in between it moves.
TEST_F(ArmatureTest, PlanetFaceLoopsItsFirstMovement) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kGameFile));
    Armature* face = Armature::create("planetface");
    ASSERT_NE(face, nullptr);
    face->getAnimation()->playWithIndex(0, -1, 1);
    const MovementData& movement = face->getArmatureData()->movements[0];
    const int length = static_cast<int>(std::ceil(movement.duration / movement.speed));

    advanceFrames(face, movement.blendFrames + 7);
    const Snapshot start = snapshot(face);
    bool moved = false, blinked = false;
    for (int f = 0; f < length; ++f) {
        advanceFrames(face, 1);
        moved = moved || poseDifference(start, snapshot(face)).any(0.5f);
        blinked = blinked || face->getBone("eye_l")->getDisplayIndex() == 1;
    }
    EXPECT_TRUE(face->getAnimation()->isPlaying());
    // Colours may round one step apart; transforms agree to a hundredth of a point.
    const PoseDifference diff = poseDifference(start, snapshot(face));
    EXPECT_FALSE(diff.any(1e-2f)) << "after " << length << " frames: transforms differ by " << diff.transform
                                  << ", colours by " << diff.colour << ", " << diff.displays << " displays";
    EXPECT_TRUE(moved) << "the face holds still through its whole loop";
    EXPECT_TRUE(blinked) << "the eyes never close";
}
