// Finding and reading resource files through the search paths.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "tests/support/TempFolder.h"

using namespace cocos2d;
namespace fs = std::filesystem;

namespace {

// Checks how names are resolved to files: relative ones against an ordered list of folders,
// absolute ones directly, and how the program's folder is judged portable. The search paths live
// in one shared FileUtils instance, so a test that replaces them saves the old list and puts it
// back; the test of the default paths reads that same list and would fail on leftovers. The tests
// that need files build them in a temporary folder and remove it at the end.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FileUtils::getInstance()->getSearchPaths();
        root = fs::u8path(testsupport::makeTempFolder("gh-fileutils"));
        // Stops before the folders are made: with an empty root, "first/sub" would be created
        // relative to the working folder. GoogleTest then skips the test body but still runs
        // TearDown, which is why the search paths are saved first.
        ASSERT_FALSE(root.empty());
        fs::create_directories(root / "first" / "sub");
        fs::create_directories(root / "second");
        // The same name with different content in each folder, so the text read back tells which
        // folder was used.
        write(root / "first" / "both.txt", "first");
        write(root / "second" / "both.txt", "second");
        // The explicit length 3 keeps the NUL and the "b"; built from the pointer alone, the
        // string would end after "a".
        write(root / "second" / "only-second.bin", std::string("a\0b", 3));
        write(root / "first" / "sub" / "nested.txt", "nested");
        // One folder is given without a trailing slash and one with it, so both spellings have to
        // work.
        FileUtils::getInstance()->setSearchPaths(
            {(root / "first").generic_u8string(), (root / "second").generic_u8string() + "/"});
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(saved);
        fs::remove_all(root);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        // Binary mode stops Windows from rewriting line ends, and the temporary stream closes at
        // the end of the statement, so the bytes are on disk before a test reads them.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::vector<std::string> saved;
    fs::path root;
};

TEST_F(FileUtilsTest, TheFirstSearchPathHoldingTheFileWins) {
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile("both.txt"), "first");
    EXPECT_EQ(files->getStringFromFile("sub/nested.txt"), "nested");
    // The first folder lacks this file, so the search goes on to the second; the result has a
    // single slash at the join although that folder was given with one.
    EXPECT_EQ(files->fullPathForFilename("only-second.bin"),
              (root / "second" / "only-second.bin").generic_u8string());
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(files->getContents("only-second.bin", &bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b'})) << "bytes come back as they are, NULs too";
}

TEST_F(FileUtilsTest, MissingFilesAndFoldersAreNotFound) {
    FileUtils* files = FileUtils::getInstance();
    // Filled beforehand so that the check below proves a failed read empties the buffer.
    std::vector<unsigned char> bytes{1, 2, 3};
    EXPECT_FALSE(files->getContents("missing.png", &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(files->isFileExist("sub")) << "a folder is not a resource file";
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_EQ(files->getStringFromFile("missing.txt"), "");
}

TEST(FileUtilsDefaults, LooksNextToTheExecutableThenInTheInstallThenInTheSourceTree) {
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    // This very program's folder, as the system names it.
    const fs::path program = fs::u8path(::testing::internal::GetArgvs().at(0));
    // Makes a relative program path absolute and resolves links; it throws if the path names no
    // existing file.
    const fs::path exeFolder = fs::canonical(program).parent_path();
#ifdef GLIMMERHULL_SOURCE_RESOURCES
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2], std::string(GLIMMERHULL_SOURCE_RESOURCES) + "/");
#else
    ASSERT_EQ(paths.size(), 2u) << "a cross-built program does not look where it was built";
#endif
    EXPECT_EQ(paths[0], (exeFolder / "Resources/").generic_u8string());
    // bin/glimmerhull finds bin/../share/glimmerhull, written without the "..".
    EXPECT_EQ(paths[1], (exeFolder.parent_path() / "share/glimmerhull/").generic_u8string());
}

TEST(FileUtilsPaths, AbsolutePathsOfEachSystem) {
#ifdef _WIN32
    const bool onWindows = true;
#else
    const bool onWindows = false;
#endif
    // A leading slash or backslash counts on every system, a drive letter only on Windows and only
    // with a separator after it: "C:x.png" is relative to the drive's current folder.
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"/usr/share/x.png", true},
        {"\\x.png", true},
        {"\\\\server\\share\\x.png", true},
        {"C:\\Games\\x.png", onWindows},
        {"c:/Games/x.png", onWindows},
        {"C:x.png", false},
        {"Resources/x.png", false},
        {"x.png", false},
        {"", false},
        {"1:/x.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::isAbsolutePath(c.path), c.absolute) << c.path;
}

TEST_F(FileUtilsTest, AnAbsolutePathIsReadAsItIs) {
    const std::string path = (root / "second" / "only-second.bin").generic_u8string();
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename(path), path);
    // An absolute path skips the search but must still exist, otherwise the result is empty.
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename(path + ".missing"), "");
}

TEST(FileUtilsPaths, FoldersWithSpacesAndNonAsciiNamesAreSearched) {
    const fs::path root = fs::u8path(testsupport::makeTempFolder("gh-fileutils"));
    ASSERT_FALSE(root.empty());
    const fs::path folder = root / fs::u8path(u8"Mes jeux \u00e9t\u00e9 \u6e38\u620f");
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "a.txt", std::ios::binary) << "found";
    FileUtils* files = FileUtils::getInstance();
    // A copy, so it keeps the old list once setSearchPaths has replaced it.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({folder.generic_u8string()});
    EXPECT_EQ(files->getStringFromFile("sub/a.txt"), "found");
    EXPECT_EQ(files->fullPathForFilename("sub/a.txt"), folder.generic_u8string() + "/sub/a.txt");
    files->setSearchPaths(saved);
    fs::remove_all(root);
}

// A copy of the game with portable.txt beside the program keeps what it writes in its own folder; any
// other folder leaves the user's folder in charge.
TEST(FileUtilsPortable, OnlyAPortableTxtFileBesideTheProgramMakesItsFolderTheWritableOne) {
    const fs::path root = fs::u8path(testsupport::makeTempFolder("gh-portable"));
    ASSERT_FALSE(root.empty());
    struct Case {
        const char* folder;
        const char* entry;  // what the folder holds: a file, a folder named portable.txt, or nothing
        bool isFolder;
        bool portable;
    };
    const Case cases[] = {
        {"with-file", "portable.txt", false, true},
        {u8"\u0416 \u00e9t\u00e9", "portable.txt", false, true},
        {"with-other-file", "portable.txt.bak", false, false},
        {"with-folder", "portable.txt", true, false},
        {"empty", nullptr, false, false},
    };
    for (const Case& c : cases) {
        const fs::path folder = root / fs::u8path(c.folder);
        fs::create_directories(folder);
        if (c.entry && c.isFolder) fs::create_directories(folder / c.entry);
        // An empty file is enough, since only its name and kind matter; the null entry of the last
        // case creates nothing.
        if (c.entry && !c.isFolder) std::ofstream(folder / c.entry) << "";
        const std::string programFolder = folder.generic_u8string() + "/";
        const std::string expected = c.portable ? programFolder : "";
        EXPECT_EQ(FileUtils::portableFolder(programFolder), expected)
            << "folder " << c.folder << " holding " << (c.entry ? c.entry : "nothing");
    }
    EXPECT_EQ(FileUtils::portableFolder(""), "") << "no program folder known";
    fs::remove_all(root);
}

}  // namespace
