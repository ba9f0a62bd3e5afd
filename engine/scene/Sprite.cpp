/*
 * Shows a rectangle of a texture as one quad. The setters for frame, texture, rectangle, flip,
 * colour and opacity store their value and call updateQuad, which recomputes corners, vertex
 * colours and texture coordinates together. Drawing therefore only fills the sprite's own command
 * with the finished quad and the transform, then queues it. The sprite retains its texture, and a
 * sprite frame is read once and not kept.
 */
#include "engine/scene/Sprite.h"

#include <cstdio>
#include <utility>

#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

Sprite::Sprite() {
    // Written directly instead of through setAnchorPoint; the transform starts out dirty, so its
    // first read still picks this up.
    _anchorPoint = Vec2(0.5f, 0.5f);
}

Sprite::~Sprite() {
    if (_texture) _texture->release();
}

Sprite* Sprite::create(const std::string& filename) {
    // The cache has already said on standard error why an image cannot be loaded.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    const Size& size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new Sprite();
    if (!sprite->initWithTexture(texture, rect, rotated)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    if (!sprite->initWithSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        std::fprintf(stderr, "Sprite: no loaded texture atlas has a frame '%s'\n",
                     FileUtils::printable(name).c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !Node::init()) return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    _rotated = frame->isRotated();
    setTexture(frame->getTexture());
    // Set after setTexture, which on a sprite whose rectangle is still empty resets rectangle,
    // offset and content size to the whole image.
    _rect = frame->getRect();
    setContentSize(frame->getOriginalSize());
    const Size& original = frame->getOriginalSize();
    // The frame's offset runs from centre to centre, this one from the lower-left corner. For a
    // 100 x 80 original, a 60 x 40 rectangle and offset (5, -10), x = 20 + 5 = 25 and y = 20 - 10
    // = 10.
    _offsetPosition = Vec2((original.width - _rect.size.width) * 0.5f + frame->getOffset().x,
                           (original.height - _rect.size.height) * 0.5f + frame->getOffset().y);
    updateQuad();
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture || !Node::init()) return false;
    _rotated = rotated;
    setTexture(texture);
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    // An empty rectangle counts as none chosen yet, so the whole image is shown; otherwise the
    // current rectangle is kept and applied to the new texture.
    if (_texture && _rect.size.width == 0 && _rect.size.height == 0) {
        const Size& size = _texture->getContentSize();
        setTextureRect(Rect(0, 0, size.width, size.height));
    } else {
        updateQuad();
    }
}

void Sprite::setTextureRect(const Rect& rect) {
    _rect = rect;
    _offsetPosition = Vec2::ZERO;
    setContentSize(rect.size);
    updateQuad();
}

void Sprite::setFlippedX(bool flipped) {
    if (flipped == _flippedX) return;
    _flippedX = flipped;
    updateQuad();
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateQuad();
}

void Sprite::setOpacity(GLubyte opacity) {
    Node::setOpacity(opacity);
    updateQuad();
}

std::string Sprite::getResourceName() const {
    return _texture ? _texture->getPath() : std::string();
}

// Corners span the content size in node space, (0, 0) at the lower left. Texture coordinates come from
// the image's place in its GL texture: the rectangle is in points from the image's top-left corner, and v
// grows downward through the image.
void Sprite::updateQuad() {
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    // A trimmed frame's pixels sit where they were in the original image; a flip mirrors that place.
    const float x0 = _flippedX ? _contentSize.width - _offsetPosition.x - w : _offsetPosition.x;
    // Only x is mirrored. With content width 100, offset 25 and w 60, a flip moves x0 from 25 to
    // 100 - 25 - 60 = 15.
    const float y0 = _offsetPosition.y;
    _quad.bl.vertices = {x0, y0, 0.0f};
    _quad.br.vertices = {x0 + w, y0, 0.0f};
    _quad.tl.vertices = {x0, y0 + h, 0.0f};
    _quad.tr.vertices = {x0 + w, y0 + h, 0.0f};

    // The vertex colour is premultiplied by opacity, as the texture's pixels are.
    const unsigned o = _opacity;
    // The products are computed as unsigned, so they do not wrap at 255: a channel of 100 at
    // opacity 128 gives 12800 / 255 = 50.
    const Color4B c(static_cast<GLubyte>(_color.r * o / 255), static_cast<GLubyte>(_color.g * o / 255),
                    static_cast<GLubyte>(_color.b * o / 255), static_cast<GLubyte>(o));
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;

    if (!_texture) return;
    const Size& image = _texture->getContentSize();
    // Keeps the divisions below from dividing by zero; corners and colours are already updated,
    // and the texture coordinates stay as they were.
    if (image.width <= 0 || image.height <= 0) return;
    // Points of the image to texture coordinates.
    const float du = (_texture->getU1() - _texture->getU0()) / image.width;
    const float dv = (_texture->getV1() - _texture->getV0()) / image.height;
    const float u0 = _texture->getU0();
    const float v0 = _texture->getV0();
    if (!_rotated) {
        // For an image 200 points wide spanning u 0 to 0.5, du is 0.0025, so a rectangle at x 40
        // with w 60 runs from u 0.1 to 0.25.
        float left = u0 + _rect.origin.x * du;
        float right = u0 + (_rect.origin.x + w) * du;
        const float top = v0 + _rect.origin.y * dv;
        const float bottom = v0 + (_rect.origin.y + h) * dv;
        if (_flippedX) std::swap(left, right);
        _quad.tl.texCoords = {left, top};
        _quad.bl.texCoords = {left, bottom};
        _quad.tr.texCoords = {right, top};
        _quad.br.texCoords = {right, bottom};
    } else {
        // The rectangle is stored turned a quarter clockwise: it covers h x w points of the image, and
        // the sprite's top edge runs down its right-hand column.
        const float left = u0 + _rect.origin.x * du;
        // w and h are the upright size, so they trade places here: origin (10, 20) with w 60 and h
        // 40 covers x 10 to 50 and y 20 to 80, and the sprite's top edge runs from (50, 20) to
        // (50, 80).
        const float right = u0 + (_rect.origin.x + h) * du;
        float top = v0 + _rect.origin.y * dv;
        float bottom = v0 + (_rect.origin.y + w) * dv;
        // The sprite's horizontal axis runs along v here, so a horizontal flip swaps top and
        // bottom instead of left and right.
        if (_flippedX) std::swap(top, bottom);
        _quad.tl.texCoords = {right, top};
        _quad.tr.texCoords = {right, bottom};
        _quad.bl.texCoords = {left, top};
        _quad.br.texCoords = {left, bottom};
    }
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (!_texture || !_visible || _opacity == 0 || !renderer) return;
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!program) return;
    // The command is a member queued by address and refilled on each draw, so the sprite has to
    // stay alive until the renderer has finished with it.
    _command.init(_globalZOrder, _texture->getName(), program, _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&_command);
}

}  // namespace cocos2d
