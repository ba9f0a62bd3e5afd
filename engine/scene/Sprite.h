#pragma once

#include <string>

#include "engine/base/BlendFunc.h"
#include "engine/base/Rect.h"
#include "engine/base/VertexTypes.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

/// A node that shows an image or a rectangle of one.
///
/// Scope: anchor (0.5, 0.5); content size of the image, of the rectangle or of a sprite frame's original
/// image, in points (a trimmed frame's pixels sit where they were in the original); colour and opacity
/// multiply the image; horizontal flip. Drawing queues one QuadCommand, so consecutive sprites of one
/// texture page, program and blend function are drawn together. Invisible and fully transparent sprites
/// queue nothing. Not covered: vertical flip.
class Sprite : public Node {
public:
    /// A sprite of the image at `filename` (a resource path); null when the image cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    /// A sprite of `rect` (points, origin at the image's top-left corner) of `texture`.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    /// A sprite of the atlas frame `frame`; null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// A sprite of the frame called `name` in the SpriteFrameCache; null, with one line on standard
    /// error, when no loaded atlas has it.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);
    /// Shows `frame`: its texture, rectangle, rotation and trimming (the content size becomes the
    /// frame's original size).
    void setSpriteFrame(SpriteFrame* frame);

    void setFlippedX(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return _rect; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void setColor(const Color3B& color) override;
    void setOpacity(GLubyte opacity) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getResourceName() const override;

    /// The quad as it will be drawn, in node space.
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

protected:
    Sprite();
    ~Sprite() override;
    void updateQuad();

    Texture2D* _texture = nullptr;  ///< retained
    Rect _rect;
    bool _rotated = false;  ///< the rectangle is stored turned a quarter clockwise in the texture
    /// Lower-left corner of the drawn rectangle in node space: not zero for trimmed frames.
    Vec2 _offsetPosition;
    bool _flippedX = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

}  // namespace cocos2d
