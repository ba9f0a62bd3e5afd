#pragma once

namespace cocos2d {
class Node;
struct Rect;
class Texture2D;
}  // namespace cocos2d

/// Where the node that shows an object comes from, and under which parent it goes.
///
/// A Vis holds plain pointers: it retains nothing and owns nothing. It usually lives on the stack for one
/// attachVis call; a cannon keeps one for all its cows.
class Vis {
public:
    /// The node that will show one object; null means no visual. A node made here is autoreleased.
    virtual cocos2d::Node* makeNode() const = 0;
    /// The node the made node is added under.
    virtual cocos2d::Node* getParentNode() const = 0;
    virtual ~Vis() = default;
};

/// A node prepared by the caller: the same node on every call, so it serves one attachment.
class NodeVis : public Vis {
public:
    NodeVis(cocos2d::Node* node_ = nullptr, cocos2d::Node* parentNode_ = nullptr)
        : node(node_), parentNode(parentNode_) {}

    cocos2d::Node* makeNode() const override { return node; }
    cocos2d::Node* getParentNode() const override { return parentNode; }

    /// The node handed out; may be null.
    cocos2d::Node* node;
    /// The parent the node is added under.
    cocos2d::Node* parentNode;
};

/// A new sprite of a texture (or of a rectangle of it) on every call.
class TextureBasedVis : public Vis {
public:
    cocos2d::Node* makeNode() const override;
    virtual cocos2d::Texture2D* getTexture() const = 0;
    /// The rectangle of the texture in points, or null for the whole texture.
    virtual const cocos2d::Rect* getTextureRect() const = 0;
};

/// A new sprite of a whole texture on every call: serves any number of objects.
class WholeTextureVis : public TextureBasedVis {
public:
    WholeTextureVis(cocos2d::Texture2D* texture_ = nullptr, cocos2d::Node* parentNode_ = nullptr)
        : texture(texture_), parentNode(parentNode_) {}

    cocos2d::Node* getParentNode() const override { return parentNode; }
    cocos2d::Texture2D* getTexture() const override { return texture; }
    const cocos2d::Rect* getTextureRect() const override { return nullptr; }

    /// The texture of every sprite made; not retained.
    cocos2d::Texture2D* texture;
    /// The parent the sprites are added under.
    cocos2d::Node* parentNode;
};
