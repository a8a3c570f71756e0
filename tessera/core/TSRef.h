#pragma once
#include <cstdint>

#include "tessera/core/TSPlatformMacros.h"

namespace tessera {

class Ref;

// Objects that can make a copy of themselves; used by the older value classes.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() {}
};

// Base of every engine object: an intrusive reference count plus the identity the
// script host tracks. Main thread only: nothing here is atomic.
class Ref {
public:
    void retain() { ++_referenceCount; }
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();
    // Member by member, as the implicit copy would, and counted among the live objects.
    Ref(const Ref& other);

public:
    unsigned int _referenceCount;
    // Process-wide running id, first object gets 1; the script host's reference id.
    unsigned int _ID;
    // 0 until the script host first pushes the object, then the script host's id.
    int _luaID;
    void* _scriptObject;
    bool _rooted;
    // Kept for the script host; the core never reads them.
    int _scriptSpare;
    bool _scriptSpareFlag;
};

// The number of Ref objects ever constructed (the last id handed out).
unsigned int getRefObjectCounter();
// The number of Ref objects alive now: made and not yet deleted, on any thread.
unsigned int getLiveRefObjectCount();

// For creators: autoreleases a fresh object (null stays null) and hands it back.
template <class T>
T* autoreleased(T* object) {
    if (object != nullptr) object->autorelease();
    return object;
}

} // namespace tessera
