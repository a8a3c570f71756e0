#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "tessera/core/TSRef.h"

namespace tessera {

// Registry from the class names that editor files carry to creation functions.
// Widgets, readers and components register one entry each from a file-scope
// TypeEntry; readers defined by scripts register at run time with a callable.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeEntry {
        TypeEntry();
        // Registers itself with the factory at once: the form for static initialisers.
        TypeEntry(const std::string& className, Instance fn);
        // Does not register; pass it to registerType.
        TypeEntry(const std::string& className, InstanceFunc fn);
        TypeEntry(const TypeEntry& other);
        TypeEntry& operator=(const TypeEntry& other);
        ~TypeEntry();

        std::string _class;
        Instance _fun;       // preferred when set
        InstanceFunc _func;  // used only without _fun
    };

    // Made on first use, also during static initialisation; never destroyed.
    static ObjectFactory* getInstance();
    virtual ~ObjectFactory();

    // The first registration of a name wins; later ones are ignored.
    void registerType(const TypeEntry& entry);
    // What the registered creator returns (normally autoreleased), or null for a name
    // nobody registered. The factory neither retains nor releases it.
    Ref* createObject(const std::string& name);

private:
    ObjectFactory();

    std::unordered_map<std::string, TypeEntry> _typeMap;
};

} // namespace tessera
