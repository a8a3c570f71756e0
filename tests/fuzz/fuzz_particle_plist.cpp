// libFuzzer entry: particle property-list bytes (XML or binary) applied to an emitter,
// which then lives a few frames: every key, the embedded image and the stepping.
#include <cstddef>
#include <cstdint>

#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/platform/host/TSHostPlist.h"
#include "tessera/renderer/TSTextureCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The embedded image is uploaded as a texture for real.
    fuzzGLContext();
    using namespace tessera;
    Value root;
    if (!host::readPropertyList(data, size, root) || root.getType() != Value::Type::MAP) return 0;
    ValueMap dictionary = root.asValueMap();
    // Capacity past the harness's memory limit says nothing about the reader.
    auto count = dictionary.find("maxParticles");
    if (count != dictionary.end() && count->second.asInt() > 5000) count->second = Value(5000);

    AutoreleasePool pool("fuzz particle plist");
    ParticleSystem* emitter = ParticleSystem::createWithTotalParticles(0);
    if (emitter != nullptr && emitter->initWithDictionary(dictionary)) {
        for (int i = 0; i < 4; ++i) emitter->update(0.25f);
    }
    pool.clear();
    // Every embedded image is cached under its own name: keep the cache from growing.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
