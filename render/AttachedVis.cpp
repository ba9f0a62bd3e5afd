/*
 * Pairs the one retain on a node with one release, however often the entry holding it is moved.
 */
#include "render/AttachedVis.h"

#include <utility>

#include "engine/scene/Node.h"

AttachedVis::AttachedVis(cocos2d::Node* node_, const VisParams& params_) : node(node_), params(params_) {
    if (node) node->retain();
}

AttachedVis::AttachedVis(AttachedVis&& other) noexcept : node(other.node), params(other.params) {
    other.node = nullptr;
}

AttachedVis& AttachedVis::operator=(AttachedVis&& other) noexcept {
    if (this != &other) {
        drop();
        node = std::exchange(other.node, nullptr);
        params = other.params;
    }
    return *this;
}

AttachedVis::~AttachedVis() {
    drop();
}

void AttachedVis::drop() {
    if (!node) return;
    // Emptied first, so a drop() re-entered during the removal returns at once; the reference
    // still held keeps n valid until release().
    cocos2d::Node* n = std::exchange(node, nullptr);
    if (cocos2d::Node* parent = n->getParent()) parent->removeChild(n, true);
    n->release();
}
