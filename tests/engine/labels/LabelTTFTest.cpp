// Text labels: the font behind a family name, text that shows in its colour inside its box,
// re-rendering only on a change of text, sizes that follow the text or the box, alignment, and fonts
// that cannot be used.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/labels/FontResolver.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "tests/support/OffscreenView.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TempFolder.h"

using namespace cocos2d;
using testsupport::readPixel;

namespace {

/// Pixels counted inside a rectangle of the frame (x0, y0 inclusive, x1, y1 exclusive).
struct Census {
    int lit = 0;       ///< pixels that are not black
    int matching = 0;  ///< lit pixels whose hue is the expected colour's (no channel the colour lacks)
};

class LabelTTFTest : public testsupport::OffscreenViewTest {
protected:
    Census census(int x0, int y0, int x1, int y1, Color3B colour) {
        const int w = x1 - x0, h = y1 - y0;
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        Census c;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            if (r + g + b < 30) continue;
            ++c.lit;
            const bool hue = (colour.r || r < 8) && (colour.g || g < 8) && (colour.b || b < 8);
            c.matching += hue;
        }
        return c;
    }
};

TEST_F(LabelTTFTest, HelveticaIsTheFaceTheGameShips) {
    // The same file on every system, so text is drawn the same: the resources' Liberation Sans.
    std::string why;
    const std::string file = FontResolver::getInstance()->resolve("Helvetica", &why);
    ASSERT_FALSE(file.empty()) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(file))) << file;
    EXPECT_EQ(file, FileUtils::getInstance()->fullPathForFilename("fonts/LiberationSans-Regular.ttf"));
    EXPECT_NE(file.find("Resources/fonts/"), std::string::npos) << "Helvetica resolved to " << file;
}

TEST_F(LabelTTFTest, HelveticaWithoutTheResourcesCopyIsTheSystemsLiberationSans) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no Liberation Sans of its own";
#endif
    // A Debian install links Debian's file in place of the copy; moved elsewhere, the link no longer
    // reaches, and the same face is found installed.
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    std::string file, why;
    {
        testsupport::ResourceFolder empty("gh-no-font");
        files->setSearchPaths({empty.path()});
        FontResolver::getInstance()->forget();
        file = FontResolver::getInstance()->resolve("Helvetica", &why);
        files->setSearchPaths(saved);
        FontResolver::getInstance()->forget();
        EXPECT_EQ(file.find(empty.path()), std::string::npos) << file;
    }
    EXPECT_EQ(std::filesystem::u8path(file).filename().u8string(), "LiberationSans-Regular.ttf")
        << "Helvetica without the resources' copy resolved to '" << file << "' " << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(file))) << file;
}

TEST_F(LabelTTFTest, OtherFamiliesAreTheSystemsClosestFace) {
#ifdef _WIN32
    // Windows falls back on Arial; Wine ships no Arial of its own.
    const char* windows = std::getenv("WINDIR");
    if (!windows ||
        !std::filesystem::exists(std::filesystem::u8path(std::string(windows) + "/Fonts/arial.ttf")))
        GTEST_SKIP() << "this Windows has no Arial (Wine has none)";
#endif
    std::string why;
    const std::string file = FontResolver::getInstance()->resolve("Arial", &why);
    ASSERT_FALSE(file.empty()) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(file))) << file;
}

TEST_F(LabelTTFTest, TextShowsInItsColourInsideItsBox) {
    LabelTTF* label = LabelTTF::create("Player #1 Score: 0", "Helvetica", 24);
    ASSERT_NE(label, nullptr);
    label->setColor(Color3B::GREEN);
    label->setPosition(400, 300);
    const Size size = label->getContentSize();
    ASSERT_GT(size.width, 100.0f);
    ASSERT_GT(size.height, 20.0f);
    EXPECT_EQ(drawNodes({label}), 1);

    const int x0 = static_cast<int>(400 - size.width / 2), y0 = static_cast<int>(300 - size.height / 2);
    const int x1 = static_cast<int>(400 + size.width / 2) + 1,
              y1 = static_cast<int>(300 + size.height / 2) + 1;
    const Census inside = census(x0, y0, x1, y1, Color3B::GREEN);
    EXPECT_GT(inside.lit, 100) << "text pixels in the label's box";
    EXPECT_EQ(inside.matching, inside.lit) << "every text pixel is green";
    // Nothing is drawn outside the box.
    EXPECT_EQ(census(x0 - 40, y1 + 1, x1 + 40, y1 + 40, Color3B::GREEN).lit, 0) << "above";
    EXPECT_EQ(census(x1 + 1, y0, x1 + 40, y1, Color3B::GREEN).lit, 0) << "right";

    // Opacity 0 hides it.
    label->setOpacity(0);
    EXPECT_EQ(drawNodes({label}), 0);
}

TEST_F(LabelTTFTest, RendersOnlyWhenTheTextChanges) {
    LabelTTF* label = LabelTTF::create("Player #1 Score: 0 ", "Helvetica", 16);
    ASSERT_NE(label, nullptr);
    const unsigned int first = label->getRenderCount();
    EXPECT_EQ(first, 1u);
    label->setString("Player #1 Score: 0 ");
    EXPECT_EQ(label->getRenderCount(), first) << "same text";
    drawNodes({label});
    drawNodes({label});
    EXPECT_EQ(label->getRenderCount(), first) << "drawing does not render the text";
    label->setString("Player #1 Score: 1 ");
    EXPECT_EQ(label->getRenderCount(), first + 1) << "new text";
    EXPECT_EQ(label->getString(), "Player #1 Score: 1 ");
}

// Rendered when drawn: the texts set between two draws are rendered once, at the draw, which shows the
// latest; turning the mode off renders a text still waiting.
TEST_F(LabelTTFTest, ALabelRenderedWhenDrawnRendersTheLatestTextOnceAtTheDraw) {
    LabelTTF* label = LabelTTF::create("Player #1 Score: 0 ", "Helvetica", 16);
    ASSERT_NE(label, nullptr);
    label->setRenderedWhenDrawn(true);
    const unsigned int first = label->getRenderCount();
    const float narrow = label->getContentSize().width;
    label->setString("Player #1 Score: 1 ");
    label->setString("Player #1 Score: 1000000 ");
    EXPECT_EQ(label->getRenderCount(), first) << "renders before the draw";
    EXPECT_EQ(drawNodes({label}), 1) << "draw calls";
    EXPECT_EQ(label->getRenderCount(), first + 1) << "renders after the draw";
    EXPECT_GT(label->getContentSize().width, narrow) << "width of the latest, longer text";
    drawNodes({label});
    EXPECT_EQ(label->getRenderCount(), first + 1) << "renders after a second draw of the same text";

    label->setString("Player #1 Score: 2 ");
    label->setRenderedWhenDrawn(false);
    EXPECT_EQ(label->getRenderCount(), first + 2) << "renders once the mode is off";
    EXPECT_LT(label->getContentSize().width, narrow + 1.0f) << "width of the short text";
}

TEST_F(LabelTTFTest, EmptyTextDrawsNothing) {
    LabelTTF* label = LabelTTF::create("", "Helvetica", 16);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_EQ(label->getRenderCount(), 0u);
    label->setPosition(100, 100);
    EXPECT_EQ(drawNodes({label}), 0);

    label->setString("x");
    EXPECT_GT(label->getContentSize().width, 0.0f);
    EXPECT_EQ(drawNodes({label}), 1);
    label->setString("");
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_EQ(drawNodes({label}), 0);
}

TEST_F(LabelTTFTest, ContentSizeFollowsTheTextOrTheBox) {
    LabelTTF* label = LabelTTF::create("Score", "Helvetica", 20);
    ASSERT_NE(label, nullptr);
    const Size one = label->getContentSize();
    label->setString("Score: 1234 (Respawning)");
    const Size longer = label->getContentSize();
    EXPECT_GT(longer.width, one.width * 2) << "longer text, wider label";
    EXPECT_EQ(longer.height, one.height) << "one line either way";
    label->setString("Score\nRespawning");
    EXPECT_GT(label->getContentSize().height, one.height * 1.8f) << "two lines, twice as tall";

    // A bigger font makes bigger text.
    LabelTTF* big = LabelTTF::create("Score", "Helvetica", 40);
    EXPECT_GT(big->getContentSize().height, one.height * 1.8f);

    // With a box the label is the box, whatever the text.
    LabelTTF* boxed = LabelTTF::create("Score", "Helvetica", 20, Size(300, 50), TextHAlignment::LEFT);
    EXPECT_EQ(boxed->getContentSize().width, 300.0f);
    EXPECT_EQ(boxed->getContentSize().height, 50.0f);
    boxed->setString("Score: 1234 (Respawning)");
    EXPECT_EQ(boxed->getContentSize().width, 300.0f);
}

TEST_F(LabelTTFTest, LongTextWrapsInsideItsBox) {
    // Far too long for one line of 200 points: it wraps into several, all inside the box.
    LabelTTF* label = LabelTTF::create("one two three four five six seven eight nine ten", "Helvetica", 20,
                                       Size(200, 0), TextHAlignment::LEFT);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 200.0f);
    LabelTTF* line = LabelTTF::create("one", "Helvetica", 20);
    EXPECT_GT(label->getContentSize().height, line->getContentSize().height * 2.5f);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 100);
    drawNodes({label});
    EXPECT_EQ(census(301, 100, 500, 300, Color3B::WHITE).lit, 0) << "nothing right of the box";
}

struct AlignCase {
    TextHAlignment h;
    TextVAlignment v;
    int column;  // 0 left, 1 middle, 2 right third of the box where the text must lie
    int row;     // 0 top, 1 middle, 2 bottom third
};

TEST_F(LabelTTFTest, TextIsAlignedInsideItsBox) {
    const AlignCase cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 1, 1},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 2, 2},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, 2, 0},
    };
    // A 600 x 300 box from (100, 100); the word is much smaller than a third of it.
    for (const AlignCase& c : cases) {
        LabelTTF* label = LabelTTF::create("Hull", "Helvetica", 30, Size(600, 300), c.h, c.v);
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(100, 100);
        drawNodes({label});
        int total = 0, inCell = 0;
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row) {
                // Screen y grows upward: the top third is the highest.
                const int x0 = 100 + col * 200, y0 = 100 + (2 - row) * 100;
                const int lit = census(x0, y0, x0 + 200, y0 + 100, Color3B::WHITE).lit;
                total += lit;
                if (col == c.column && row == c.row) inCell = lit;
            }
        }
        EXPECT_GT(total, 50) << "column " << c.column << " row " << c.row;
        EXPECT_EQ(inCell, total) << "text expected in column " << c.column << " row " << c.row;
    }
}

TEST_F(LabelTTFTest, UnusableFontGivesNullAndOneLine) {
    const std::string folder = testsupport::makeTempFolder("gh-label-test");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/broken.ttf") << "not a font";
    FileUtils* files = FileUtils::getInstance();
    const auto saved = files->getSearchPaths();
    files->addSearchPath(folder, true);

    for (const char* name : {"no-such-font.ttf", "broken.ttf"}) {
        ::testing::internal::CaptureStderr();
        LabelTTF* label = LabelTTF::create("text", name, 12);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(label, nullptr) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LabelTTF::create("text", "Helvetica", 0), nullptr) << "size 0";
    ::testing::internal::GetCapturedStderr();

    files->setSearchPaths(saved);
    std::filesystem::remove_all(folder);
}

}  // namespace
