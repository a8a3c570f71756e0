/*
 * Compiles the built-in shader pairs listed in a static table and keeps them in one map with the
 * programs added by hand. getInstance fills the map through init and loadDefaultGLPrograms; the
 * reload methods later walk the same table and rebuild the stored objects in place, so pointers to
 * them stay valid. Both paths end in loadDefaultGLProgram, which puts light and normal-mapping
 * macros in front of the lit programs' sources. The light limits are read anew at each lit build.
 */
#include "tessera/renderer/TSGLProgramCache.h"

#include <cstdio>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/shaders/TSShaders.h"

namespace tessera {

namespace {

// Each member is the address of a string pointer, not the string itself, so filling the table does
// not depend on whether the constants in other files are initialised yet.
struct BuiltinProgram {
    const char* const* key;  // address of the GLProgram constant, read after static init
    const char* const* vertex;
    const char* const* fragment;
};

// In build order: the index is the build number.
const BuiltinProgram kBuiltins[] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColorVert, &shaders::textureColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert,
     &shaders::textureColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColorVert,
     &shaders::textureColorAlphaTestFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &shaders::positionTextureColorNoMVPVert,
     &shaders::textureColorAlphaTestFrag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColorVert, &shaders::colorFrag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &shaders::positionColorPointSizeVert,
     &shaders::colorFrag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert, &shaders::colorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTextureVert, &shaders::textureFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTextureVert, &shaders::textureUColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColorVert,
     &shaders::textureA8ColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::positionUColorVert, &shaders::colorFrag},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &shaders::positionLengthTextureColorVert,
     &shaders::lengthTextureColorFrag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldNormalFrag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldGlowFrag},
    {&GLProgram::SHADER_NAME_POSITION_GRAYSCALE, &shaders::positionTextureColorNoMVPVert, &shaders::grayScaleFrag},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColorVert, &shaders::labelNormalFrag},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColorVert, &shaders::labelOutlineFrag},
    {&GLProgram::SHADER_NAME_3D_POSITION, &shaders::position3DVert, &shaders::uColorFrag},
    {&GLProgram::SHADER_NAME_3D_POSITION_TEXTURE, &shaders::position3DVert, &shaders::textureUColor3DFrag},
    {&GLProgram::SHADER_NAME_3D_SKINPOSITION_TEXTURE, &shaders::skinPosition3DVert, &shaders::textureUColor3DFrag},
    {&GLProgram::SHADER_NAME_3D_POSITION_NORMAL, &shaders::positionNormal3DVert, &shaders::colorNormal3DFrag},
    {&GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE, &shaders::positionNormal3DVert,
     &shaders::colorNormalTexture3DFrag},
    {&GLProgram::SHADER_NAME_3D_SKINPOSITION_NORMAL_TEXTURE, &shaders::skinPositionNormal3DVert,
     &shaders::colorNormalTexture3DFrag},
    {&GLProgram::SHADER_NAME_3D_POSITION_BUMPEDNORMAL_TEXTURE, &shaders::positionNormal3DVert,
     &shaders::colorNormalTexture3DFrag},
    {&GLProgram::SHADER_NAME_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, &shaders::skinPositionNormal3DVert,
     &shaders::colorNormalTexture3DFrag},
    {&GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE, &shaders::particle3DVert, &shaders::particleTexture3DFrag},
    {&GLProgram::SHADER_NAME_3D_PARTICLE_COLOR, &shaders::particle3DVert, &shaders::particleColor3DFrag},
    {&GLProgram::SHADER_NAME_3D_SKYBOX, &shaders::skyboxVert, &shaders::skyboxFrag},
    {&GLProgram::SHADER_NAME_3D_TERRAIN, &shaders::terrainVert, &shaders::terrainFrag},
    {&GLProgram::SHADER_NAME_CAMERA_CLEAR, &shaders::cameraClearVert, &shaders::cameraClearFrag},
};
// This checks the length, not the order. A row inserted at index 5 with the count raised to 31
// would still pass, but the lit programs would then sit at 21 to 25 and the constants below would
// have to move too.
static_assert(sizeof(kBuiltins) / sizeof(kBuiltins[0]) == GLProgramCache::BUILTIN_PROGRAM_COUNT,
              "one entry per built-in program");

// Build numbers of the lit programs, which carry the light macros.
constexpr int kFirstLitProgram = 20;
// Inclusive. Rows 21 and 23 name the same two sources, as do 22 and 24; the normal-mapping macro
// is all that tells them apart.
constexpr int kLastLitProgram = 24;
// The two normal-mapped lit programs.
constexpr int kFirstBumpedProgram = 23;
// Kept out of the full reload: its GL objects stay as they are.
constexpr int kGrayScaleProgram = 14;

GLProgramCache* s_sharedCache = nullptr;
GLProgramCache::LightLimitsSource s_lightLimitsSource = nullptr;

} // namespace

// Compiles nothing. Set the source before the first getInstance, or follow with
// reloadDefaultGLProgramsRelativeToLights to update lit programs already built.
void GLProgramCache::setLightLimitsSource(LightLimitsSource source) { s_lightLimitsSource = source; }

GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedCache == nullptr) {
        // Assigned before init runs, so a getInstance call made during the build returns this
        // object instead of starting a second cache. The build compiles shaders and needs a
        // current GL context.
        s_sharedCache = new GLProgramCache();
        s_sharedCache->init();
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance() { TS_SAFE_RELEASE_NULL(s_sharedCache); }

const char* GLProgramCache::getBuiltinKey(int buildNumber) {
    if (buildNumber < 0 || buildNumber >= BUILTIN_PROGRAM_COUNT) return nullptr;
    return *kBuiltins[buildNumber].key;
}

GLProgramCache::GLProgramCache() { _programs.max_load_factor(1.0f); }

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) TS_SAFE_RELEASE(entry.second);
}

bool GLProgramCache::init() {
    loadDefaultGLPrograms();
    return true;
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (int buildNumber = 0; buildNumber < BUILTIN_PROGRAM_COUNT; ++buildNumber) {
        const std::string key = getBuiltinKey(buildNumber);
        // Tests the key, not the pointer, so an entry stored as null counts as present. Calling
        // this method again retries the built-ins that are still missing.
        if (_programs.count(key) != 0) continue;
        auto* program = new GLProgram();
        if (!loadDefaultGLProgram(program, buildNumber)) {
            // Storing it would hand out a program that draws nothing.
            log("GLProgramCache: built-in program %s is not available", key.c_str());
            program->release();
            continue;
        }
        _programs.emplace(key, program);  // the map holds the only reference
    }
}

void GLProgramCache::reloadDefaultGLPrograms() { reloadRange(0, BUILTIN_PROGRAM_COUNT - 1, kGrayScaleProgram); }

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights() {
    reloadRange(kFirstLitProgram, kLastLitProgram, -1);
}

// Finds programs by key, so one that addGLProgram put under a built-in key is rebuilt from the
// built-in sources as well. Both ends of the range are included, and a skip of -1 matches nothing.
void GLProgramCache::reloadRange(int first, int last, int skip) {
    for (int buildNumber = first; buildNumber <= last; ++buildNumber) {
        if (buildNumber == skip) continue;
        const char* key = getBuiltinKey(buildNumber);
        GLProgram* program = getGLProgram(key);
        // A built-in that failed its first build has no entry and is not retried here.
        if (program == nullptr) continue;
        // Reusing the object lets holders keep their pointer. If the rebuild fails, the object
        // still stays in the map.
        program->reset();
        if (!loadDefaultGLProgram(program, buildNumber)) {
            log("GLProgramCache: built-in program %s could not be rebuilt", key);
        }
    }
}

std::string GLProgramCache::getShaderMacrosForLight() const {
    const LightLimits limits = s_lightLimitsSource != nullptr ? s_lightLimitsSource() : LightLimits();
    // The fixed text is 98 characters and three 32-bit ints take at most 11 each, so the longest
    // result is 131 characters plus the terminator.
    char text[256];
    // The newlines at both ends keep each #define on a line of its own once the shader source, or
    // the normal-mapping macro, is appended.
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n"
                  "#define MAX_SPOT_LIGHT_NUM %d \n",
                  limits.directional, limits.point, limits.spot);
    return text;
}

bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int buildNumber) {
    if (buildNumber < 0 || buildNumber >= BUILTIN_PROGRAM_COUNT) return false;
    const BuiltinProgram& builtin = kBuiltins[buildNumber];
    bool ok;
    if (buildNumber >= kFirstLitProgram && buildNumber <= kLastLitProgram) {
        std::string prefix = getShaderMacrosForLight();
        // Already inside the lit range, so this reaches 23 and 24 only.
        if (buildNumber >= kFirstBumpedProgram) prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        const std::string vertex = prefix + *builtin.vertex;
        const std::string fragment = prefix + *builtin.fragment;
        ok = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    } else {
        ok = program->initWithByteArrays(*builtin.vertex, *builtin.fragment);
    }
    ok = ok && program->link();
    program->updateUniforms();
    return ok;
}

// The pointer is borrowed: a caller that keeps it beyond the cache's own reference must retain it.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it != _programs.end() ? it->second : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // When the map holds the last reference, going on to the release below would destroy the
        // very program that is to be stored.
        if (it->second == program) return;
        TS_SAFE_RELEASE(it->second);
        // emplace leaves an existing key untouched, so the old entry has to be removed first.
        _programs.erase(it);
    }
    TS_SAFE_RETAIN(program);
    _programs.emplace(key, program);
}

} // namespace tessera
