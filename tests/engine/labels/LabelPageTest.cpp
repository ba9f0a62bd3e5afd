// The labels' shared page: slots found, reused and given back; labels drawn one after another share a
// draw call; labels whose page is gone go into a fresh one; text too large for a page still shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/labels/LabelPage.h"
#include "engine/labels/LabelTTF.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

class LabelPageTest : public testsupport::OffscreenViewTest {
protected:
    void TearDown() override {
        LabelPage::destroyInstance();
        OffscreenViewTest::TearDown();
    }

    std::vector<unsigned char> pixels(int x0, int y0, int w, int h) {
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static int lit(const std::vector<unsigned char>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 30;
        return n;
    }

    LabelTTF* label(const std::string& text, float x, float y) {
        LabelTTF* l = LabelTTF::create(text, "Helvetica", 20, Size::ZERO, TextHAlignment::LEFT);
        EXPECT_NE(l, nullptr);
        l->setAnchorPoint(Vec2(0, 0));
        l->setPosition(x, y);
        return l;
    }
};

TEST_F(LabelPageTest, SlotsAreFoundReusedAndGivenBack) {
    LabelPage* page = LabelPage::instance(LabelPage::kScenePage);
    ASSERT_NE(page, nullptr);
    LabelPage::Slot a, b;
    ASSERT_TRUE(page->allocate(100, 20, &a));
    ASSERT_TRUE(page->allocate(100, 20, &b));
    EXPECT_TRUE(LabelPage::valid(a));
    EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y != b.y) << "slots do not overlap";
    EXPECT_TRUE(LabelPage::fits(a, 100, 20));
    EXPECT_TRUE(LabelPage::fits(a, 102, 20)) << "a slightly longer text fits its slot";
    EXPECT_FALSE(LabelPage::fits(a, 400, 20));
    const LabelPage::Slot before = a;
    page->release(&a);
    EXPECT_FALSE(LabelPage::valid(a));
    LabelPage::Slot c;
    ASSERT_TRUE(page->allocate(90, 19, &c));
    EXPECT_EQ(c.x, before.x) << "a given-back slot is found again";
    EXPECT_EQ(c.y, before.y);

    LabelPage::Slot big;
    EXPECT_FALSE(page->allocate(LabelPage::kSize, 10, &big)) << "no room for the repeated edge";
    // Filling the page ends in a refusal, never in overlapping slots.
    int made = 0;
    LabelPage::Slot s;
    while (page->allocate(200, 40, &s) && made < 1000)
        ++made;
    EXPECT_LT(made, 1000);
    EXPECT_GT(made, 0);

    // The page of changing text is another texture.
    LabelPage* changing = LabelPage::instance(LabelPage::kChangingTextPage);
    ASSERT_NE(changing, nullptr);
    EXPECT_NE(changing->getName(), page->getName());
}

TEST_F(LabelPageTest, LabelsShareADrawCallAndShowWhatAnOwnTextureShows) {
    LabelTTF* first = label("Player #1 Score: 0", 20, 100);
    LabelTTF* second = label("Player #2 Score: 0 (Respawning)", 20, 60);
    EXPECT_EQ(drawNodes({first, second}), 1) << "two labels, one draw call";
    const std::vector<unsigned char> shared = pixels(20, 60, 320, 70);
    EXPECT_GT(lit(shared), 200) << "the text shows";

    // Once the pages are gone (as when another context came), the labels go into a fresh page when next
    // drawn: rendered once more, same pixels.
    const unsigned renders = first->getRenderCount();
    LabelPage::destroyInstance();
    EXPECT_EQ(drawNodes({first, second}), 1);
    EXPECT_EQ(first->getRenderCount(), renders + 1);
    EXPECT_EQ(pixels(20, 60, 320, 70), shared);

    // Text that changes length moves to a slot that fits it and still shows whole.
    first->setString("Player #1 Score: 12345678901234567890");
    EXPECT_EQ(drawNodes({first}), 1);
    EXPECT_GT(lit(pixels(20, 100, 500, 30)), lit(pixels(20, 100, 180, 30)) + 100) << "the longer text shows";
}

TEST_F(LabelPageTest, TextLargerThanThePageStillShows) {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "Glimmerhull ";
    LabelTTF* wide = label(text, 0, 300);
    ASSERT_GT(wide->getContentSize().width, static_cast<float>(LabelPage::kSize));
    EXPECT_EQ(drawNodes({wide}), 1);
    EXPECT_GT(lit(pixels(0, 300, 1000, 30)), 1000);
}

// A label too wide for the page has a texture of its own, larger than its text (sides of powers of two):
// the text is drawn at its own size from it, pixel for pixel as the page draws the same words, when made
// and when its text changes.
TEST_F(LabelPageTest, TextInATextureOfItsOwnShowsAsThePageShowsIt) {
    LabelTTF* word = label("Glimmerhull", 0, 300);
    EXPECT_EQ(drawNodes({word}), 1);
    const int w = static_cast<int>(word->getContentSize().width),
              h = static_cast<int>(word->getContentSize().height);
    const std::vector<unsigned char> inPage = pixels(0, 300, w, h);
    ASSERT_GT(lit(inPage), 50) << "the word shows";

    std::string text = "Glimmerhull";
    for (int i = 0; i < 8; ++i)
        text += " hull";
    LabelTTF* wide = label(text + " and more hulls than a page holds", 0, 300);
    ASSERT_GT(wide->getContentSize().width, static_cast<float>(LabelPage::kSize));
    EXPECT_EQ(drawNodes({wide}), 1);
    EXPECT_EQ(pixels(0, 300, w, h), inPage) << "the wide label's first word, drawn from its own texture";

    wide->setString(text + ", other hulls, and a few more than a page holds");
    EXPECT_EQ(drawNodes({wide}), 1);
    EXPECT_EQ(pixels(0, 300, w, h), inPage) << "the same, after its text changed";
}

}  // namespace
