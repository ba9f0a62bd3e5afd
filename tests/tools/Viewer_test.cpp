// The asset viewer from the outside: listing, screenshots of the game's own particle and armature files,
// and one line with a failure for bad options and files it cannot show.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/AtlasWriter.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/TempFolder.h"
#include "tools/view/ViewOptions.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::scratchFile;

// What one run of the viewer leaves behind: its exit code and the full text of both output
// streams.
struct ViewRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the viewer as a child process with both streams sent to scratch files named after the
// running test. A second call in the same test uses the same two names, so the texts are read into
// the result before returning. It needs a running test, since current_test_info() is null outside
// one. Paths inside `args` have to be quoted already.
ViewRun view(const std::string& args) {
    const std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path out = scratchFile(tag + ".out"), err = scratchFile(tag + ".err");
    const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_VIEW, args,
                                             out.u8string(), err.u8string());
    return {code, readFile(out), readFile(err)};
}

// The result is already quoted, so options are appended after it with a leading space, and nothing
// can be added to the path itself.
std::string resource(const std::string& name) {
    // The copy the build puts next to the programs.
    return testsupport::quoted(testsupport::programFolder() + "Resources/" + name);
}

// Counts newline characters, so an unterminated last line does not count: "a\nb" gives 1 and an
// empty text gives 0. A count of 1 therefore also asks that the message ends its line.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Viewer, ListsTheMovementsOfAnArmatureFile) {
    const ViewRun run = view(resource("animations/planetface/planetface.ExportJson") + " --list");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("armature planetface"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("idle  120 frames, loops"), std::string::npos) << run.out;
}

// Runs once with a particle file and once with an armature file, so both kinds go through loading,
// drawing and saving.
TEST(Viewer, ScreenshotsShowTheGamesOwnFiles) {
    for (const char* file : {"particles/LavaFlow.plist", "animations/planetface/planetface.ExportJson"}) {
        SCOPED_TRACE(file);
        // The stem keeps the two pictures apart: LavaFlow.png and planetface.png.
        const fs::path shot = scratchFile(fs::path(file).stem().u8string() + ".png");
        // A picture left by an earlier run would let the load below succeed even if the viewer
        // wrote nothing. Removing a file that does not exist is no error.
        fs::remove(shot);
        const ViewRun run =
            view(resource(file) + " --size 320x200 --background 0,0,0 --frames 30 --screenshot " +
                 testsupport::quoted(shot.u8string()));
        ASSERT_EQ(run.code, 0) << run.err;
        SDL_Surface* image = IMG_Load(shot.u8string().c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->w, 320);
        EXPECT_EQ(image->h, 200);
        // Something lit near the middle, where the viewer puts the asset, on the black background.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_NE(rgba, nullptr);
        int lit = 0;
        // The square covers x 110 to 209 and y 50 to 149, centred on (160, 100) in the 320x200
        // picture. Of its 10,000 pixels more than 100 must be lit, so a few stray dots do not
        // pass.
        for (int y = 50; y < 150; ++y)
            for (int x = 110; x < 210; ++x) {
                // Rows are stepped by the pitch, in bytes, because a surface may pad its rows
                // beyond width * 4.
                const auto* p = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch + x * 4;
                // The comparison binds before +=, so a pixel adds 1 or 0. A grey of 40,40,40 sums
                // to exactly 120 and does not count; 41,40,40 does.
                lit += p[0] + p[1] + p[2] > 120;
            }
        EXPECT_GT(lit, 100);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(image);
    }
}

TEST(Viewer, ShowsAndListsTheFramesOfATextureAtlas) {
    testsupport::ResourceFolder folder("gh-view-atlas");
    // The two frames differ in name and rotation alone, so what the listing says differently about
    // them comes from the rotation and the place in the sheet.
    testsupport::AtlasFrameLayout flat, turned;
    flat.name = "flat.png";
    turned.name = "turned.png";
    flat.width = turned.width = 30;
    flat.height = turned.height = 20;
    flat.paint = turned.paint = testsupport::solid(cocos2d::Color4B(255, 255, 255, 255));
    turned.rotated = true;
    ASSERT_TRUE(testsupport::writeAtlas(folder, "sheet.plist", "sheet.png", 2, {flat, turned}));
    const std::string plist = testsupport::quoted(folder.path() + "/sheet.plist");
    const ViewRun list = view(plist + " --list");
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("format 2, image sheet.png, 2 frames"), std::string::npos) << list.out;
    // The size is listed as the frame's own 30 x 20 although it lies turned in the sheet; the word
    // at the end tells the two cases apart.
    EXPECT_NE(list.out.find("turned.png  30 x 20 at 33,1 turned"), std::string::npos) << list.out;
    const ViewRun shot = view(plist + " --screenshot " +
                              testsupport::quoted(scratchFile("atlas.png").u8string()) + " --frames 1");
    EXPECT_EQ(shot.code, 0) << shot.err;
}

// The cases fail at different points: a file that is absent, one with the wrong content, one of an
// unsupported kind, and names that a good armature file does not contain.
TEST(Viewer, WhatCannotBeShownGetsOneLineAndAFailure) {
    const fs::path broken = scratchFile("broken.ExportJson");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // viewer opens it. The text is valid JSON, so the refusal has to come from the type of
    // armature_data.
    std::ofstream(broken) << "{\"armature_data\": 7}";
    struct Case {
        std::string args;
        const char* mentions;
    } cases[] = {
        {testsupport::quoted(scratchFile("absent.plist").u8string()), "absent.plist"},
        {testsupport::quoted(broken.u8string()), "is not a list"},
        {resource("engine.png"), "neither a particle file"},
        {resource("animations/planetface/planetface.ExportJson") + " --animation dance",
         "no movement 'dance'"},
        {resource("animations/planetface/planetface.ExportJson") + " --armature other",
         "no armature 'other'"},
    };
    for (const Case& c : cases) {
        const ViewRun run =
            view(c.args + " --screenshot " + testsupport::quoted(scratchFile("never.png").u8string()));
        // Exactly 1 is asked for, not just any failure, so a crash with another exit code does not
        // pass as a refusal.
        EXPECT_EQ(run.code, 1) << c.args;
        EXPECT_EQ(lineCount(run.err), 1) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.args << ": " << run.err;
    }
}

// Calls the parser in this process, without starting the viewer; the named files need not exist,
// because parsing alone decides these cases.
TEST(Viewer, OptionsAreCheckedBeforeAnythingOpens) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;  ///< null: accepted
    } cases[] = {
        {{"f.plist"}, nullptr},
        {{"f.plist", "--size", "640x480", "--background", "1,2,3", "--frames", "0"}, nullptr},
        {{}, "no file"},
        {{"a.plist", "b.plist"}, "more than one file"},
        {{"f.plist", "--frames", "-1"}, "--frames '-1'"},
        {{"f.plist", "--frames"}, "needs a value"},
        {{"f.plist", "--size", "640"}, "--size '640'"},
        {{"f.plist", "--size", "8x8"}, "--size '8x8'"},
        {{"f.plist", "--background", "1,2"}, "--background '1,2'"},
        {{"f.plist", "--background", "1,2,300"}, "--background '1,2,300'"},
        {{"f.plist", "--animation", ""}, "needs a value"},
        {{"f.plist", "--fly"}, "unknown option '--fly'"},
    };
    for (const Case& c : cases) {
        // The first entry stands for the program name, as in main. The case without arguments thus
        // gives a count of 1 and must end in "no file".
        std::vector<char*> argv{const_cast<char*>("glimmerhull-view")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // Fresh options for each case, so values parsed for one cannot affect the next.
        ViewOptions options;
        std::string error;
        const bool ok = options.parse(static_cast<int>(argv.size()), argv.data(), &error);
        // A null `mentions` cannot serve as the trace text, so accepted cases get a word of their
        // own.
        SCOPED_TRACE(c.mentions ? c.mentions : "accepted");
        EXPECT_EQ(ok, c.mentions == nullptr) << error;
        if (c.mentions) {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        }
    }
    ViewOptions shot;
    std::vector<char*> argv{const_cast<char*>("v"), const_cast<char*>("f.plist"),
                            const_cast<char*>("--screenshot"), const_cast<char*>("s.png")};
    // The count of 4 covers program name, file, option and value. No error string is passed, which
    // an accepted command line does not need.
    ASSERT_TRUE(shot.parse(4, argv.data(), nullptr));
    EXPECT_EQ(shot.frames, 60) << "a screenshot without --frames is taken after a second";
}

}  // namespace
