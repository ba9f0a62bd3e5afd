// Names that one resource file gives for another (a particle file's texture, an armature's images and
// atlases) resolve against the naming file's folder and never leave the resource folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

using namespace cocos2d;

namespace {

// Runs tables of base file, name and expected path through resolveRelative, where an empty
// expected path means the name must be refused with an error holding `reason`. The fixture swaps
// in two fixed search paths, one nested in the other, and puts the old ones back afterwards,
// because FileUtils is shared by the whole program. One table takes its bases from resource paths,
// the other from absolute paths. A last test checks how printable() replaces control characters.
struct Case {
    const char* what;
    std::string base;
    std::string name;
    std::string resolved;  ///< empty: refused
    const char* reason;    ///< part of the error when refused
};

class ContainmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FileUtils::getInstance()->getSearchPaths();
        // The second folder lies inside the first, so a base file can belong to both. One is
        // written without a closing slash and one with it. Nothing here creates these folders.
        FileUtils::getInstance()->setSearchPaths({"/srv/game/Resources", "/srv/game/Resources/extra/"});
    }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(saved); }

    static void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Filled beforehand so that a refusal which forgets to set the error fails the search
            // for `reason`.
            std::string error = "left over";
            const std::string got = FileUtils::getInstance()->resolveRelative(c.base, c.name, &error);
            EXPECT_EQ(got, c.resolved) << c.what << ": \"" << c.name << "\" from \"" << c.base << "\"";
            // A refused case needs a `reason` of its own, since searching for an empty text would
            // succeed on any error. The error is not looked at when a name resolves.
            if (c.resolved.empty()) {
                EXPECT_NE(error.find(c.reason), std::string::npos)
                    << c.what << ": error \"" << error << "\", expected to mention \"" << c.reason << "\"";
                // The error must stay on one line even when the name itself holds a newline, as
                // "fire\n.png" does.
                EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": \"" << error << "\"";
            }
        }
    }

    std::vector<std::string> saved;
};

TEST_F(ContainmentTest, NamesFromAResourcePathStayUnderTheResourceRoot) {
    const std::string base = "particles/fire.plist";
    // From "particles/fire.plist" one ".." reaches the root, so "../cow.png" gives "cow.png" and
    // "../../x.png" is refused. "a/../../../x.png" goes one down and three up, again one too many.
    // The NUL case passes its length, 16, to keep the bytes after the NUL.
    run({
        {"plain name", base, "fire.png", "particles/fire.png", ""},
        {"sub folder", base, "glow/fire.png", "particles/glow/fire.png", ""},
        {"up and down again, inside", base, "a/../b.png", "particles/b.png", ""},
        {"up to the root, still inside", base, "../cow.png", "cow.png", ""},
        {"dots and doubled slashes", base, "./glow//./fire.png", "particles/glow/fire.png", ""},
        {"backslashes as written on Windows", base, "glow\\fire.png", "particles/glow/fire.png", ""},
        {"base at the root", "fire.plist", "fire.png", "fire.png", ""},
        {"climbs out", "fire.plist", "../x", "", "climbs out"},
        {"climbs out from a sub folder", base, "../../x.png", "", "climbs out"},
        {"climbs out after going down", base, "a/../../../x.png", "", "climbs out"},
        {"backslash climb", "fire.plist", "..\\x", "", "climbs out"},
        {"absolute", base, "/etc/passwd", "", "absolute"},
        {"absolute with backslash", base, "\\etc\\passwd", "", "absolute"},
        {"drive letter", base, "C:\\Windows\\win.ini", "", "absolute"},
        {"empty", base, "", "", "empty"},
        {"NUL byte", base, std::string("fire.png\0../../x", 16), "", "NUL"},
        {"newline", base, "fire\n.png", "", "control character"},
        {"a folder", base, "glow/", "", "folder"},
        {"the folder itself", base, "..", "", "folder"},
        {"only dots", base, "glow/..", "", "folder"},
        {"a dot at the end", base, "glow/.", "", "folder"},
    });
}

TEST_F(ContainmentTest, AbsoluteBaseFilesAreConfinedToTheSearchPathHoldingThem) {
    // The innermost search path sets the limit: "../c.png" from "extra/b.plist" would land in
    // Resources, itself a search path, and is still refused. A base outside them all is held to
    // its own folder, here "/tmp/scratch".
    run({
        {"inside a search path", "/srv/game/Resources/particles/fire.plist", "../cow.png",
         "/srv/game/Resources/cow.png", ""},
        {"innermost search path", "/srv/game/Resources/extra/a/b.plist", "../c.png",
         "/srv/game/Resources/extra/c.png", ""},
        {"out of the innermost search path", "/srv/game/Resources/extra/b.plist", "../c.png", "",
         "climbs out"},
        {"out of a search path", "/srv/game/Resources/fire.plist", "../secret", "", "climbs out"},
        {"outside every search path: its own folder", "/tmp/scratch/fire.plist", "glow/fire.png",
         "/tmp/scratch/glow/fire.png", ""},
        {"outside every search path, climbing", "/tmp/scratch/fire.plist", "../x.png", "", "climbs out"},
    });
}

TEST(FileUtilsPrintable, ControlCharactersBecomeQuestionMarks) {
    // The length of 7 carries the text past its NUL. Newline, carriage return, NUL and 0x7f each
    // become one "?", so the result also has 7 characters.
    EXPECT_EQ(FileUtils::printable(std::string("a\nb\r\0c\x7f", 7)), "a?b??c?");
    EXPECT_EQ(FileUtils::printable("plain name.png"), "plain name.png");
}

}  // namespace
