#pragma once
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {

// Holds one pending release per autorelease call; it does not retain.
class AutoreleasePool {
public:
    // Pushes itself on the pool manager's stack.
    explicit AutoreleasePool(const std::string& name = "");
    ~AutoreleasePool();

    void addObject(Ref* object);
    // Releases every listed object once. Objects autoreleased while this runs land
    // in the fresh list and wait for the next clear.
    void clear();

    bool contains(Ref* object) const;
    const std::string& getName() const { return _name; }
    size_t getObjectCount() const { return _managedObjectArray.size(); }

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;
    size_t getPoolCount() const { return _releasePoolStack.size(); }
    // Makes the pool current. Pools still on the stack when the manager dies are deleted by it.
    void push(AutoreleasePool* pool);

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();

    void pop();

    static PoolManager* s_singleInstance;
    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace tessera
