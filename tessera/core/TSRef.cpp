/*
 * Deletes engine objects when their last reference goes and tells the script side about each
 * destruction. Two atomic counters serve all threads: one hands out ids, the other follows live
 * objects.
 */
#include "tessera/core/TSRef.h"

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScriptSupport.h"

#include <atomic>

namespace tessera {

namespace {
// Model readers are made on the I/O worker, so ids are handed out from more than one thread.
std::atomic<unsigned int> s_objectCount{0};
std::atomic<unsigned int> s_liveCount{0};
}

unsigned int getRefObjectCounter() { return s_objectCount; }

unsigned int getLiveRefObjectCount() { return s_liveCount; }

Ref::Ref()
    : _referenceCount(1),
      _ID(++s_objectCount),
      _luaID(0),
      _scriptObject(nullptr),
      _rooted(false),
      _scriptSpare(0),
      _scriptSpareFlag(false) {
    ++s_liveCount;
}

Ref::Ref(const Ref& other)
    : _referenceCount(other._referenceCount),
      _ID(other._ID),
      _luaID(other._luaID),
      _scriptObject(other._scriptObject),
      _rooted(other._rooted),
      _scriptSpare(other._scriptSpare),
      _scriptSpareFlag(other._scriptSpareFlag) {
    // The destructor decrements for copies as well, so without this the unsigned live count would
    // wrap below zero.
    ++s_liveCount;
}

Ref::~Ref() {
    --s_liveCount;
    ScriptEngineManager::removeObject(this);
}

void Ref::release() {
    TSASSERT(_referenceCount > 0, "release of an object nobody owns");
    --_referenceCount;
    // The count is already 0 while destructors run, which is how RefHold recognises a dying object
    // and avoids retaining it.
    if (_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace tessera
