// Drawing armatures: displays are batched sprites, follow the node's placement and colour, and the
// armature animates itself while in the running scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureFixture.h"
#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/Bone.h"
#include "engine/armature/BoneDisplay.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace cocos2d;
using armaturetest::ArmatureTest;
using testsupport::readPixel;

namespace {

::testing::AssertionResult looksLike(Color4B actual, Color4B expected, int tolerance = 4) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

const Color4B kBlack(0, 0, 0, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);

}  // namespace

// The rig's arm image (20 x 10, pivot at its left middle, 10 points right of the origin) drawn under
// the armature node's position, scale and rotation.
TEST_F(ArmatureTest, DisplaysFollowTheNodesPlacement) {
    writeRig();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));
    Armature* rig = Armature::create("rig");
    ASSERT_NE(rig, nullptr);
    rig->setPosition(400, 300);
    rig->setScale(2.0f);

    drawNodes({rig});
    // Scaled twice: the image spans x 420..460, y 290..310.
    EXPECT_TRUE(looksLike(readPixel(440, 300), kRed));
    EXPECT_TRUE(looksLike(readPixel(415, 300), kBlack));
    EXPECT_TRUE(looksLike(readPixel(465, 300), kBlack));

    // Turned a quarter clockwise the arm hangs below the origin: x 390..410, y 240..280.
    rig->setRotation(90.0f);
    drawNodes({rig});
    EXPECT_TRUE(looksLike(readPixel(400, 260), kRed));
    EXPECT_TRUE(looksLike(readPixel(440, 300), kBlack));
}

TEST_F(ArmatureTest, DisplaysFollowTheNodesColourAndOpacity) {
    writeRig();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));
    Armature* rig = Armature::create("rig");
    ASSERT_NE(rig, nullptr);
    rig->setPosition(400, 300);
    rig->getAnimation()->playWithIndex(1, 0, 1);
    rig->update(4.0f / 60);  // the green display
    rig->setColor(Color3B(255, 128, 255));
    drawNodes({rig});
    EXPECT_TRUE(looksLike(readPixel(420, 300), Color4B(0, 128, 0, 255)));

    rig->setColor(Color3B::WHITE);
    rig->setOpacity(0);
    drawNodes({rig});
    EXPECT_TRUE(looksLike(readPixel(420, 300), kBlack)) << "a transparent armature still draws";

    // The node's colour holds through later frames of the animation.
    rig->setOpacity(255);
    rig->setColor(Color3B(128, 128, 128));
    rig->update(1.0f / 60);
    drawNodes({rig});
    EXPECT_TRUE(looksLike(readPixel(420, 300), Color4B(0, 128, 0, 255)));
}

// Fifteen asteroids and a part sprite of the same texture page share one draw call or very few.
TEST_F(ArmatureTest, FifteenPlanetFacesBatchWithSprites) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kGameFile));
    Scene* scene = Scene::create();
    long visibleDisplays = 0;
    for (int k = 0; k < 15; ++k) {
        Armature* face = Armature::create("planetface");
        ASSERT_NE(face, nullptr);
        face->getAnimation()->playWithIndex(0, -1, 1);
        face->setPosition(80.0f + 80.0f * k, 200.0f + 20.0f * (k % 5));
        face->setScale(1.5f * 2.2f / 266.0f * 24.0f);
        face->setRotation(24.0f * k);
        scene->addChild(face);
        for (size_t i = 0; i < face->getBoneCount(); ++i)
            if (face->getBoneAt(i)->getDisplayIndex() >= 0) ++visibleDisplays;
        if (k == 7) {
            Sprite* part = Sprite::create("field.png");
            ASSERT_NE(part, nullptr);
            part->setPosition(640, 600);
            scene->addChild(part);
        }
    }
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->runFrame(1.0f / 60);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_LE(renderer->getDrawnBatches(), 2) << "draw calls for fifteen armatures and a sprite";
    EXPECT_GE(renderer->getDrawnVertices(), 4 * (visibleDisplays + 1)) << "some displays were not drawn";

    // The body shows at an asteroid's centre and its colour is a rock's, not the background.
    const Color4B centre = readPixel(80 + 80 * 3, 200 + 20 * 3);
    EXPECT_GT(centre.r + centre.g + centre.b, 120) << "no planet at the centre of an asteroid";
}

TEST_F(ArmatureTest, AnimatesWhileInTheRunningScene) {
    writeRig();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));
    Armature* rig = Armature::create("rig");
    ASSERT_NE(rig, nullptr);
    rig->retain();  // frames drain the autorelease pool
    rig->getAnimation()->playWithIndex(0, -1, 1);
    Scene* scene = Scene::create();
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    director->runFrame(1.0f / 60, false);
    EXPECT_FLOAT_EQ(rig->getAnimation()->getCurrentFrame(), 0.0f) << "animated outside the scene";

    scene->addChild(rig);
    for (int i = 0; i < 3; ++i)
        director->runFrame(1.0f / 60, false);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 3.0f, 1e-3f) << "one step per frame in the scene";

    scene->removeChild(rig);
    director->runFrame(1.0f / 60, false);
    EXPECT_NEAR(rig->getAnimation()->getCurrentFrame(), 3.0f, 1e-3f) << "animated after leaving the scene";
    rig->release();
}

namespace {

/// What an armature's display sprites show, read as the node's children (no bone read, so no catch-up).
struct ShownDisplay {
    bool visible;
    int z;
    Color3B colour;
    GLubyte opacity;
    Affine2D placement;
};

std::vector<ShownDisplay> shownDisplays(const Armature& armature) {
    std::vector<ShownDisplay> shown;
    for (Node* child : armature.getChildren()) {
        const auto* display = dynamic_cast<const BoneDisplay*>(child);
        if (!display) continue;
        shown.push_back(ShownDisplay{display->isVisible(), display->getLocalZOrder(), display->getColor(),
                                     display->getOpacity(), display->getPlacement()});
    }
    return shown;
}

/// Empty when `a` and `b` show the same, or the first difference.
std::string firstDifference(const std::vector<ShownDisplay>& a, const std::vector<ShownDisplay>& b) {
    if (a.size() != b.size())
        return "displays " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const ShownDisplay &x = a[i], &y = b[i];
        const Affine2D &p = x.placement, &q = y.placement;
        if (x.visible != y.visible) return "display " + std::to_string(i) + ": shown differs";
        if (!x.visible) continue;
        if (x.z != y.z || x.colour != y.colour || x.opacity != y.opacity)
            return "display " + std::to_string(i) + ": order, colour or opacity differs";
        if (p.a != q.a || p.b != q.b || p.c != q.c || p.d != q.d || p.tx != q.tx || p.ty != q.ty)
            return "display " + std::to_string(i) + ": placed at (" + std::to_string(p.tx) + ", " +
                   std::to_string(p.ty) + ") and (" + std::to_string(q.tx) + ", " + std::to_string(q.ty) +
                   ")";
    }
    return "";
}

}  // namespace

// Updates only move the animation on; drawing poses and places. A face drawn only now and then shows,
// when drawn, exactly what a face read after every update shows, through a blend-in, a movement played
// anew with a blend, the blinks and a colour change made between draws.
TEST_F(ArmatureTest, AFaceDrawnNowAndThenShowsWhatOneReadEveryFrameShows) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kGameFile));
    Armature* everyFrame = Armature::create("planetface");
    Armature* nowAndThen = Armature::create("planetface");
    ASSERT_NE(everyFrame, nullptr);
    ASSERT_NE(nowAndThen, nullptr);
    for (Armature* face : {everyFrame, nowAndThen}) {
        face->setPosition(400, 300);
        face->getAnimation()->playWithIndex(0, 12, 1);
    }
    int compared = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        for (Armature* face : {everyFrame, nowAndThen}) {
            if (frame == 150) face->getAnimation()->playWithIndex(0, 20, 1);
            if (frame == 260) face->setColor(Color3B(200, 120, 90));
            face->update(1.0f / 60);
        }
        // The first face catches up through a bone read every frame, as game code reading it would.
        ASSERT_NE(everyFrame->getBoneAt(0), nullptr);
        everyFrame->getBoneAt(0)->getDisplay(0);
        if (frame % 37 != 0 && frame != 151) continue;
        drawNodes({nowAndThen});
        const std::string difference =
            firstDifference(shownDisplays(*everyFrame), shownDisplays(*nowAndThen));
        EXPECT_EQ(difference, "") << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, 11) << "draws compared";
}

// A bone read between updates sees the pose of the latest update, not the one last drawn.
TEST_F(ArmatureTest, BoneReadsSeeTheLatestUpdateWithoutADraw) {
    writeRig();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));
    Armature* rig = Armature::create("rig");
    ASSERT_NE(rig, nullptr);
    rig->getAnimation()->playWithIndex(1, 0, 1);
    Bone* arm = rig->getBoneAt(rig->getBoneCount() - 1);
    ASSERT_NE(arm, nullptr);
    const int before = arm->getDisplayIndex();
    rig->update(4.0f / 60);  // the green display
    const int after = arm->getDisplayIndex();
    EXPECT_NE(after, before) << "display index after the update that changes it";
    ASSERT_NE(arm->getDisplay(after), nullptr);
    EXPECT_TRUE(arm->getDisplay(after)->isVisible()) << "display " << after << " after the update";
}
