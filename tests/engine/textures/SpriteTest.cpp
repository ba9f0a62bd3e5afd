// Sprites: what they show (read back from the frame), their size and anchor, tinting, mirroring,
// rectangles of an image, and the draw calls a run of sprites costs.

#include <gtest/gtest.h>

#include <string>

#include "TextureFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"

using namespace cocos2d;
using testsupport::readPixel;
using texturetest::colourNear;
using texturetest::solid;

namespace {

constexpr Color4B kWhite = Color4B(255, 255, 255, 255);

/// An 8 x 8 image of four 4 x 4 quarters: red top left, green top right, blue bottom left, white
/// bottom right.
Color4B quarters(int x, int y) {
    // Image rows count down from the top, so pixel (5, 2) is green and (2, 5) is blue. With a
    // different colour in each quarter, a swapped axis or a mirrored side shows up as a wrong
    // colour.
    if (y < 4) return x < 4 ? Color4B::RED : Color4B::GREEN;
    return x < 4 ? Color4B::BLUE : kWhite;
}

// Adds nothing to the shared fixture, which supplies `images`, `cache` and `drawNodes`; it only
// gives these tests their suite name.
class SpriteTest : public texturetest::TextureTest {};

TEST_F(SpriteTest, SpriteOfAFileIsCentredOnItsImage) {
    ASSERT_TRUE(images->writePng("field.png", 8, 8, quarters));
    Sprite* sprite = Sprite::create("field.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getResourceName(), "field.png");
    EXPECT_EQ(sprite->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(sprite->getAnchorPoint().y, 0.5f);
    EXPECT_EQ(sprite->getContentSize().width, 8.0f);
    EXPECT_EQ(sprite->getContentSize().height, 8.0f);

    // Scaled 8 times, the quarters are 32 x 32 squares around the position (screen y grows upward).
    sprite->setScale(8.0f);
    // The 64 x 64 points run from 268 to 332 across and from 168 to 232 up. The four probes at 300
    // ± 16 and 200 ± 16 are the centres of the quarters, far from any blended edge.
    sprite->setPosition(300, 200);
    EXPECT_EQ(drawNodes({sprite}), 1);
    EXPECT_TRUE(colourNear(readPixel(284, 216), Color4B::RED)) << "top left";
    EXPECT_TRUE(colourNear(readPixel(316, 216), Color4B::GREEN)) << "top right";
    EXPECT_TRUE(colourNear(readPixel(284, 184), Color4B::BLUE)) << "bottom left";
    EXPECT_TRUE(colourNear(readPixel(316, 184), kWhite)) << "bottom right";
    // The top edge is at 232 and the left edge at 268, so these two probes lie just outside and
    // catch a sprite drawn too large or off centre.
    EXPECT_TRUE(colourNear(readPixel(300, 233), Color4B::BLACK)) << "above";
    EXPECT_TRUE(colourNear(readPixel(267, 200), Color4B::BLACK)) << "left of it";
}

TEST_F(SpriteTest, SpritesOfTwoImagesInOnePageCostOneDrawCall) {
    ASSERT_TRUE(images->writePng("base.png", 8, 4, solid(Color4B::RED)));
    ASSERT_TRUE(images->writePng("overlay.png", 6, 10, solid(Color4B::BLUE)));
    Sprite* base = Sprite::create("base.png");
    Sprite* overlay = Sprite::create("overlay.png");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(base->getContentSize().width, 8.0f);
    EXPECT_EQ(base->getContentSize().height, 4.0f);
    EXPECT_EQ(overlay->getContentSize().width, 6.0f);
    EXPECT_EQ(overlay->getContentSize().height, 10.0f);
    base->setScale(4.0f);
    overlay->setScale(4.0f);
    // Covers x 84 to 116 and y 92 to 108: (85, 93) is just inside the lower left corner, and (100,
    // 110) is 2 points above the top edge.
    base->setPosition(100, 100);     // 32 x 16 points
    // Covers x 188 to 212 and y 80 to 120, so (200, 118) and (190, 100) are 2 points inside and
    // (214, 100) is 2 points outside.
    overlay->setPosition(200, 100);  // 24 x 40 points

    EXPECT_EQ(drawNodes({base, overlay}), 1);
    EXPECT_TRUE(colourNear(readPixel(100, 100), Color4B::RED));
    EXPECT_TRUE(colourNear(readPixel(85, 93), Color4B::RED));
    EXPECT_TRUE(colourNear(readPixel(100, 110), Color4B::BLACK)) << "the base is only 16 points high";
    EXPECT_TRUE(colourNear(readPixel(200, 100), Color4B::BLUE));
    EXPECT_TRUE(colourNear(readPixel(200, 118), Color4B::BLUE));
    EXPECT_TRUE(colourNear(readPixel(190, 100), Color4B::BLUE));
    EXPECT_TRUE(colourNear(readPixel(214, 100), Color4B::BLACK)) << "the overlay is only 24 points wide";

    // A ship's worth of alternating base and overlay parts is still one call.
    std::vector<Sprite*> parts;
    // Even steps use the base and odd ones the overlay. Alternating is the hardest order to batch:
    // if each change of image broke the batch, these 20 parts would cost 20 calls.
    for (int i = 0; i < 20; ++i) {
        Sprite* part = Sprite::create(i % 2 ? "overlay.png" : "base.png");
        part->setPosition(20.0f * i, 400.0f);
        parts.push_back(part);
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Reset first, so that the counts below cover these 20 parts alone and not the two sprites
    // drawn above.
    renderer->clearDrawStats();
    // Visiting queues the sprites and `render` then draws the queue, so all the visits must come
    // first for the parts to share a batch. The identity matrix leaves each position as it was
    // set.
    for (Sprite* part : parts)
        part->visit(renderer, Mat4(), 0);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // Each sprite is two triangles of three vertices, 120 in all. This also shows that the single
    // call did not come from parts being dropped.
    EXPECT_EQ(renderer->getDrawnVertices(), 20 * 6);
}

struct TintCase {
    Color3B color;
    GLubyte opacity;
    // The tint scaled by opacity / 255. For (0, 128, 255) at 64 that gives 128 * 64 / 255 = 32 and
    // 255 * 64 / 255 = 64.
    Color4B expected;  // over a black frame
};

TEST_F(SpriteTest, ColourAndOpacityTintTheImage) {
    // White pixels leave the tint unchanged when multiplied by it, so the frame shows the tint and
    // opacity alone.
    ASSERT_TRUE(images->writePng("white.png", 4, 4, solid(kWhite)));
    const TintCase cases[] = {
        {Color3B::WHITE, 255, kWhite},
        {Color3B::RED, 255, Color4B::RED},
        {Color3B(255, 0, 0), 128, Color4B(128, 0, 0, 255)},
        {Color3B(0, 128, 255), 64, Color4B(0, 32, 64, 255)},
    };
    for (const TintCase& c : cases) {
        Sprite* sprite = Sprite::create("white.png");
        ASSERT_NE(sprite, nullptr);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        sprite->setPosition(50, 50);
        // Every case is drawn at the same point, so the expected values count on each call
        // starting from a black frame. Over the colour of the previous case, a translucent sprite
        // would come out different.
        drawNodes({sprite});
        // The channels are cast to int because a GLubyte would be printed as a character.
        EXPECT_TRUE(colourNear(readPixel(50, 50), c.expected))
            << "colour (" << int(c.color.r) << ", " << int(c.color.g) << ", " << int(c.color.b)
            << ") opacity " << int(c.opacity);
    }

    // Half-transparent pixels of the image are covered in proportion, whatever the tint.
    ASSERT_TRUE(images->writePng("glass.png", 4, 4, solid(Color4B(255, 255, 255, 128))));
    Sprite* glass = Sprite::create("glass.png");
    glass->setColor(Color3B::GREEN);
    glass->setPosition(50, 50);
    drawNodes({glass});
    // The sprite's opacity is not touched, so the 128 comes from the image's own alpha: 255 * 128
    // / 255 = 128 in the green channel.
    EXPECT_TRUE(colourNear(readPixel(50, 50), Color4B(0, 128, 0, 255)));
}

TEST_F(SpriteTest, HiddenAndFullyTransparentSpritesDrawNothing) {
    ASSERT_TRUE(images->writePng("white.png", 4, 4, solid(kWhite)));
    Sprite* hidden = Sprite::create("white.png");
    Sprite* clear = Sprite::create("white.png");
    hidden->setVisible(false);
    clear->setOpacity(0);
    // The counters are checked instead of pixels, because a sprite with zero opacity would leave
    // the frame black even if it were drawn.
    EXPECT_EQ(drawNodes({hidden, clear}), 0);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnVertices(), 0);
}

TEST_F(SpriteTest, FlipXMirrorsTheImage) {
    ASSERT_TRUE(images->writePng("field.png", 8, 8, quarters));
    Sprite* sprite = Sprite::create("field.png");
    sprite->setScale(8.0f);
    sprite->setPosition(300, 200);
    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->isFlippedX());
    drawNodes({sprite});
    // Left and right change places while the rows stay. Checking all four quarters tells a mirror
    // image from a half turn, which would put white at the top left.
    EXPECT_TRUE(colourNear(readPixel(284, 216), Color4B::GREEN)) << "top left";
    EXPECT_TRUE(colourNear(readPixel(316, 216), Color4B::RED)) << "top right";
    EXPECT_TRUE(colourNear(readPixel(284, 184), kWhite)) << "bottom left";
    EXPECT_TRUE(colourNear(readPixel(316, 184), Color4B::BLUE)) << "bottom right";

    // Clearing the flag must restore the first picture, so the flip has to follow the flag's
    // current value and not add up over calls.
    sprite->setFlippedX(false);
    drawNodes({sprite});
    EXPECT_TRUE(colourNear(readPixel(284, 216), Color4B::RED)) << "top left, unflipped again";
}

// One part of the image, in image pixels, and the single colour a sprite cut from it must show.
struct RectCase {
    Rect rect;
    Color4B shows;
};

TEST_F(SpriteTest, RectangleSpriteHasTheRectanglesSizeAndShowsOnlyIt) {
    ASSERT_TRUE(images->writePng("field.png", 8, 8, quarters));
    Texture2D* texture = cache->addImage("field.png");
    ASSERT_NE(texture, nullptr);
    // The rectangle's origin is the image's top-left corner.
    const RectCase cases[] = {
        {Rect(0, 0, 4, 4), Color4B::RED},
        {Rect(4, 0, 4, 4), Color4B::GREEN},
        {Rect(0, 4, 4, 4), Color4B::BLUE},
        {Rect(4, 4, 4, 4), kWhite},
    };
    for (const RectCase& c : cases) {
        // The last argument tells whether the region is stored turned a quarter;
        // `RotatedRectangleIsTurnedBack` covers the true case.
        Sprite* sprite = Sprite::createWithTexture(texture, c.rect, false);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize().width, 4.0f);
        EXPECT_EQ(sprite->getContentSize().height, 4.0f);
        // The sprite covers 80 to 120 both ways with texels of 10 points, so the outermost texel
        // centres are at 85 and 115. The probes at 86 and 113 stay between them; further out,
        // linear filtering could mix in the next quarter.
        sprite->setScale(10.0f);  // 40 x 40 points around (100, 100)
        sprite->setPosition(100, 100);
        drawNodes({sprite});
        const std::string where = "rect at (" + std::to_string(int(c.rect.origin.x)) + ", " +
                                  std::to_string(int(c.rect.origin.y)) + ")";
        // Points more than half a texel (5 points) inside the edges sample the rectangle alone.
        for (const auto& p : {std::pair<int, int>{100, 100}, {86, 86}, {113, 113}, {86, 113}, {113, 86}})
            EXPECT_TRUE(colourNear(readPixel(p.first, p.second), c.shows, 4))
                << where << ", pixel (" << p.first << ", " << p.second << ")";
        EXPECT_TRUE(colourNear(readPixel(100, 121), Color4B::BLACK)) << where << ", above the rectangle";
    }

    // A 6 x 2 strip across the middle of the top half: red on its left, green on its right.
    Sprite* strip = Sprite::createWithTexture(texture, Rect(1, 1, 6, 2), false);
    // The strip takes image columns 1 to 6, three red and three green, so the colours meet at x =
    // 100 on screen. The probes at 75 and 125 hit the centres of its first and last texels.
    EXPECT_EQ(strip->getContentSize().width, 6.0f);
    EXPECT_EQ(strip->getContentSize().height, 2.0f);
    strip->setScale(10.0f);  // 60 x 20 points around (100, 100)
    strip->setPosition(100, 100);
    drawNodes({strip});
    EXPECT_TRUE(colourNear(readPixel(75, 100), Color4B::RED));
    EXPECT_TRUE(colourNear(readPixel(125, 100), Color4B::GREEN));
    EXPECT_TRUE(colourNear(readPixel(100, 111), Color4B::BLACK));
}

// A rectangle stored turned a quarter clockwise: its top edge is the stored region's right column.
TEST_F(SpriteTest, RotatedRectangleIsTurnedBack) {
    ASSERT_TRUE(images->writePng("strip.png", 8, 4,
                                 [](int x, int) { return x < 4 ? Color4B::RED : Color4B::GREEN; }));
    Texture2D* texture = cache->addImage("strip.png");
    // The rectangle gives the upright size, 4 x 8, while the stored region has the sides swapped,
    // 8 x 4, and so takes up the whole image. Its green right half must end up on top.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 8), true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 4.0f);
    EXPECT_EQ(sprite->getContentSize().height, 8.0f);
    sprite->setScale(5.0f);  // 20 x 40 points around (100, 100)
    sprite->setPosition(100, 100);
    drawNodes({sprite});
    EXPECT_TRUE(colourNear(readPixel(100, 110), Color4B::GREEN)) << "top half";
    EXPECT_TRUE(colourNear(readPixel(100, 90), Color4B::RED)) << "bottom half";
}

TEST_F(SpriteTest, TransformAndGlobalOrderOfTheQueuedQuad) {
    ASSERT_TRUE(images->writePng("red.png", 4, 4, solid(Color4B::RED)));
    ASSERT_TRUE(images->writePng("blue.png", 4, 4, solid(Color4B::BLUE)));
    Sprite* red = Sprite::create("red.png");
    Sprite* blue = Sprite::create("blue.png");
    // A parent that moves and turns both; blue drawn first but ordered on top.
    Node* parent = Node::create();
    // The turn takes the child offset (20, 0) to (0, -20), which puts both children at (200, 180).
    // The black probe at (220, 200) is where they would be if the rotation were ignored.
    parent->setPosition(200, 200);
    parent->setRotation(90.0f);  // clockwise: the child at (+20, 0) lands below the parent
    red->setScale(5.0f);
    blue->setScale(5.0f);
    red->setPosition(20, 0);
    blue->setPosition(20, 0);
    // Blue is added first, so by tree order red would cover it. The global order of 1 against
    // red's default 0 has to win over that.
    blue->setGlobalZOrder(1.0f);
    parent->addChild(blue);
    parent->addChild(red);
    drawNodes({parent});
    EXPECT_TRUE(colourNear(readPixel(200, 180), Color4B::BLUE));
    EXPECT_TRUE(colourNear(readPixel(220, 200), Color4B::BLACK));
}

}  // namespace
