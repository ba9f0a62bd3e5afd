#pragma once

/// A link of an intrusive circular list: lives inside the object it lists.
///
/// An unlinked link has both fields null. Linking and unlinking take constant time and allocate nothing.
/// The template argument only tells ring families apart; the game uses family 1 throughout. An object
/// that sits in several rings carries one link per ring, each as a distinct tagged base so that the
/// object can be recovered from its link with a static_cast.
template <int N>
struct IBSRing;

template <int N>
struct IBSRingItem {
    IBSRingItem* next = nullptr;
    IBSRingItem* prev = nullptr;

    IBSRingItem() = default;
    IBSRingItem(const IBSRingItem&) = delete;
    IBSRingItem& operator=(const IBSRingItem&) = delete;
    ~IBSRingItem() { unlink(); }

    bool isLinked() const { return next != nullptr; }

    /// Makes this link the last member of `ring`. The link must be unlinked.
    void linkBack(IBSRing<N>& ring) {
        IBSRingItem* h = ring.head();
        next = h;
        prev = ring.prev;
        ring.prev->next = this;  // the head's own `next` when the ring was empty
        ring.prev = this;
    }

    /// Joins the neighbours and clears both fields; nothing happens when unlinked.
    void unlink() {
        if (!next) return;
        next->prev = prev;
        prev->next = next;
        next = nullptr;
        prev = nullptr;
    }
};

/// The head of an intrusive circular list. An empty ring's head points at itself both ways; members
/// stand in insertion order, oldest first after the head. Destroying the head leaves every member
/// unlinked; members are never deleted by the ring. The head is itself a link of its loop, so a member's
/// `next` or `prev` may point at the head.
template <int N>
struct IBSRing : IBSRingItem<N> {
    IBSRing() { this->next = this->prev = head(); }
    ~IBSRing() { clear(); }

    /// The head as it stands in the loop, to compare with while walking.
    IBSRingItem<N>* head() { return this; }
    const IBSRingItem<N>* head() const { return this; }

    bool empty() const { return this->next == head(); }
    /// Number of members (walks the ring).
    int count() const;
    /// Takes every member off, front first, leaving each unlinked.
    void clear();
};

template <int N>
int IBSRing<N>::count() const {
    int n = 0;
    for (const IBSRingItem<N>* i = this->next; i != head(); i = i->next)
        ++n;
    return n;
}

template <int N>
void IBSRing<N>::clear() {
    while (this->next != head()) {
        IBSRingItem<N>* first = this->next;
        this->next = first->next;
        first->next = nullptr;
        first->prev = nullptr;
    }
    this->prev = head();
}

/// Calls `visit(member)` for every member of `ring` in ring order; `fromLink` turns a link into its
/// object. The successor is read before the call, so `visit` may unlink or delete the member it is given.
template <int N, class FromLink, class Visit>
void forEachInRing(IBSRing<N>& ring, FromLink fromLink, Visit visit) {
    IBSRingItem<N>* link = ring.next;
    while (link != ring.head()) {
        IBSRingItem<N>* successor = link->next;
        visit(fromLink(link));
        link = successor;
    }
}
