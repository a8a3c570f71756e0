// libFuzzer entry: a height map and the terrain sized from it. The first two bytes give the
// chunk's width and height in pixels (1 to 256), the third the crack fix (bit 0) and whether
// the image is also the alpha map beside its detail maps (bit 1), the rest is the image file:
// its sides against the size rule, the chunk grid, the vertices and levels of detail, the same
// image uploaded as the terrain's textures, then heights sampled across and past the map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/3d/TSTerrain.h"
#include "tessera/core/TSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    // Textures, index buffers and the terrain's shader are made for real.
    fuzzGLContext();
    if (size < 3) return 0;
    const std::string path = fuzzInputFile("height.png", data + 3, size - 3);
    AutoreleasePool pool("fuzz terrain");
    const Size chunk(data[0] + 1.f, data[1] + 1.f);
    Terrain::TerrainData parameters(path, path, chunk);
    if ((data[2] & 2) != 0) {
        const Terrain::DetailMap detail(path, 8.f);
        parameters = Terrain::TerrainData(path, path, detail, detail, detail, detail, chunk);
    }
    const auto crackFix = (data[2] & 1) != 0 ? Terrain::CrackFix::SKIRTS : Terrain::CrackFix::STITCH_TO_COARSER;
    Terrain* terrain = Terrain::create(parameters, crackFix);
    if (terrain == nullptr) return 0;
    const Size extent = terrain->getTerrainSize();
    for (float u = -0.25f; u <= 1.25f; u += 0.25f) {
        for (float v = -0.25f; v <= 1.25f; v += 0.25f) {
            Vec3 normal;
            (void)terrain->getHeight((u - 0.5f) * extent.width * 0.1f, (v - 0.5f) * extent.height * 0.1f, &normal);
            (void)terrain->getNormal(static_cast<int>(u * extent.width), static_cast<int>(v * extent.height));
        }
    }
    terrain->setLODDistance(1.f, 2.f, 3.f);
    for (float distance : {0.f, 1.5f, 2.5f, 100.f}) terrain->selectLods(Vec3(0.f, distance, 0.f));
    (void)terrain->getHeightData();
    return 0;
}
