/*
 * Builds a tree of material, techniques and passes from a properties file, a Properties object or
 * a ready program state. The parse methods walk down that tree: parseProperties finds techniques,
 * parseTechnique finds passes, parsePass finds shaders, and parseShader fills a program state with
 * uniform values and samplers. Render state blocks met on the way are written to the material or
 * to the pass. The callers ignore the results of the nested parse methods, so a part that fails is
 * left out and the material still loads. Properties are read through a cursor, which is why walks
 * are bracketed by rewind calls.
 */
#include "tessera/renderer/TSMaterial.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSProperties.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {

namespace {

// Makes the keyword comparisons below case-insensitive. Null becomes an empty string, which
// matches no keyword, so a missing property ends up at the parser's default.
std::string upper(const char* text) {
    std::string out(text != nullptr ? text : "");
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

GLuint parseWrap(const char* value) {
    // Any other word clamps: the default, and the safe choice for non-power-of-two textures.
    return upper(value) == "REPEAT" ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

// A missing or unknown word gives the fallback, which the caller picks according to whether the
// texture has mipmaps.
GLuint parseMinFilter(const char* value, GLuint fallback) {
    const std::string word = upper(value);
    if (word == "NEAREST") return GL_NEAREST;
    if (word == "LINEAR") return GL_LINEAR;
    if (word == "NEAREST_MIPMAP_NEAREST") return GL_NEAREST_MIPMAP_NEAREST;
    if (word == "LINEAR_MIPMAP_NEAREST") return GL_LINEAR_MIPMAP_NEAREST;
    if (word == "NEAREST_MIPMAP_LINEAR") return GL_NEAREST_MIPMAP_LINEAR;
    if (word == "LINEAR_MIPMAP_LINEAR") return GL_LINEAR_MIPMAP_LINEAR;
    return fallback;
}

// GL has no mipmap modes for magnification, so the choice is between two filters and any other
// word means linear.
GLuint parseMagFilter(const char* value) { return upper(value) == "NEAREST" ? GL_NEAREST : GL_LINEAR; }

// Names the properties parseShader reads by itself. Its uniform loop skips them, or else they
// would be taken for uniforms of the shader.
bool isShaderKey(const char* name) {
    return std::strcmp(name, "defines") == 0 || std::strcmp(name, "vertexShader") == 0 ||
           std::strcmp(name, "fragmentShader") == 0;
}

// Tells whether the program declares the uniform as a plain int. An unknown name gives false, so
// the caller takes the float path, where the state ignores names the program does not have.
bool isIntegerUniform(GLProgramState* state, const char* name) {
    GLProgram* program = state->getGLProgram();
    Uniform* uniform = program != nullptr ? program->getUniform(name) : nullptr;
    if (uniform == nullptr) return false;
    return uniform->type == GL_INT;
}

} // namespace

// Returns an autoreleased material, or null when the path does not resolve or the file holds no
// material. Deleting is right on both failure paths, since delete accepts the null left by a
// failed allocation.
Material* Material::createWithFilename(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    Material* material = new (std::nothrow) Material();
    if (material != nullptr && material->initWithFile(fullPath)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material* Material::createWithProperties(Properties* materialProperties) {
    Material* material = new (std::nothrow) Material();
    if (material != nullptr && material->initWithProperties(materialProperties)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

// Wraps an existing program state in a material with one technique, for callers that have no
// material file.
Material* Material::createWithGLStateProgram(GLProgramState* state) {
    Material* material = new (std::nothrow) Material();
    if (material != nullptr && material->initWithGLProgramState(state)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material::Material() : _currentTechnique(nullptr), _target(nullptr) {}

Material::~Material() {}

// The new technique gets this material as its parent and becomes current at once, so the material
// is usable without a setTechnique call.
bool Material::initWithGLProgramState(GLProgramState* state) {
    Technique* technique = Technique::createWithGLProgramState(this, state);
    if (technique == nullptr) return false;
    _techniques.pushBack(technique);
    _currentTechnique = technique;
    return true;
}

bool Material::initWithFile(const std::string& fullPath) {
    // The root is not reference counted, so this method owns it and must delete it on every path
    // after this point.
    Properties* root = Properties::createNonRefCounted(fullPath);
    if (root == nullptr) {
        log("Material: cannot read %s", fullPath.c_str());
        return false;
    }
    // A url with a namespace path yields that namespace; otherwise the file's first
    // top-level namespace is the material, whatever its name.
    Properties* materialProperties = root;
    if (root->getNamespace()[0] == '\0') {
        root->rewind();
        materialProperties = root->getNextNamespace();
    }
    bool ok = false;
    if (materialProperties == nullptr) {
        log("Material: no material in %s", fullPath.c_str());
    } else {
        ok = parseProperties(materialProperties);
    }
    // Only after parsing, because materialProperties is either the root itself or a namespace
    // reached through it.
    delete root;
    return ok;
}

bool Material::initWithProperties(Properties* materialProperties) {
    if (materialProperties == nullptr) return false;
    return parseProperties(materialProperties);
}

// Techniques and render states are taken in file order and other namespaces are skipped. The
// result is true even when no technique was found, in which case _currentTechnique stays null.
bool Material::parseProperties(Properties* materialProperties) {
    _name = materialProperties->getId();
    materialProperties->rewind();
    while (Properties* space = materialProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "technique") == 0) {
            parseTechnique(space);
        } else if (std::strcmp(name, "renderState") == 0) {
            parseRenderState(this, space);
        }
    }
    // Leaves the cursor at the start, so a caller that passed in its own Properties can read them
    // again.
    materialProperties->rewind();
    return true;
}

bool Material::parseTechnique(Properties* techniqueProperties) {
    Technique* technique = Technique::create(this);
    if (technique == nullptr) return false;
    _techniques.pushBack(technique);
    // The first technique in the file becomes the current one; later ones wait for setTechnique.
    if (_currentTechnique == nullptr) _currentTechnique = technique;
    technique->setName(techniqueProperties->getId());

    techniqueProperties->rewind();
    while (Properties* space = techniqueProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "pass") == 0) {
            parsePass(technique, space);
        } else if (std::strcmp(name, "renderState") == 0) {
            // A technique's render state lands on the material, so every technique sees it.
            parseRenderState(this, space);
        }
    }
    techniqueProperties->rewind();
    return true;
}

// The pass joins the technique before its contents are read, so it stays there even if its shader
// cannot be built.
bool Material::parsePass(Technique* technique, Properties* passProperties) {
    Pass* pass = Pass::create(technique);
    if (pass == nullptr) return false;
    technique->addPass(pass);

    passProperties->rewind();
    while (Properties* space = passProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "shader") == 0) {
            parseShader(pass, space);
        } else if (std::strcmp(name, "renderState") == 0) {
            parseRenderState(pass, space);
        } else {
            break;  // anything else ends the pass; what came before stays
        }
    }
    passProperties->rewind();
    return true;
}

// Builds the program state from the two shader files, then fills it in two walks: properties
// become uniform values or auto bindings, and sampler namespaces become textures. On a false
// result the pass has been given no program state by this call.
bool Material::parseShader(Pass* pass, Properties* shaderProperties) {
    const char* vertexShader = shaderProperties->getString("vertexShader");
    const char* fragmentShader = shaderProperties->getString("fragmentShader");
    if (vertexShader == nullptr || fragmentShader == nullptr) {
        log("Material: a shader needs both vertexShader and fragmentShader");
        return false;
    }
    const char* defines = shaderProperties->getString("defines");
    // The state is private to this pass although the compiled program is shared, so the values set
    // below do not reach other materials that use the same shaders.
    GLProgramState* state =
        GLProgramState::getOrCreateWithShaders(vertexShader, fragmentShader, defines != nullptr ? defines : "");
    if (state == nullptr) return false;
    pass->setGLProgramState(state);

    shaderProperties->rewind();
    while (const char* property = shaderProperties->getNextProperty()) {
        if (isShaderKey(property)) continue;
        switch (shaderProperties->getType(property)) {
        case Properties::NUMBER:
            // An integer uniform is applied from the state's integer value, not its float.
            if (isIntegerUniform(state, property)) {
                state->setUniformInt(property, shaderProperties->getInt(property));
            } else {
                state->setUniformFloat(property, shaderProperties->getFloat(property));
            }
            break;
        // Vectors and matrices are stored by value in the state, so these locals may go out of
        // scope right after the call.
        case Properties::VECTOR2: {
            Vec2 v;
            shaderProperties->getVec2(property, &v);
            state->setUniformVec2(property, v);
            break;
        }
        case Properties::VECTOR3: {
            Vec3 v;
            shaderProperties->getVec3(property, &v);
            state->setUniformVec3(property, v);
            break;
        }
        case Properties::VECTOR4: {
            Vec4 v;
            shaderProperties->getVec4(property, &v);
            state->setUniformVec4(property, v);
            break;
        }
        case Properties::MATRIX: {
            Mat4 m;
            shaderProperties->getMat4(property, &m);
            state->setUniformMat4(property, m);
            break;
        }
        // A value that is neither a number, a vector nor a matrix is taken as the name of an auto
        // binding, which resolvers turn into a uniform value once a node is bound.
        default: {
            const char* value = shaderProperties->getString(property);
            state->setParameterAutoBinding(property, value != nullptr ? value : "");
            break;
        }
        }
    }
    // The property walk has used up the cursor, so it goes back to the start before the namespaces
    // are walked.
    shaderProperties->rewind();

    while (Properties* space = shaderProperties->getNextNamespace()) {
        if (std::strcmp(space->getNamespace(), "sampler") == 0) parseSampler(state, space);
    }
    shaderProperties->rewind();
    return true;
}

// Loads the texture through the shared cache, sets its filtering and wrapping, and assigns it to
// the uniform named by the sampler's id. On failure the uniform is left unset and parseShader goes
// on to the next sampler.
bool Material::parseSampler(GLProgramState* glProgramState, Properties* samplerProperties) {
    const char* path = samplerProperties->getString("path");
    if (path == nullptr || path[0] == '\0') {
        log("Material: sampler '%s' has no path", samplerProperties->getId());
        return false;
    }
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(path) : nullptr;
    if (texture == nullptr) {
        log("Material: sampler '%s' cannot load %s", samplerProperties->getId(), path);
        return false;
    }

    const bool mipmaps = upper(samplerProperties->getString("mipmap", "false")) == "TRUE";
    // Done before the parameters are set, so that a mipmap filter finds its levels in place.
    if (mipmaps) texture->generateMipmap();

    Texture2D::TexParams params;
    params.wrapS = parseWrap(samplerProperties->getString("wrapS", "CLAMP_TO_EDGE"));
    params.wrapT = parseWrap(samplerProperties->getString("wrapT", "CLAMP_TO_EDGE"));
    // With "mipmap" true and no minFilter given this yields GL_LINEAR_MIPMAP_NEAREST; without
    // mipmaps it yields GL_LINEAR, which needs only the base level.
    const GLuint minDefault = mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    params.minFilter = parseMinFilter(samplerProperties->getString("minFilter"), minDefault);
    params.magFilter = parseMagFilter(samplerProperties->getString("magFilter", "LINEAR"));
    // The texture is shared through the cache: these parameters reach every user of it.
    texture->setTexParameters(params);

    glProgramState->setUniformTexture(samplerProperties->getId(), texture);
    return true;
}

// Hands each property to the state block as text and leaves it to the block to interpret names and
// values. The target may be a material or a pass, since both are passed in as a RenderState.
bool Material::parseRenderState(RenderState* renderState, Properties* renderStateProperties) {
    RenderState::StateBlock* block = renderState->getStateBlock();
    if (block == nullptr) return false;
    renderStateProperties->rewind();
    while (const char* property = renderStateProperties->getNextProperty()) {
        const char* value = renderStateProperties->getString(property);
        block->setState(property, value != nullptr ? value : "");
    }
    renderStateProperties->rewind();
    return true;
}

// Names need not be unique: the first match in the order of adding wins, and null means there is
// none.
Technique* Material::getTechniqueByName(const std::string& name) const {
    for (Technique* technique : _techniques) {
        if (technique->getName() == name) return technique;
    }
    return nullptr;
}

// Does not change the current technique, not even when the material had none; call setTechnique
// for that.
void Material::addTechnique(Technique* technique) {
    if (technique != nullptr) _techniques.pushBack(technique);
}

void Material::setTechnique(const std::string& techniqueName) {
    Technique* technique = getTechniqueByName(techniqueName);
    // An unknown name keeps the current technique, so a misspelt one never leaves the material
    // without any.
    if (technique != nullptr) _currentTechnique = technique;
}

// Copies the render state and clones the techniques, so that the copy has technique objects of its
// own.
Material* Material::clone() const {
    Material* material = new (std::nothrow) Material();
    if (material == nullptr) return nullptr;
    RenderState::cloneInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        if (copy == nullptr) continue;
        // The copy must point to the new material as its parent, not to the one it was cloned
        // from.
        copy->setParent(material);
        material->_techniques.pushBack(copy);
    }
    if (_currentTechnique != nullptr) {
        // The current technique is found again by name, because the pointer held here belongs to
        // this material and not to the clone.
        material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
    }
    material->autorelease();
    return material;
}

} // namespace tessera
