/*
 * Turns class names into new objects through a process-wide map of creators. An entry built from a
 * plain function pointer adds itself to the map while it is constructed, creating the factory if
 * needed; one built from a callable waits for registerType. createObject then looks the name up
 * and runs whichever creator the entry holds.
 */
#include "tessera/core/TSObjectFactory.h"

#include <new>

namespace tessera {

ObjectFactory::TypeEntry::TypeEntry() : _fun(nullptr) {}

ObjectFactory::TypeEntry::TypeEntry(const std::string& className, Instance fn)
    : _class(className), _fun(fn) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    // The map keeps its own copy, so a registration outlives the entry that made it. The factory
    // is null only when its nothrow allocation failed.
    if (factory) factory->registerType(*this);
}

ObjectFactory::TypeEntry::TypeEntry(const std::string& className, InstanceFunc fn)
    : _class(className), _fun(nullptr), _func(std::move(fn)) {}

ObjectFactory::TypeEntry::TypeEntry(const TypeEntry& other)
    : _class(other._class), _fun(other._fun), _func(other._func) {}

ObjectFactory::TypeEntry& ObjectFactory::TypeEntry::operator=(const TypeEntry& other) {
    _class = other._class;
    _fun = other._fun;
    _func = other._func;
    return *this;
}

ObjectFactory::TypeEntry::~TypeEntry() {
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

namespace {
// Constant-initialised, so it is valid before any static initialiser runs.
ObjectFactory* s_factory = nullptr;
} // namespace

ObjectFactory* ObjectFactory::getInstance() {
    if (s_factory == nullptr) s_factory = new (std::nothrow) ObjectFactory();
    return s_factory;
}

ObjectFactory::ObjectFactory() { _typeMap.max_load_factor(1.0f); }

ObjectFactory::~ObjectFactory() {}

void ObjectFactory::registerType(const TypeEntry& entry) {
    _typeMap.emplace(entry._class, entry);
}

Ref* ObjectFactory::createObject(const std::string& name) {
    // A plain find: an unknown name must not leave an empty entry that would block
    // its registration later.
    auto it = _typeMap.find(name);
    if (it == _typeMap.end()) return nullptr;
    // Running from a copy keeps the callable independent of the map while the creator executes.
    const TypeEntry entry = it->second;
    if (entry._fun) return entry._fun();
    if (entry._func) return entry._func();
    return nullptr;
}

} // namespace tessera
