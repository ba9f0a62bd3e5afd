// Every real particle and armature file in the folder of real files (made by the real tools of these
// formats, kept outside the project and read where they lie) loads and draws, except the few that are
// known to lack an image and must be refused with their one line. Skipped when the folder is absent.
// The folder is GLIMMERHULL_REAL_FILES in the environment, else the one the build found.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/BoneDisplay.h"
#include "engine/base/Random.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/SpriteFrameCache.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;
namespace fs = std::filesystem;

namespace {

/// Files that cannot load, with the fragment their one line must hold: both name images their
/// repositories keep elsewhere. The armature still plays with those displays empty when a tool allows it.
const std::vector<std::pair<std::string, std::string>> kRefused = {
    {"ButterFly.plist", "butterfly.png"},
    {"AnimationOxType.ExportJson", "is in none of its texture atlases"},
};

/// The classic linear congruential generator the game installs, so that particles spread as in play.
unsigned g_state = 1;
int nextRandom() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

std::string realFolder() {
    if (const char* env = std::getenv("GLIMMERHULL_REAL_FILES")) return env;
    return GLIMMERHULL_REAL_FILES;
}

/// The files of `kind` ("particles" or "armatures") under the folder, sorted.
std::vector<fs::path> filesOf(const std::string& kind, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path root = fs::path(realFolder()) / kind;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

const std::string* refusal(const fs::path& file) {
    for (const auto& [name, fragment] : kRefused)
        if (file.filename() == name) return &fragment;
    return nullptr;
}

class RealFilesTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        std::error_code ec;
        if (!fs::is_directory(realFolder(), ec)) GTEST_SKIP() << "no real files at " << realFolder();
        OffscreenViewTest::SetUp();
        _saved = FileUtils::getInstance()->getSearchPaths();
        g_state = 1;
        setRandomSource(&nextRandom);
    }
    void TearDown() override {
        if (!view) return;
        FileUtils::getInstance()->setSearchPaths(_saved);
        setRandomSource(nullptr);
        ArmatureDataManager::destroyInstance();
        OffscreenViewTest::TearDown();
    }
    /// Makes the file's folder the only resource folder and returns the file's resource path.
    std::string useFolderOf(const fs::path& file) {
        FileUtils::getInstance()->setSearchPaths({file.parent_path().string()});
        return file.filename().string();
    }

private:
    std::vector<std::string> _saved;
};

TEST_F(RealFilesTest, EveryParticleFileLoadsAndDraws) {
    const std::vector<fs::path> files = filesOf("particles", ".plist");
    EXPECT_GE(files.size(), 27u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string resource = useFolderOf(file);
        const std::string* refused = refusal(file);
        testing::internal::CaptureStderr();
        ParticleSystemQuad* system = ParticleSystemQuad::create(resource);
        const std::string err = testing::internal::GetCapturedStderr();
        if (refused) {
            EXPECT_EQ(system, nullptr);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(*refused), std::string::npos) << err;
            continue;
        }
        ASSERT_NE(system, nullptr) << err;
        system->setPosition(640, 360);
        // Within two seconds it shows particles in a frame that draws them.
        long drawn = 0;
        for (int frame = 0; frame < 120 && drawn == 0; ++frame) {
            system->update(1.0f / 60);
            if (system->getParticleCount() > 0) drawn = drawNodes({system});
        }
        EXPECT_GT(drawn, 0) << "nothing drawn";
    }
}

TEST_F(RealFilesTest, EveryArmatureLoadsAndEachMovementPlaysAndDraws) {
    const std::vector<fs::path> files = filesOf("armatures", ".ExportJson");
    EXPECT_GE(files.size(), 7u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string resource = useFolderOf(file);
        const std::string* refused = refusal(file);
        testing::internal::CaptureStderr();
        const bool added = ArmatureDataManager::getInstance()->addArmatureFileInfo(resource);
        const std::string err = testing::internal::GetCapturedStderr();
        if (refused) {
            EXPECT_FALSE(added);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(*refused), std::string::npos) << err;
            // A viewer may show the rest of it, the missing displays empty.
            ArmatureDataManager::getInstance()->setMissingDisplaysAllowed(true);
            testing::internal::CaptureStderr();
            const bool shown = ArmatureDataManager::getInstance()->addArmatureFileInfo(resource);
            testing::internal::GetCapturedStderr();
            ArmatureDataManager::getInstance()->setMissingDisplaysAllowed(false);
            ASSERT_TRUE(shown);
        } else {
            ASSERT_TRUE(added) << err;
        }
        // The armature is named after the file in every real export.
        Armature* armature = Armature::create(file.stem().string());
        ASSERT_NE(armature, nullptr);
        const ArmatureData* data = armature->getArmatureData();
        ASSERT_GT(data->movements.size(), 0u);
        armature->setPosition(640, 360);
        for (int m = 0; m < static_cast<int>(data->movements.size()); ++m) {
            SCOPED_TRACE(data->movements[static_cast<size_t>(m)].name);
            armature->getAnimation()->playWithIndex(m);
            std::set<std::vector<float>> poses;
            long drawn = 0;
            const int frames = std::min(240, data->movements[static_cast<size_t>(m)].duration * 2 + 2);
            for (int frame = 0; frame < frames; ++frame) {
                armature->update(1.0f / 60);
                std::vector<float> pose;
                for (size_t b = 0; b < armature->getBoneCount(); ++b) {
                    const Affine2D& w = armature->getBoneAt(b)->getWorldTransform();
                    pose.insert(pose.end(), {w.a, w.b, w.c, w.d, w.tx, w.ty,
                                             static_cast<float>(armature->getBoneAt(b)->getDisplayIndex())});
                }
                poses.insert(pose);
                if (frame % 8 == 0) drawn += drawNodes({armature});
            }
            EXPECT_GT(drawn, 0) << "nothing drawn";
            if (data->movements[static_cast<size_t>(m)].duration > 1) {
                EXPECT_GT(poses.size(), 1u) << "frozen";
            }
        }
    }
}

}  // namespace
