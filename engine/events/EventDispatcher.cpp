/*
 * Delivers each event to the listeners tied to nodes of the running scene, those drawn on top
 * first. The dispatcher holds one reference to each registered listener, taken on adding and
 * dropped on removal. Callbacks may add or remove listeners and dispatch further events: while
 * `_dispatching` is above zero, additions wait in `_toAdd` and removals in `_toRemove`, and the
 * outermost dispatch applies both when it ends.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/events/Event.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace cocos2d {

namespace {

bool listensTo(const EventListener* listener, const Event* event) {
    switch (event->getType()) {
        case Event::Type::TOUCH:
            return listener->getType() == EventListener::Type::TOUCH_ALL_AT_ONCE;
        case Event::Type::MOUSE:
            return listener->getType() == EventListener::Type::MOUSE;
        case Event::Type::KEYBOARD:
            return listener->getType() == EventListener::Type::KEYBOARD;
    }
    return false;
}

// Numbers every node of the running scene in the order it is drawn (children below z 0 first).
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, size_t>* order) {
    // A copy is sorted, so the node's own child list keeps its order; the stable sort leaves
    // siblings of equal z as they were.
    std::vector<Node*> children = node->getChildren();
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children[i], order);
    // The map's size serves as the next number. Children at z -1, 0 and 2, without children of
    // their own, give: first child 0, this node 1, the others 2 and 3.
    order->emplace(node, order->size());
    for (; i < children.size(); ++i)
        numberInDrawOrder(children[i], order);
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    listener->retain();
    listener->setAssociatedNode(node);
    // A listener added by a callback hears neither the current event nor nested ones, as only
    // `_listeners` is searched for receivers.
    if (_dispatching > 0)
        _toAdd.push_back(listener);
    else
        _listeners.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // A waiting listener never reached `_listeners`, so it can be dropped at once even during a
    // dispatch.
    auto pending = std::find(_toAdd.begin(), _toAdd.end(), listener);
    if (pending != _toAdd.end()) {
        _toAdd.erase(pending);
        listener->setAssociatedNode(nullptr);
        listener->release();
        return;
    }
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    // The node may be dying: forget it at once so nothing reaches it.
    listener->setAssociatedNode(nullptr);
    if (_dispatching > 0) {
        // Queued once however often it is removed; the reference is released when the outermost
        // dispatch ends.
        if (std::find(_toRemove.begin(), _toRemove.end(), listener) == _toRemove.end())
            _toRemove.push_back(listener);
        return;
    }
    _listeners.erase(it);
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    // Gathered first because `removeEventListener()` edits the lists being walked.
    std::vector<EventListener*> matching;
    for (EventListener* l : _listeners)
        if (l->getAssociatedNode() == node) matching.push_back(l);
    for (EventListener* l : _toAdd)
        if (l->getAssociatedNode() == node) matching.push_back(l);
    for (EventListener* l : matching)
        removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    // Works on a copy for the same reason.
    std::vector<EventListener*> all = _listeners;
    all.insert(all.end(), _toAdd.begin(), _toAdd.end());
    for (EventListener* l : all)
        removeEventListener(l);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    Director* director = Director::peekInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return;

    // Rebuilt for each event, so changes to the tree or to z orders count from the next dispatch.
    std::unordered_map<const Node*, size_t> drawOrder;
    numberInDrawOrder(scene, &drawOrder);

    struct Candidate {
        EventListener* listener;
        size_t drawIndex;
        float globalZ;
    };
    std::vector<Candidate> candidates;
    for (EventListener* l : _listeners) {
        Node* node = l->getAssociatedNode();
        // Listeners queued for removal have no node any more, so a nested dispatch passes over
        // them here.
        if (!node || !l->isEnabled() || !listensTo(l, event) || !node->isRunning()) continue;
        auto found = drawOrder.find(node);
        if (found == drawOrder.end()) continue;
        candidates.push_back({l, found->second, node->getGlobalZOrder()});
    }
    // What is drawn on top hears first: higher global z, then later in the scene's draw order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Global z 1 at index 2 comes before global z 0 at index 9. Listeners on the same node
        // tie, and the stable sort keeps them in registration order.
        if (a.globalZ != b.globalZ) return a.globalZ > b.globalZ;
        return a.drawIndex > b.drawIndex;
    });

    ++_dispatching;
    // An extra reference keeps each candidate alive until the loop below is done, whatever the
    // callbacks release.
    for (const Candidate& c : candidates)
        c.listener->retain();
    for (const Candidate& c : candidates) {
        // Leaves the loop, not the method, so that the references and `_dispatching` are still
        // restored.
        if (event->isStopped()) break;
        EventListener* l = c.listener;
        // An earlier callback may have removed this listener, destroyed its node or taken the node
        // off the running scene.
        Node* node = l->getAssociatedNode();
        if (!node || !l->isEnabled() || !node->isRunning()) continue;
        event->setCurrentTarget(node);
        l->onEvent(event);
    }
    event->setCurrentTarget(nullptr);
    for (const Candidate& c : candidates)
        c.listener->release();
    --_dispatching;

    // Only the outermost dispatch gets here with zero; a nested one leaves the queues for it.
    if (_dispatching == 0) {
        for (EventListener* l : _toRemove) {
            auto it = std::find(_listeners.begin(), _listeners.end(), l);
            if (it != _listeners.end()) {
                _listeners.erase(it);
                // Drops the reference taken when the listener was added.
                l->release();
            }
        }
        _toRemove.clear();
        // The references move along with the pointers, so nothing is retained again.
        _listeners.insert(_listeners.end(), _toAdd.begin(), _toAdd.end());
        _toAdd.clear();
    }
}

}  // namespace cocos2d
