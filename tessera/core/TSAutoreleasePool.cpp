#include "tessera/core/TSAutoreleasePool.h"

#include <algorithm>

namespace tessera {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by a clear may autorelease again; this is the pool's last
    // chance to release them.
    while (!_managedObjectArray.empty()) clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjectArray.push_back(object); }

void AutoreleasePool::clear() {
    std::vector<Ref*> releasings;
    releasings.swap(_managedObjectArray);
    for (Ref* obj : releasings) obj->release();
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) !=
           _managedObjectArray.end();
}

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        s_singleInstance = new PoolManager();
        // The first pool pushes itself on the stack; the manager owns it from then on.
        new AutoreleasePool("tessera autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() { _releasePoolStack.reserve(10); }

PoolManager::~PoolManager() {
    while (!_releasePoolStack.empty()) {
        // The pool's destructor clears it and pops it off the stack.
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const { return _releasePoolStack.back(); }

bool PoolManager::isObjectInPools(Ref* object) const {
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(object)) return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void PoolManager::pop() { _releasePoolStack.pop_back(); }

} // namespace tessera
