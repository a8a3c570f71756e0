/*
 * Keeps a table from class name to NodeLoader, either in one shared library or in separate
 * autoreleased ones. registerLoader takes a reference on a loader it stores; removeAllLoaders,
 * which the destructor also runs, gives those references back before emptying the table. getLoader
 * lends out the stored pointer without adding a reference.
 */
#include "tessera/editor-support/scenebuilder/TSBNodeLoaderLibrary.h"

#include "tessera/editor-support/scenebuilder/TSBNodeLoaders.h"

namespace tessera {
namespace scenebuilder {

NodeLoaderLibrary* NodeLoaderLibrary::getInstance()
{
    static NodeLoaderLibrary* shared = nullptr;
    if (shared == nullptr) {
        shared = new NodeLoaderLibrary();
        shared->registerDefaultLoaders();
    }
    return shared;
}

NodeLoaderLibrary* NodeLoaderLibrary::library()
{
    return autoreleased(new NodeLoaderLibrary());
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary()
{
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    library->registerDefaultLoaders();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary()
{
    removeAllLoaders(true);
}

void NodeLoaderLibrary::registerDefaultLoaders()
{
    registerLoader("TSNode", NodeLoader::create());
    registerLoader("TSLayer", LayerLoader::create());
    registerLoader("TSLayerColor", LayerColorLoader::create());
    registerLoader("TSLayerGradient", LayerGradientLoader::create());
    registerLoader("TSSprite", SpriteLoader::create());
    registerLoader("TSLabelBMFont", LabelBMFontLoader::create());
    registerLoader("TSLabelTTF", LabelTTFLoader::create());
    registerLoader("TSScale9Sprite", Scale9SpriteLoader::create());
    registerLoader("TSScrollView", ScrollViewLoader::create());
    registerLoader("TSBFile", TSBFileLoader::create());
    registerLoader("TSMenu", MenuLoader::create());
    registerLoader("TSMenuItemImage", MenuItemImageLoader::create());
    registerLoader("TSControlButton", ControlButtonLoader::create());
    registerLoader("TSParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerLoader(const char* className, NodeLoader* loader)
{
    if (className == nullptr || loader == nullptr) return;
    // emplace leaves an existing entry alone and reports false, so a second loader for "TSNode" is
    // neither stored nor retained. To replace a default, register the name before
    // registerDefaultLoaders runs.
    if (!_loaders.emplace(className, loader).second) return;
    loader->retain();
}

NodeLoader* NodeLoaderLibrary::getLoader(const char* className) const
{
    if (className == nullptr) return nullptr;
    auto it = _loaders.find(className);
    // An unregistered name gives null, so callers have to check the result.
    return it == _loaders.end() ? nullptr : it->second;
}

void NodeLoaderLibrary::removeAllLoaders(bool release)
{
    // With release false the references taken in registerLoader are not dropped, so a caller
    // passing false must take them over.
    if (release) {
        for (auto& entry : _loaders) entry.second->release();
    }
    _loaders.clear();
}

} // namespace scenebuilder
} // namespace tessera
