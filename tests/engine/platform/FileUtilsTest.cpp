// Finding and reading resource files through the search paths.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

using namespace cocos2d;
namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FileUtils::getInstance()->getSearchPaths();
        root = fs::temp_directory_path() / ("gh-fileutils-" + std::to_string(::getpid()));
        fs::create_directories(root / "first" / "sub");
        fs::create_directories(root / "second");
        write(root / "first" / "both.txt", "first");
        write(root / "second" / "both.txt", "second");
        write(root / "second" / "only-second.bin", std::string("a\0b", 3));
        write(root / "first" / "sub" / "nested.txt", "nested");
        FileUtils::getInstance()->setSearchPaths(
            {(root / "first").string(), (root / "second").string() + "/"});
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(saved);
        fs::remove_all(root);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::vector<std::string> saved;
    fs::path root;
};

TEST_F(FileUtilsTest, TheFirstSearchPathHoldingTheFileWins) {
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile("both.txt"), "first");
    EXPECT_EQ(files->getStringFromFile("sub/nested.txt"), "nested");
    EXPECT_EQ(files->fullPathForFilename("only-second.bin"), (root / "second" / "only-second.bin").string());
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(files->getContents("only-second.bin", &bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b'})) << "bytes come back as they are, NULs too";
}

TEST_F(FileUtilsTest, MissingFilesAndFoldersAreNotFound) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<unsigned char> bytes{1, 2, 3};
    EXPECT_FALSE(files->getContents("missing.png", &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(files->isFileExist("sub")) << "a folder is not a resource file";
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_EQ(files->getStringFromFile("missing.txt"), "");
}

TEST(FileUtilsDefaults, LooksNextToTheExecutableThenInTheInstallThenInTheSourceTree) {
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    const fs::path exeFolder = fs::canonical("/proc/self/exe").parent_path();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], (exeFolder / "Resources/").string());
    // bin/glimmerhull finds bin/../share/glimmerhull, written without the "..".
    EXPECT_EQ(paths[1], (exeFolder.parent_path() / "share/glimmerhull/").string());
    EXPECT_EQ(paths[2], std::string(GLIMMERHULL_SOURCE_RESOURCES) + "/");
}

}  // namespace
