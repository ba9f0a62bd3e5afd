// What real export files use beyond the basic rig: displays from texture atlases (turned and trimmed
// frames, separate images as the fallback), the skew convention of the export tools, the older frame
// format with durations, eased tweens, frame events, colour lists, hidden displays, per-display blends
// and the content scale. The atlases are made by the tests' atlas writer.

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
#include "engine/armature/TweenFunction.h"
#include "engine/platform/GL.h"
#include "engine/textures/SpriteFrameCache.h"
#include "tests/support/AtlasWriter.h"

using namespace cocos2d;
using armaturetest::ArmatureTest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kClear(0, 0, 0, 0);

void advanceFrames(Armature* armature, int frames) {
    for (int i = 0; i < frames; ++i)
        armature->update(kFrame);
}

class FeatureTest : public ArmatureTest {
protected:
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        ArmatureTest::TearDown();
    }
    /// Writes `json` as `file` and makes its armature `name`.
    Armature* load(const std::string& file, const std::string& json, const std::string& name) {
        if (!folder->writeText(file, json)) return nullptr;
        if (!ArmatureDataManager::getInstance()->addArmatureFileInfo(file)) return nullptr;
        return Armature::create(name);
    }
    /// A one-bone armature "a" whose bone "b" (bind values `bind`) shows red.png and blue.png; its one
    /// movement "m" of `duration` frames has the key frames `frames` and loops unless told.
    Armature* oneBone(const std::string& bind, const std::string& frames, int duration = 10,
                      const std::string& top = "", bool loop = true) {
        EXPECT_TRUE(folder->writeSolidPng("one/red.png", 10, 10, kRed));
        EXPECT_TRUE(folder->writeSolidPng("one/blue.png", 10, 10, kBlue));
        const std::string json = "{" + top + R"("armature_data": [{"name": "a", "bone_data": [
            {"name": "b", "parent": "", "x": 0, "y": 0)" +
                                 bind + R"(, "display_data": [
              {"name": "red.png", "displayType": 0}, {"name": "blue.png", "displayType": 0}]}]}],
          "animation_data": [{"name": "a", "mov_data": [{"name": "m", "dr": )" +
                                 std::to_string(duration) + ", \"lp\": " + (loop ? "true" : "false") +
                                 R"(, "mov_bone_data": [{"name": "b", "frame_data": [)" + frames + "]}]}]}]}";
        return load("one/one" + std::to_string(++_files) + ".ExportJson", json, "a");
    }

private:
    int _files = 0;
};

TEST_F(FeatureTest, DisplaysComeFromTheFilesAtlasesThenFromImageFiles) {
    // An atlas with a turned and trimmed frame (red on the left half of its 20 x 10 original, blue on
    // the right), and an image beside the file for the display no atlas holds.
    testsupport::AtlasFrameLayout turned;
    turned.name = "parts/half.png";
    turned.width = 20;
    turned.height = 10;
    turned.rotated = true;
    turned.trim[0] = 1;  // one transparent column cut on the left
    turned.paint = [](int x, int) { return x == 0 ? kClear : x < 10 ? kRed : kBlue; };
    ASSERT_TRUE(testsupport::writeAtlas(*folder, "atl/atl.plist", "atl/atl.png", 2, {turned}));
    ASSERT_TRUE(folder->writeSolidPng("atl/loose.png", 8, 8, kBlue));
    Armature* armature = load("atl/atl.ExportJson", R"({
      "armature_data": [{"name": "atl", "bone_data": [
        {"name": "b", "parent": "", "x": 0, "y": 0, "display_data": [
          {"name": "parts/half.png", "displayType": 0}, {"name": "loose.png", "displayType": 0}]}]}],
      "animation_data": [], "config_file_path": ["atl.plist"], "config_png_path": ["atl.png"]})",
                              "atl");
    ASSERT_NE(armature, nullptr);
    const ArmatureData* data = armature->getArmatureData();
    EXPECT_EQ(data->bones[0].displays[0].atlasPath, "atl/atl.plist");
    EXPECT_EQ(data->bones[0].displays[1].atlasPath, "") << "not in the atlas: the image file";
    BoneDisplay* display = armature->getBone("b")->getDisplay(0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getContentSize(), Size(20, 10)) << "the original size";
    // The pivot (the middle of the original) on the armature's origin: red left of it, blue right.
    armature->setPosition(400, 300);
    armature->setScale(4);
    drawNodes({armature});
    EXPECT_EQ(testsupport::readPixel(400 - 20, 300).r, 255);
    EXPECT_EQ(testsupport::readPixel(400 + 20, 300).b, 255);
    EXPECT_EQ(testsupport::readPixel(400 - 38, 300).r, 0) << "the trimmed column stays empty";
}

TEST_F(FeatureTest, AFileWhoseDisplayIsNowhereIsRefusedWithOneLine) {
    testsupport::AtlasFrameLayout frame;
    frame.name = "in.png";
    frame.width = frame.height = 4;
    frame.paint = testsupport::solid(kRed);
    ASSERT_TRUE(testsupport::writeAtlas(*folder, "gone/a.plist", "gone/a.png", 0, {frame}));
    ASSERT_TRUE(folder->writeText("gone/a.ExportJson", R"({
      "armature_data": [{"name": "g", "bone_data": [{"name": "b", "display_data": [
        {"name": "in.png", "displayType": 0}, {"name": "out.png", "displayType": 0}]}]}],
      "config_file_path": ["a.plist"]})"));
    ASSERT_TRUE(
        folder->writeText("gone/lying.plist", "<plist><dict><key>frames</key><string/></dict></plist>"));
    ASSERT_TRUE(folder->writeText("gone/b.ExportJson", R"({
      "armature_data": [{"name": "h", "bone_data": [{"name": "b", "display_data": [
        {"name": "in.png", "displayType": 0}]}]}], "config_file_path": ["lying.plist"]})"));
    for (const char* file : {"gone/a.ExportJson", "gone/b.ExportJson"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ArmatureDataManager::getInstance()->addArmatureFileInfo(file));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(file), std::string::npos) << err;
    }
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("g"), nullptr);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("h"), nullptr);

    // A tool that shows what it can: the missing display is an empty slot, said in one line.
    ArmatureDataManager::getInstance()->setMissingDisplaysAllowed(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("gone/a.ExportJson"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("out.png"), std::string::npos) << err;
    EXPECT_NE(err.find("it shows nothing"), std::string::npos) << err;
    Armature* shown = Armature::create("g");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getBone("b")->getDisplayCount(), 2u);
    EXPECT_NE(shown->getBone("b")->getDisplay(0), nullptr);
    EXPECT_EQ(shown->getBone("b")->getDisplay(1), nullptr);
}

TEST_F(FeatureTest, SkewsWrittenAsTheExportToolsWriteARotationTurnWithoutShearing) {
    for (float r : {0.3f, -1.2f, 3.0f}) {
        Armature* armature =
            oneBone(", \"kX\": " + std::to_string(r) + ", \"kY\": " + std::to_string(-r), R"({"fi": 0})");
        ASSERT_NE(armature, nullptr);
        const Affine2D& w = armature->getBone("b")->getWorldTransform();
        // A turn of r clockwise: the x axis goes to (cos r, -sin r), the y axis to (sin r, cos r).
        EXPECT_NEAR(w.a, std::cos(r), 1e-4f);
        EXPECT_NEAR(w.b, -std::sin(r), 1e-4f);
        EXPECT_NEAR(w.c, std::sin(r), 1e-4f);
        EXPECT_NEAR(w.d, std::cos(r), 1e-4f);
        EXPECT_NEAR(w.a * w.c + w.b * w.d, 0.0f, 1e-4f) << "the axes stay perpendicular";
    }
    // A tween from just below pi to just above -pi turns the short way, through pi.
    Armature* armature =
        oneBone("", R"({"fi": 0, "kX": 3.0, "kY": -3.0}, {"fi": 10, "kX": -3.0, "kY": 3.0})");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->playWithIndex(0);
    advanceFrames(armature, 5);
    EXPECT_NEAR(armature->getBone("b")->getWorldTransform().a, -1.0f, 1e-3f) << "half way is a half turn";
}

TEST_F(FeatureTest, TheOlderFormatStartsEachFrameWhereThePreviousEnded) {
    Armature* armature =
        oneBone("", R"({"dr": 4, "x": 0, "dI": 0}, {"dr": 6, "x": 40, "dI": 1}, {"dr": 1, "x": 0})");
    ASSERT_NE(armature, nullptr);
    const MovementData& movement = armature->getArmatureData()->movements[0];
    ASSERT_EQ(movement.bones[0].frames.size(), 3u);
    EXPECT_EQ(movement.bones[0].frames[1].index, 4);
    EXPECT_EQ(movement.bones[0].frames[2].index, 10);
    armature->getAnimation()->playWithIndex(0);
    advanceFrames(armature, 2);
    EXPECT_NEAR(armature->getBone("b")->getWorldTransform().tx, 20.0f, 0.5f) << "half way to frame 4";
    advanceFrames(armature, 3);
    EXPECT_EQ(armature->getBone("b")->getDisplayIndex(), 1);
}

TEST_F(FeatureTest, EasedTweensFollowTheirCurve) {
    // Quadratic in (4), back out (26), a custom bezier, and linear for an unknown number.
    struct Case {
        const char* easing;
        float expected;  ///< x at frame 5 of 10, going from 0 to 100
    };
    const std::vector<Case> cases = {
        {R"("twE": 4)", 25.0f},
        {R"("twE": 26)", 100.0f * TweenFunction::ease(TweenEasing::BACK_OUT, 0.5f)},
        {R"("twE": -1, "twEP": [0, 1, 0, 1])",
         100.0f * TweenFunction::ease(TweenEasing::CUSTOM, 0.5f, std::vector<float>{0, 1, 0, 1}.data())},
        {R"("twE": 999)", 50.0f},
        {R"("twE": -1, "twEP": [5, 0])", 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.easing);
        Armature* armature =
            oneBone("", std::string(R"({"fi": 0, "x": 0, )") + c.easing + R"(}, {"fi": 10, "x": 100})");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->playWithIndex(0);
        advanceFrames(armature, 5);
        EXPECT_NEAR(armature->getBone("b")->getWorldTransform().tx, c.expected, 0.5f);
    }
    // The curves themselves: ends fixed, known midpoints, overshoot where the family overshoots.
    for (int e = -1; e <= static_cast<int>(TweenEasing::BOUNCE_IN_OUT); ++e) {
        const float params[4] = {0.25f, 0.1f, 0.25f, 1.0f};
        EXPECT_EQ(TweenFunction::ease(static_cast<TweenEasing>(e), 0.0f, params), 0.0f) << e;
        EXPECT_EQ(TweenFunction::ease(static_cast<TweenEasing>(e), 1.0f, params), 1.0f) << e;
        EXPECT_TRUE(std::isfinite(TweenFunction::ease(static_cast<TweenEasing>(e), 0.37f, params))) << e;
    }
    EXPECT_NEAR(TweenFunction::ease(TweenEasing::SINE_OUT, 0.5f), std::sin(0.785398f), 1e-5f);
    EXPECT_NEAR(TweenFunction::ease(TweenEasing::CUBIC_IN_OUT, 0.25f), 0.0625f, 1e-5f);
    EXPECT_NEAR(TweenFunction::ease(TweenEasing::BOUNCE_OUT, 1.0f / 2.75f), 1.0f, 1e-4f);
    EXPECT_GT(TweenFunction::ease(TweenEasing::BACK_OUT, 0.7f), 1.0f);
    EXPECT_LT(TweenFunction::ease(TweenEasing::BACK_IN, 0.2f), 0.0f);
}

TEST_F(FeatureTest, FrameEventsArriveOnceWhenPlaybackReachesThem) {
    Armature* armature =
        oneBone("", R"({"fi": 0, "evt": "start"}, {"fi": 3, "evt": "step"}, {"fi": 7, "evt": "fire"})");
    ASSERT_NE(armature, nullptr);
    std::vector<std::string> heard;
    std::vector<ArmatureAnimation::MovementEventType> movements;
    armature->getAnimation()->setFrameEventCallFunc(
        [&](Bone* bone, const std::string& name, int origin, int) {
            EXPECT_EQ(bone, armature->getBone("b"));
            heard.push_back(name + "@" + std::to_string(origin));
        });
    armature->getAnimation()->setMovementEventCallFunc(
        [&](Armature*, ArmatureAnimation::MovementEventType type, const std::string& id) {
            EXPECT_EQ(id, "m");
            movements.push_back(type);
        });
    armature->getAnimation()->playWithIndex(0);
    advanceFrames(armature, 4);
    EXPECT_EQ(heard, (std::vector<std::string>{"start@0", "step@3"}));
    advanceFrames(armature, 7);  // past frame 10: the loop starts again
    EXPECT_EQ(heard, (std::vector<std::string>{"start@0", "step@3", "fire@7", "start@0"}));
    EXPECT_EQ(movements, (std::vector<ArmatureAnimation::MovementEventType>{
                             ArmatureAnimation::MovementEventType::START,
                             ArmatureAnimation::MovementEventType::LOOP_COMPLETE}));
    // One long step passes every event once; a callback that plays another movement ends the delivery.
    heard.clear();
    armature->getAnimation()->playWithIndex(0, 0, 0);
    armature->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string& name, int, int) {
        heard.push_back(name);
        if (name == "step") armature->getAnimation()->playWithIndex(0, 0, 0);
    });
    armature->update(9 * kFrame);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "step"}));
    movements.clear();
    armature->getAnimation()->setFrameEventCallFunc(nullptr);
    armature->update(20 * kFrame);
    EXPECT_EQ(movements.back(), ArmatureAnimation::MovementEventType::COMPLETE);
}

TEST_F(FeatureTest, ColourListsHiddenDisplaysBlendsAndContentScale) {
    // A colour given as a one-element list fades to alpha 0; the bone hides (dI -1000) from frame 6.
    Armature* armature = oneBone(", \"dI\": -1000",
                                 R"({"fi": 0, "color": [{"a": 255, "r": 255, "g": 255, "b": 255}]},
                                    {"fi": 4, "bd_src": 1, "bd_dst": 1, "color": [{"a": 0, "r": 0, "g": 0, "b": 0}]},
                                    {"fi": 6, "dI": -1})",
                                 10, R"("content_scale": 2.0, )");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    EXPECT_EQ(bone->getDisplayIndex(), -1) << "the bind pose hides the bone";
    EXPECT_FALSE(bone->getDisplay(0)->isVisible());
    armature->getAnimation()->playWithIndex(0);
    advanceFrames(armature, 2);
    EXPECT_EQ(bone->getDisplayIndex(), 0);
    EXPECT_NEAR(bone->getDisplay(0)->getOpacity(), 128, 2);
    EXPECT_EQ(bone->getDisplay(0)->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    advanceFrames(armature, 2);
    EXPECT_EQ(bone->getDisplay(0)->getOpacity(), 0);
    EXPECT_EQ(bone->getDisplay(0)->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE})) << "the frame's blend";
    advanceFrames(armature, 2);
    EXPECT_EQ(bone->getDisplayIndex(), -1);
    EXPECT_NEAR(bone->getWorldTransform().a, 0.5f, 1e-6f) << "content scale 2 shows the file at half size";

    // The bone's blend type: 8 adds; a blend that names no GL factor is ignored.
    Armature* added = oneBone(", \"bl\": 8", R"({"fi": 0, "bd_src": 12345, "bd_dst": 1})");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getBone("b")->getDisplay(0)->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
    EXPECT_NEAR(added->getBone("b")->getWorldTransform().a, 1.0f, 1e-6f) << "no content scale: 1";
}

}  // namespace

TEST_F(FeatureTest, AMovementShowsOnlyTheBonesItAnimates) {
    // A card: its face bone and its background bone; "back" animates the background alone, as the
    // export tool writes a card's back, and the face must not show through it.
    ASSERT_TRUE(folder->writeSolidPng("card/face.png", 10, 10, kRed));
    ASSERT_TRUE(folder->writeSolidPng("card/back.png", 10, 10, kBlue));
    Armature* card = load("card/card.ExportJson", R"({"armature_data": [{"name": "card", "bone_data": [
        {"name": "bg", "x": 0, "y": 0, "z": 0, "display_data": [{"name": "back.png", "displayType": 0}]},
        {"name": "face", "x": 0, "y": 0, "z": 1, "display_data": [{"name": "face.png", "displayType": 0}]}]}],
      "animation_data": [{"name": "card", "mov_data": [
        {"name": "front", "dr": 1, "lp": false, "mov_bone_data": [
          {"name": "bg", "frame_data": [{"fi": 0, "dI": 0}]}, {"name": "face", "frame_data": [{"fi": 0, "dI": 0}]}]},
        {"name": "back", "dr": 1, "lp": false, "mov_bone_data": [
          {"name": "bg", "frame_data": [{"fi": 0, "dI": 0}]}, {"name": "face", "frame_data": []}]}]}]})",
                          "card");
    ASSERT_NE(card, nullptr);
    Bone* face = card->getBone("face");
    EXPECT_EQ(face->getDisplayIndex(), 0) << "before any movement every bone shows its bind display";
    card->getAnimation()->play("back");
    advanceFrames(card, 1);
    EXPECT_EQ(face->getDisplayIndex(), -1) << "a bone the movement leaves out is hidden";
    EXPECT_FALSE(face->getDisplay(0)->isVisible());
    EXPECT_EQ(card->getBone("bg")->getDisplayIndex(), 0);
    card->getAnimation()->play("front");
    advanceFrames(card, 1);
    EXPECT_EQ(face->getDisplayIndex(), 0) << "and shows again in a movement that animates it";
    EXPECT_TRUE(face->getDisplay(0)->isVisible());
}
