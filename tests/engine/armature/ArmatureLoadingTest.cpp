// Reading armature files: the game's own file, loading twice, and files that are missing, broken or
// absurd.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ArmatureFixture.h"
#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/Bone.h"
#include "engine/armature/BoneDisplay.h"
#include "engine/textures/Texture2D.h"

using namespace cocos2d;
using armaturetest::ArmatureTest;
using armaturetest::kGameFile;
using nlohmann::json;

namespace {

// Counts newline characters, so text after the last newline is not counted: "a\nb" gives 1 and an
// empty capture gives 0. Comparing with 1 therefore checks that a refusal printed one finished
// line.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Turns the parent's index into its name so that it can be compared with a readable table. A
// negative index marks a bone without a parent and gives an empty string.
std::string parentName(const Armature* armature, const Bone* bone) {
    const int parent = bone->getParentIndex();
    // The sign test has to come before the cast, because -1 as a size_t would be a huge index.
    return parent < 0 ? std::string() : armature->getBoneAt(static_cast<size_t>(parent))->getName();
}

}  // namespace

// Reads the real resource file rather than one written by the fixture, so a change to the bones,
// the size of the body image or the first movement of that file has to be matched here.
TEST_F(ArmatureTest, GameFileGivesThePlanetFaceWithItsBones) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(kGameFile));
    Armature* armature = Armature::create("planetface");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getResourceName(), "planetface");

    struct Expected {
        const char* bone;
        const char* parent;
    };
    // One row per bone of the file; an empty parent stands for the root, as parentName() returns
    // it.
    const Expected expected[] = {{"body", ""},      {"face", "body"},     {"eye_l", "face"},
                                 {"eye_r", "face"}, {"pupil_l", "eye_l"}, {"pupil_r", "eye_r"},
                                 {"mouth", "face"}};
    // The loop below looks up only the names in the table, so this count is what catches an
    // additional bone in the file.
    ASSERT_EQ(armature->getBoneCount(), std::size(expected));
    for (const Expected& e : expected) {
        const Bone* bone = armature->getBone(e.bone);
        ASSERT_NE(bone, nullptr) << "no bone " << e.bone;
        EXPECT_EQ(parentName(armature, bone), e.parent) << "parent of " << e.bone;
    }
    // Parents come before their children, so one pass places every bone.
    for (size_t i = 0; i < armature->getBoneCount(); ++i)
        EXPECT_LT(armature->getBoneAt(i)->getParentIndex(), static_cast<int>(i)) << "bone " << i;

    // The body image covers the asteroid's circle at the game's scale: 242 points at scale 1.
    const BoneDisplay* body = armature->getBone("body")->getDisplay(0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getTexture()->getContentSize().width, 242);
    // The resource name is the image's path from the resource root, in the same directory as
    // kGameFile.
    EXPECT_EQ(body->getResourceName(), "animations/planetface/body.png");
    // Every image fits a shared texture page, so asteroids batch with the part sprites.
    for (size_t i = 0; i < armature->getBoneCount(); ++i) {
        const Bone* bone = armature->getBoneAt(i);
        for (size_t d = 0; d < bone->getDisplayCount(); ++d) {
            const Texture2D* texture = bone->getDisplay(static_cast<int>(d))->getTexture();
            EXPECT_LE(std::max(texture->getPixelsWide(), texture->getPixelsHigh()), 512)
                << texture->getPath();
        }
    }

    const ArmatureData* data = armature->getArmatureData();
    // Stops the test here if the list is empty, since the next lines read movements[0].
    ASSERT_GE(data->movements.size(), 1u);
    EXPECT_TRUE(data->movements[0].loop);
    EXPECT_GE(data->movements[0].duration, 30) << "the idle movement is a short loop of its own";
}

// A repeated load counts as success and is silent: each of the 15 further calls must return true,
// and together they may print nothing.
TEST_F(ArmatureTest, LoadingAFileTwiceKeepsTheFirstReading) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ASSERT_TRUE(manager->addArmatureFileInfo(kGameFile));
    const ArmatureData* first = manager->getArmatureData("planetface");
    // Made before the repeated loads, so that it can be compared with an armature made after them;
    // both must point to the same ArmatureData.
    Armature* before = Armature::create("planetface");
    ASSERT_NE(before, nullptr);

    testing::internal::CaptureStderr();
    for (int asteroid = 0; asteroid < 15; ++asteroid)
        EXPECT_TRUE(manager->addArmatureFileInfo(kGameFile));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Compares addresses, not contents: a second reading that gave equal data in a new object
    // would fail here.
    EXPECT_EQ(manager->getArmatureData("planetface"), first) << "the file was read again";
    Armature* after = Armature::create("planetface");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getArmatureData(), before->getArmatureData());
    EXPECT_EQ(after->getBoneCount(), before->getBoneCount());
}

TEST_F(ArmatureTest, ArmaturesOutliveTheManager) {
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(kGameFile));
    Armature* armature = Armature::create("planetface");
    ASSERT_NE(armature, nullptr);
    // A reference of the test's own keeps the armature alive until the matching release() at the
    // end.
    armature->retain();
    // The manager goes while the armature is still in use, so the armature's data must not depend
    // on the manager's lifetime. TearDown() calls destroyInstance() again, which therefore has to
    // work when there is no instance left.
    ArmatureDataManager::destroyInstance();
    // The bones still read their data: under the sanitizers a dangling read fails here.
    armature->getAnimation()->playWithIndex(0, -1, 1);
    armature->update(0.5f);
    EXPECT_EQ(armature->getBone("mouth")->getName(), "mouth");
    armature->release();
}

// Each broken file fails to load with exactly one line on standard error naming it, and adds nothing.
TEST_F(ArmatureTest, BrokenFilesAreRefusedWithOneLine) {
    // A valid image, so that the noimage case fails on its second display and not on its first.
    // The nulbyte case needs it too: a name cut off at the NUL would be "ok.png", which exists, so
    // only a check of the whole name refuses it.
    ASSERT_TRUE(folder->writeSolidPng("bad/ok.png", 4, 4, Color4B(255, 255, 255, 255)));
    // The bone list is an explicit json::array() so that it starts as an empty list for push_back
    // to fill. The 2000 bones must be refused, while AbsurdValuesAreBounded loads 1000, so the
    // loader's limit has to lie between the two.
    json tooMany = {{"armature_data", {{{"name", "many"}, {"bone_data", json::array()}}}}};
    for (int i = 0; i < 2000; ++i)
        tooMany["armature_data"][0]["bone_data"].push_back({{"name", "b" + std::to_string(i)}});

    // Gives a file with one armature, one bone and one image display called `name`. In these
    // initializer lists, pairs that begin with a string become an object, and the additional
    // braces around them make the one-element lists. dump() writes a NUL as an escape, so the file
    // stays valid JSON and the loader still receives the byte.
    auto withDisplay = [](const std::string& name) {
        return json{
            {"armature_data",
             {{{"name", "x"},
               {"bone_data", {{{"name", "a"}, {"display_data", {{{"name", name}, {"displayType", 0}}}}}}}}}}}
            .dump();
    };
    // Puts a single path in the list under `key`. The bone list is empty, so no display is
    // involved and the refusal has to come from the path itself.
    auto withConfig = [](const char* key, const std::string& path) {
        return json{{"armature_data", {{{"name", "x"}, {"bone_data", json::array()}}}}, {key, {path}}}.dump();
    };
    // A display entry made of 100000 nested lists inside an otherwise ordinary file. The expected
    // message is "not an object", so the text must get through the parser and be refused for the
    // entry's type, without running out of stack on the way.
    const std::string deepDisplays =
        R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a", "display_data": [)" +
        std::string(100000, '[') + std::string(100000, ']') + "]}]}]}";
    struct Case {
        const char* file;
        std::string text;
        const char* mentions;
        bool written = true;  ///< false: the file is not written
    };
    // Wherever a case gets as far as naming an armature, the name is "x", or "many" for the
    // oversized one, which lets two lookups after the loop cover the whole table. A new case
    // should keep to these names.
    const std::vector<Case> cases = {
        {"bad/missing.ExportJson", "", "cannot be read", false},
        {"bad/empty.ExportJson", "", "not valid JSON"},
        {"bad/binary.ExportJson", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not valid JSON"},
        {"bad/wrongentry.ExportJson", R"({"armature_data": [5]})", "not an object"},
        {"bad/wrongbone.ExportJson", R"({"armature_data": [{"name": "x", "bone_data": ["a"]}]})",
         "not an object"},
        {"bad/wrongdisplays.ExportJson",
         R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a", "display_data": 3}]}]})",
         "not a list"},
        {"bad/wronganimation.ExportJson", R"({"armature_data": [], "animation_data": [[]]})",
         "not an object"},
        {"bad/deepdisplay.ExportJson", deepDisplays, "not an object"},
        // Image and atlas names stay inside the resource folder.
        {"bad/escape.ExportJson", withDisplay("../../etc/passwd"), "climbs out"},
        {"bad/backslash.ExportJson", withDisplay("..\\..\\ok.png"), "climbs out"},
        {"bad/absolute.ExportJson", withDisplay("/etc/passwd"), "absolute"},
        // Not "nul.*": that is a device name on Windows, whatever the extension.
        {"bad/nulbyte.ExportJson", withDisplay(std::string("ok.png\0../../x", 15)), "NUL"},
        {"bad/atlas.ExportJson", withConfig("config_file_path", "../../atlas.plist"), "climbs out"},
        {"bad/atlasimage.ExportJson", withConfig("config_png_path", "/etc/shadow"), "absolute"},
        {"bad/broken.ExportJson", R"({"armature_data": [{"name": "x", "bone_data": [)", "not valid JSON"},
        {"bad/list.ExportJson", "[1, 2, 3]", "top level"},
        {"bad/nothing.ExportJson", R"({"animation_data": []})", "armature_data"},
        {"bad/notlist.ExportJson", R"({"armature_data": 5})", "not a list"},
        {"bad/bones.ExportJson", R"({"armature_data": [{"name": "x", "bone_data": {"a": 1}}]})",
         "not a list"},
        {"bad/unnamed.ExportJson", R"({"armature_data": [{"bone_data": []}]})", "no name"},
        {"bad/orphan.ExportJson",
         R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a", "parent": "ghost"}]}]})", "ghost"},
        {"bad/cycle.ExportJson",
         R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a", "parent": "b"},
             {"name": "b", "parent": "c"}, {"name": "c", "parent": "a"}, {"name": "d"}]}]})",
         "cycle"},
        {"bad/twice.ExportJson",
         R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a"}, {"name": "a"}]}]})", "two bones"},
        {"bad/noimage.ExportJson",
         R"({"armature_data": [{"name": "x", "bone_data": [{"name": "a", "display_data": [
             {"name": "ok.png", "displayType": 0}, {"name": "gone.png", "displayType": 0}]}]}]})",
         "gone.png"},
        {"bad/many.ExportJson", tooMany.dump(), "2000 bones"},
        {"bad/deep.ExportJson", std::string(200000, '[') + std::string(200000, ']'), "top level"},
    };
    // All cases share one manager, so anything a refused file leaves behind is still there for the
    // lookups at the end.
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (const Case& c : cases) {
        // The missing file is not written and must fail as unreadable, whereas the empty one
        // exists without content and must fail as invalid JSON.
        if (c.written) {
            ASSERT_TRUE(folder->writeText(c.file, c.text));
        }
        // The capture surrounds the load alone, so the line count covers nothing but the loader's
        // own output.
        testing::internal::CaptureStderr();
        const bool loaded = manager->addArmatureFileInfo(c.file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded) << c.file;
        EXPECT_EQ(lineCount(err), 1) << c.file << ": " << err;
        // The missing-image case names the image; the cache's line is about that file.
        const std::string named =
            std::string(c.file).find("noimage") != std::string::npos ? "gone.png" : c.file;
        EXPECT_NE(err.find(named), std::string::npos) << c.file << ": " << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.file << ": " << err;
    }
    // Some files fail late, such as noimage, whose first display is found before the second is
    // missed. Nothing of such a half-read file may stay registered.
    EXPECT_EQ(manager->getArmatureData("x"), nullptr) << "a refused file added an armature";
    EXPECT_EQ(manager->getArmatureData("many"), nullptr);
}

TEST_F(ArmatureTest, UnknownArmatureOrMovementGivesNullWithOneLine) {
    // A failed ASSERT inside writeRig() leaves only that function, so the check on the load below
    // is what stops the test when the rig was not written.
    writeRig();
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(armaturetest::kRigFile));

    testing::internal::CaptureStderr();
    Armature* none = Armature::create("nobody");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find("nobody"), std::string::npos) << err;

    Armature* rig = Armature::create("rig");
    ASSERT_NE(rig, nullptr);
    // The rig has four movements, 0 to 3, so 4 is the first index past the end and -1 the last one
    // before the start.
    for (int index : {-1, 4, 1 << 30}) {
        testing::internal::CaptureStderr();
        rig->getAnimation()->playWithIndex(index, -1, 1);
        err = testing::internal::GetCapturedStderr();
        // No movement has been started on this rig, so this shows that a refused index starts
        // nothing; it does not cover a movement already running.
        EXPECT_FALSE(rig->getAnimation()->isPlaying()) << "index " << index;
        EXPECT_EQ(lineCount(err), 1) << "index " << index << ": " << err;
    }
    testing::internal::CaptureStderr();
    rig->getAnimation()->play("dance");
    err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rig->getAnimation()->isPlaying());
    EXPECT_NE(err.find("dance"), std::string::npos) << err;
}

// Values far outside sense load, play and stay finite, in bounded time.
TEST_F(ArmatureTest, AbsurdValuesAreBounded) {
    ASSERT_TRUE(folder->writeSolidPng("odd/dot.png", 2, 2, Color4B(255, 255, 255, 255)));
    // The names "b999" and "b998" further down are written out for a chain of 1000, so they have
    // to change together with this number.
    constexpr int kChain = 1000;
    json bones = json::array();
    // A chain of bones each one point right of its parent, listed children first.
    for (int i = kChain - 1; i >= 0; --i) {
        json bone = {{"name", "b" + std::to_string(i)}, {"x", 1}};
        // b0 gets no parent and is the root. As the list starts with b999, the loader has to
        // reorder all the bones to put parents first.
        if (i > 0) bone["parent"] = "b" + std::to_string(i - 1);
        // Only the tip has a display, and only one, so index 0 is the single valid display index
        // in the frames below.
        if (i == kChain - 1) bone["display_data"] = {{{"name", "dot.png"}, {"displayType", 0}}};
        bones.push_back(bone);
    }
    // 1e300 and -1e39 are beyond the range of a float (about 3.4e38) and 1e12 is beyond a 32-bit
    // int. The display indices 99999 and -7 name no display, and the frame at -50 is both negative
    // and listed last, out of order.
    json frames = {{{"fi", 0}, {"x", 1e300}, {"cX", -1e39}, {"dI", 99999}},
                   {{"fi", 1e12}, {"x", 5}, {"kX", 1e20}, {"dI", -7}},
                   {{"fi", -50}, {"y", 3}}};
    // Each movement breaks a different end of the ranges: "huge" has a length no int can hold and
    // a negative blend, "negative" a length and speed below zero, and "empty" no length, no speed
    // and a bone that does not exist.
    json movements = {
        {{"name", "huge"},
         {"dr", 1e30},
         {"sc", 1e30},
         {"to", -7},
         {"mov_bone_data", {{{"name", "b999"}, {"frame_data", frames}}}}},
        {{"name", "negative"},
         {"dr", -5},
         {"sc", -3},
         {"to", 1e9},
         {"mov_bone_data", {{{"name", "b999"}, {"frame_data", frames}}}}},
        {{"name", "empty"}, {"dr", 0}, {"mov_bone_data", {{{"name", "nobody"}, {"frame_data", frames}}}}},
    };
    json file = {{"armature_data", {{{"name", "odd"}, {"bone_data", bones}}}},
                 {"animation_data", {{{"name", "odd"}, {"mov_data", movements}}}}};
    ASSERT_TRUE(folder->writeText("odd/odd.ExportJson", file.dump()));

    // An unknown bone in a movement earns a remark but does not refuse the file, unlike an unknown
    // parent in the bone list.
    testing::internal::CaptureStderr();
    const bool loaded = ArmatureDataManager::getInstance()->addArmatureFileInfo("odd/odd.ExportJson");
    testing::internal::GetCapturedStderr();  // the unknown bone "nobody" is remarked on
    // Checked only after the capture has ended: a fatal failure returns at once, and a capture
    // left open would break the next test that starts one.
    ASSERT_TRUE(loaded);
    Armature* odd = Armature::create("odd");
    ASSERT_NE(odd, nullptr);
    // b0 itself stands 1 point from the origin, so b998, the 999th bone, must stand at 999.
    ASSERT_EQ(odd->getBoneCount(), static_cast<size_t>(kChain));
    // The chain adds up, one point per bone.
    EXPECT_FLOAT_EQ(odd->getBone("b998")->getWorldTransform().tx, static_cast<float>(kChain - 1));

    // The written values must have been corrected on loading: lengths of -5 and 0 to at least 1, a
    // speed of -3 to something positive, a blend of -7 to at least 0. "empty" gives no speed, so
    // its default has to be positive as well.
    for (const MovementData& m : odd->getArmatureData()->movements) {
        EXPECT_GE(m.duration, 1) << m.name;
        EXPECT_GT(m.speed, 0.0f) << m.name;
        EXPECT_GE(m.blendFrames, 0) << m.name;
    }
    // The ordinary step at the end matters: a NaN or infinity once added to the playback position
    // would stay there, and this step shows that playback still works after the bad ones.
    const float steps[] = {1.0f / 60, 1e9f, -1.0f, std::nanf(""), INFINITY, 1.0f / 60};
    // The bound is the number of movements written above; a fourth one is not played unless it is
    // raised.
    for (int movement = 0; movement < 3; ++movement) {
        odd->getAnimation()->playWithIndex(movement, -1, 1);
        for (float dt : steps) {
            odd->update(dt);
            const float frame = odd->getAnimation()->getCurrentFrame();
            EXPECT_TRUE(std::isfinite(frame)) << "movement " << movement << " dt " << dt;
            const Bone* tip = odd->getBone("b999");
            EXPECT_TRUE(std::isfinite(tip->getWorldTransform().ty))
                << "movement " << movement << " dt " << dt;
            // A bone that shows nothing has index -1, so the -7 of the second frame must not reach
            // the bone as written.
            EXPECT_GE(tip->getDisplayIndex(), -1);
        }
    }
}
