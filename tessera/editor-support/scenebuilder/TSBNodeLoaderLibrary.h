#pragma once
// Maps the class names of node records to their loaders.

#include <map>
#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace scenebuilder {

class NodeLoader;

class NodeLoaderLibrary : public Ref {
public:
    // The shared library with the default loaders; created on first use, never freed.
    static NodeLoaderLibrary* getInstance();
    // An empty library (autoreleased).
    static NodeLoaderLibrary* library();
    // A library with the default loaders (autoreleased).
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();

    NodeLoaderLibrary() = default;
    ~NodeLoaderLibrary() override;

    void registerDefaultLoaders();
    // The first loader registered under a name stays.
    void registerLoader(const char* className, NodeLoader* loader);
    NodeLoader* getLoader(const char* className) const;
    void removeAllLoaders(bool release = true);
    size_t getLoaderCount() const { return _loaders.size(); }

private:
    std::map<std::string, NodeLoader*> _loaders;  // retained
};

} // namespace scenebuilder
} // namespace tessera
