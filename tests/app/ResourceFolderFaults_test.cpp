// The game's resource folder where players put games: read-only (a system install, a locked share) and
// under a path with spaces and letters beyond ASCII. The game starts from it, plays and draws, and leaves
// it exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "engine/platform/FileUtils.h"
#include "fixtures/GameTest.h"
#include "game/InvariantChecker.h"
#include "game/Player.h"

namespace {

namespace fs = std::filesystem;

/// Every file under `root` with its size and time of last change.
std::map<std::string, std::string> listing(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).u8string();
        std::string what = e.is_directory() ? "folder" : std::to_string(e.file_size());
        what += " " + std::to_string(e.last_write_time().time_since_epoch().count());
        files[name] = what;
    }
    return files;
}

void setWritable(const fs::path& root, bool writable) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::error_code ignored;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), write, writable ? fs::perm_options::add : fs::perm_options::remove,
                        ignored);
    fs::permissions(root, write, writable ? fs::perm_options::add : fs::perm_options::remove, ignored);
}

class ResourceFolderFaultsTest : public GameTest {
protected:
    void TearDown() override {
        GameTest::TearDown();
        cocos2d::FileUtils::getInstance()->setSearchPaths(saved_);
        if (!copy_.empty()) {
            setWritable(copy_, true);
            std::error_code ignored;
            fs::remove_all(copy_.parent_path(), ignored);
        }
    }
    /// A copy of the game's resources in `folder` (made under the temporary folder), made read-only, and
    /// the only folder the game looks in.
    fs::path readOnlyCopyIn(const std::string& folder) {
        cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
        saved_ = files->getSearchPaths();
        const fs::path original = fs::u8path(files->fullPathForFilename("field.png")).parent_path();
        copy_ = fs::temp_directory_path() / fs::u8path(folder) / "Resources";
        std::error_code ignored;
        fs::remove_all(copy_.parent_path(), ignored);
        fs::create_directories(copy_);
        fs::copy(original, copy_, fs::copy_options::recursive);
        setWritable(copy_, false);
        files->setSearchPaths({copy_.u8string()});
        return copy_;
    }

private:
    fs::path copy_;
    std::vector<std::string> saved_;
};

TEST_F(ResourceFolderFaultsTest, AReadOnlyFolderUnderSpacesAndNonAsciiLettersServesTheWholeGame) {
    const fs::path folder =
        readOnlyCopyIn(u8"Glimmerhull spiele \u00fcber N\u00e4chte \u2014 \u00e9t\u00e9 \u2605");
    const auto before = listing(folder);
    ASSERT_FALSE(before.empty());
    const fs::perms perms = fs::status(folder / "field.png").permissions();
    EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none) << "the copy is read-only";

    launch("0 0 connect\n310 0 +A\n");
    // Compared as normalised paths: on Windows the engine joins with '/', the folder has '\\'.
    EXPECT_EQ(fs::u8path(cocos2d::FileUtils::getInstance()->fullPathForFilename("field.png"))
                  .lexically_normal()
                  .u8string(),
              (folder / "field.png").lexically_normal().u8string())
        << "the files come from the copy";
    step(Player::kRespawnFrames + 30);
    renderFrame();
    ASSERT_TRUE(layer->players[0]->alive) << "the ship was built from the copy's images";
    EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "");
    EXPECT_EQ(listing(folder), before) << "nothing in the resource folder was written";
}

}  // namespace
