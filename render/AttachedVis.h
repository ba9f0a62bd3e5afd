#pragma once

#include "render/VisParams.h"

namespace cocos2d {
class Node;
}

/// One node attached to an object, with the parameters it was attached with.
///
/// The entry holds one reference to its node. Moving an entry hands that reference over and leaves the
/// source empty; destroying an entry that still has its node removes the node from its parent (with
/// cleanup) and releases it.
struct AttachedVis {
    /// Retains `node`.
    AttachedVis(cocos2d::Node* node, const VisParams& params);
    AttachedVis(AttachedVis&& other) noexcept;
    AttachedVis& operator=(AttachedVis&& other) noexcept;
    AttachedVis(const AttachedVis&) = delete;
    AttachedVis& operator=(const AttachedVis&) = delete;
    ~AttachedVis();

    /// Removes the node from its parent (with cleanup) and releases it; the entry is empty afterwards.
    void drop();

    /// The attached node; null once handed to another entry or dropped.
    cocos2d::Node* node;
    /// The node's placement and appearance description.
    VisParams params;
};
