#pragma once

namespace cocos2d {

/// Reference-counted base of every engine object.
///
/// Scope: manual retain/release counting and hand-over to the autorelease pool. A new object starts
/// with a count of 1 owned by its creator; `autorelease()` passes that reference to the pool, which
/// releases it when it is drained at the end of the frame. Objects are deleted when the count reaches
/// zero. No thread safety, no weak references, no leak tracking.
class Ref {
public:
    /// Adds one reference.
    void retain();
    /// Drops one reference; deletes the object when none is left.
    void release();
    /// Hands the creator's reference to the current autorelease pool; returns this.
    Ref* autorelease();
    /// Number of references held now.
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();

private:
    unsigned int _referenceCount = 1;
};

}  // namespace cocos2d
