/*
 * Records uniform and vertex attribute values for a GLProgram and sends them to GL when the state
 * is applied. init makes one UniformValue per uniform location and one VertexAttribValue per
 * attribute name; the setters store into these, and apply selects the program before uploading
 * them. A dirty flag makes the next use look up the program's uniforms and attributes again by
 * name. GLProgramStateCache shares one state per program, while create and clone give separate
 * ones. Auto bindings pass through a global list of resolvers that fill uniforms in from a node.
 */
#include "tessera/renderer/TSGLProgramState.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

namespace {

// Units 0 to 3 belong to TS_Texture0..3.
constexpr int kFirstStateTextureUnit = 4;

// A function-local static is built on first call, so resolvers that are themselves static objects
// can register from their constructors whatever the initialisation order of the files. The list
// does not own its entries.
std::vector<GLProgramState::AutoBindingResolver*>& resolvers() {
    static std::vector<GLProgramState::AutoBindingResolver*> list;
    return list;
}

GLProgramStateCache* s_stateCache = nullptr;

} // namespace

// ---- UniformValue -----------------------------------------------------------------

UniformValue::UniformValue() : _uniform(nullptr), _glprogram(nullptr), _kind(VALUE) {
    // Maps need a default value for operator[]. With no uniform attached, apply does nothing on
    // such an object.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _kind(VALUE) {
    // applyUniforms uploads every entry, including uniforms nobody has set. Those go out as zeros:
    // a zero matrix, for instance, or texture 0 on unit 0 for a sampler.
    std::memset(&_value, 0, sizeof(_value));
}

// No setter checks the uniform's type. apply chooses what to read from _uniform->type, so the
// setter has to match the declaration in the shader.
void UniformValue::setInt(int value) {
    _value.intValue = value;
    // Cancels an earlier setFloatv; otherwise apply would go on reading through the stored
    // pointer.
    _kind = VALUE;
}

void UniformValue::setFloat(float value) {
    _value.floatValue = value;
    _kind = VALUE;
}

void UniformValue::setVec2(const Vec2& value) {
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
    _kind = VALUE;
}

void UniformValue::setVec3(const Vec3& value) {
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
    _kind = VALUE;
}

void UniformValue::setVec4(const Vec4& value) {
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _kind = VALUE;
}

void UniformValue::setMat4(const Mat4& value) {
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _kind = VALUE;
}

// Keeps the pointer, not the data: the array must stay alive until the last apply that uses it,
// and changes made to it show up at the next apply. size is passed on unscaled, so setVec3v with
// size 4 gives a count of 4, not 12.
void UniformValue::setFloatv(int size, const float* pointer) {
    _value.floatv.pointer = pointer;
    _value.floatv.size = size;
    _kind = POINTER;
}

void UniformValue::setVec2v(int size, const Vec2* pointer) {
    // The cast relies on Vec2 being exactly two packed floats; setVec3v and setVec4v need the same
    // of their types with three and four. An extra member or padding would shift every element
    // after the first.
    setFloatv(size, reinterpret_cast<const float*>(pointer));
}

void UniformValue::setVec3v(int size, const Vec3* pointer) {
    setFloatv(size, reinterpret_cast<const float*>(pointer));
}

void UniformValue::setVec4v(int size, const Vec4* pointer) {
    setFloatv(size, reinterpret_cast<const float*>(pointer));
}

// Only the GL name is stored and nothing is bound yet, so the texture has to exist until the last
// apply.
void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
    _kind = VALUE;
}

// Expects the program to be in use already, because GL uniform calls act on the current program.
// applyGLProgram takes care of that.
void UniformValue::apply() {
    if (_uniform == nullptr || _glprogram == nullptr) return;
    const GLint location = _uniform->location;
    if (_kind == POINTER) {
        const float* p = _value.floatv.pointer;
        const unsigned int count = static_cast<unsigned int>(_value.floatv.size);
        if (p == nullptr) return;
        switch (_uniform->type) {
        case GL_FLOAT: _glprogram->setUniformLocationWith1fv(location, p, count); break;
        case GL_FLOAT_VEC2: _glprogram->setUniformLocationWith2fv(location, p, count); break;
        case GL_FLOAT_VEC3: _glprogram->setUniformLocationWith3fv(location, p, count); break;
        case GL_FLOAT_VEC4: _glprogram->setUniformLocationWith4fv(location, p, count); break;
        // Arrays are uploaded for the four float types only; a pointer set on an int, matrix or
        // sampler uniform sends nothing.
        default: break;
        }
        return;
    }
    switch (_uniform->type) {
    case GL_INT: _glprogram->setUniformLocationWith1i(location, _value.intValue); break;
    case GL_FLOAT: _glprogram->setUniformLocationWith1f(location, _value.floatValue); break;
    case GL_FLOAT_VEC2: _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]); break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                             _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4: _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1); break;
    case GL_SAMPLER_2D:
        // A sampler uniform holds a unit number, not a texture name. With texture 17 on unit 4 the
        // uniform receives 4, and the next call binds 17 to unit 4.
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    case GL_SAMPLER_CUBE:
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        // Cube maps have their own binding target, so this call has to name it.
        GL::bindTextureN(_value.tex.textureUnit, _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
        break;
    default: break;
    }
}

// ---- VertexAttribValue ------------------------------------------------------------

VertexAttribValue::VertexAttribValue() : VertexAttribValue(nullptr) {}

// Starts disabled, so apply leaves the attribute alone until setPointer has supplied a layout.
VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib), _enabled(false), _pointer() {}

// Only the address is kept. When a vertex buffer is bound at apply time, GL reads it as a byte
// offset into that buffer; otherwise the client array must still exist then.
void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::apply() {
    if (!_enabled || _vertexAttrib == nullptr) return;
    // GL ties the attribute to the array buffer bound at this moment, so the caller binds its
    // vertex buffer before applying.
    TS_GL(glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                                _pointer.stride, _pointer.pointer));
}

// ---- GLProgramState ---------------------------------------------------------------

GLProgramState::AutoBindingResolver::AutoBindingResolver() { resolvers().push_back(this); }

GLProgramState::AutoBindingResolver::~AutoBindingResolver() {
    auto& list = resolvers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Gives a new, autoreleased state on each call, which the caller must retain to keep. A null
// program yields null.
GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    auto* state = new GLProgramState();
    if (state->init(glprogram)) {
        state->autorelease();
        return state;
    }
    delete state;
    return nullptr;
}

// Callers passing the same program get the same state, so a uniform set by one shows in the
// drawing of the others. Use create or clone for private values.
GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    return program != nullptr ? getOrCreateWithGLProgram(program) : nullptr;
}

// Shares the program but not the state: a repeated call finds the program in the cache and wraps
// it in a fresh state.
GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader,
                                                       const std::string& fragShader,
                                                       const std::string& compileTimeDefines) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The defines belong in the key because the same two files compiled with other defines give a
    // different program. Files a.vert and b.frag with define X make "a.vert+b.frag+X".
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* program = cache->getGLProgram(key);
    if (program == nullptr) {
        program = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        if (program == nullptr) {
            log("GLProgramState: no program from %s and %s", vertexShader.c_str(), fragShader.c_str());
            return nullptr;
        }
        cache->addGLProgram(program, key);
    }
    return create(program);
}

GLProgramState::GLProgramState()
    : _uniformAttributeValueDirty(true),
      _textureUnitIndex(kFirstStateTextureUnit),
      _vertexAttribsFlags(0),
      _glprogram(nullptr),
      _nodeBinding(nullptr) {
    _uniformsByName.max_load_factor(1.0f);
    _uniforms.max_load_factor(1.0f);
    _attributes.max_load_factor(1.0f);
    _boundTextureUnits.max_load_factor(1.0f);
    _autoBindings.max_load_factor(1.0f);
}

GLProgramState::~GLProgramState() { TS_SAFE_RELEASE(_glprogram); }

// The copy shares the program and has its own values, though array uniforms still point at the
// same caller memory. The node binding is not copied, so the copied auto bindings wait for
// setNodeBinding or setParameterAutoBinding to act.
GLProgramState* GLProgramState::clone() const {
    auto* state = new GLProgramState();
    state->_glprogram = _glprogram;
    TS_SAFE_RETAIN(state->_glprogram);
    state->_uniformsByName = _uniformsByName;
    state->_uniforms = _uniforms;
    state->_attributes = _attributes;
    state->_boundTextureUnits = _boundTextureUnits;
    state->_autoBindings = _autoBindings;
    state->_vertexAttribsFlags = _vertexAttribsFlags;
    // Goes together with the copied unit table. If the original gave out units 4 and 5, the copy's
    // next new sampler gets 6 and does not collide with them.
    state->_textureUnitIndex = _textureUnitIndex;
    state->_uniformAttributeValueDirty = _uniformAttributeValueDirty;
    state->autorelease();
    return state;
}

bool GLProgramState::init(GLProgram* glprogram) {
    if (glprogram == nullptr) {
        log("GLProgramState: no program");
        return false;
    }
    _glprogram = glprogram;
    // The values made below hold pointers obtained from the program, so it has to live as long as
    // they do.
    _glprogram->retain();
    for (auto& entry : _glprogram->getVertexAttribs()) {
        _attributes[entry.first] = VertexAttribValue(glprogram->getVertexAttrib(entry.first));
    }
    for (auto& entry : _glprogram->getUniforms()) {
        Uniform* uniform = glprogram->getUniform(entry.first);
        // Values are stored by location and names lead to them through _uniformsByName, so access
        // by name and by location reaches the same value.
        _uniforms[uniform->location] = UniformValue(uniform, glprogram);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

// _uniformsByName is left as it is, so it may hold names the next program lacks; the lookups by
// name allow for that.
void GLProgramState::resetGLProgram() {
    TS_SAFE_RELEASE_NULL(_glprogram);
    _uniforms.clear();
    _attributes.clear();
    _textureUnitIndex = kFirstStateTextureUnit;
    _nodeBinding = nullptr;
}

// Setting the same program again keeps all values. A different one drops them, and its uniforms
// start from zero.
void GLProgramState::setGLProgram(GLProgram* glprogram) {
    if (_glprogram == glprogram) return;
    // Must precede init, which overwrites _glprogram without releasing it.
    resetGLProgram();
    init(glprogram);
    _uniformAttributeValueDirty = true;
}

// Runs at the start of the apply steps and lookups, and costs one test when nothing has changed.
// Code that changes the program has to set the dirty flag, or the stored pointers and attribute
// bits stay those of the old one.
void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty || _glprogram == nullptr) return;
    for (auto& entry : _uniformsByName) {
        // After setGLProgram the index still names the earlier program's uniforms.
        Uniform* uniform = _glprogram->getUniform(entry.first);
        auto it = _uniforms.find(entry.second);
        if (uniform != nullptr && it != _uniforms.end()) it->second._uniform = uniform;
    }
    // Rebuilt from nothing so that bits of former attributes disappear. Enabled attributes at
    // indices 0 and 2 give 1 | 4 = 5.
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        entry.second._vertexAttrib = _glprogram->getVertexAttrib(entry.first);
        if (entry.second._enabled && entry.second._vertexAttrib != nullptr) {
            _vertexAttribsFlags |= 1u << entry.second._vertexAttrib->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

// The program has to come first, since the uniform uploads go to whichever program is current.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    if (_glprogram == nullptr) return;
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    // No attribute pointer has been set on this state, so the vertex setup the caller made in GL
    // is left untouched.
    if (_vertexAttribsFlags == 0) return;
    // With false the caller takes on enabling the arrays; the pointers are still set.
    if (applyAttribFlags) GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    for (auto& entry : _uniforms) entry.second.apply();
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, const GLvoid* pointer) {
    // Fills in _vertexAttrib, which is tested and used below.
    updateUniformsAndAttributes();
    auto it = _attributes.find(name);
    // An unknown name is ignored without a message. GL drops attributes a shader does not use, so
    // a name in the source may be absent here.
    if (it == _attributes.end() || it->second._vertexAttrib == nullptr) return;
    it->second.setPointer(size, type, normalized, stride, pointer);
    // Sets the bit directly, so a new pointer does not need the dirty flag and a full rebuild.
    _vertexAttribsFlags |= 1u << it->second._vertexAttrib->index;
}

// The result points into _uniforms and is valid until setGLProgram replaces the program. As an
// example of the name check, suppose u_old was at location 2 and the new program has u_new there:
// u_old still leads to 2, but the names differ and the result is null.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName) {
    updateUniformsAndAttributes();
    auto byName = _uniformsByName.find(uniformName);
    if (byName == _uniformsByName.end()) return nullptr;
    auto it = _uniforms.find(byName->second);
    // The location may now belong to another uniform of a newer program.
    if (it == _uniforms.end() || it->second._uniform == nullptr || it->second._uniform->name != uniformName) {
        return nullptr;
    }
    return &it->second;
}

// There is no name to compare here. After a program change the number means whatever uniform the
// new program has at that location, so callers must ask for locations again.
UniformValue* GLProgramState::getUniformValue(GLint uniformLocation) {
    updateUniformsAndAttributes();
    auto it = _uniforms.find(uniformLocation);
    if (it == _uniforms.end() || it->second._uniform == nullptr) return nullptr;
    return &it->second;
}

// As in the other setters, a uniform that is not found is skipped silently, and nothing reaches GL
// before the next apply.
void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setMat4(value);
}

void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setFloatv(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec2v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec3v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec4v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    setTextureOn(getUniformValue(uniformName), textureId);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    // A null texture becomes name 0, so the next apply unbinds the sampler's unit instead of
    // leaving the earlier texture on it.
    setUniformTexture(uniformName, texture != nullptr ? texture->getName() : 0u);
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setMat4(value);
}

void GLProgramState::setUniformVec2v(GLint uniformLocation, ssize_t size, const Vec2* pointer) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec2v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformVec3v(GLint uniformLocation, ssize_t size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec3v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformVec4v(GLint uniformLocation, ssize_t size, const Vec4* pointer) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec4v(static_cast<int>(size), pointer);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
    setTextureOn(getUniformValue(uniformLocation), textureId);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture) {
    setUniformTexture(uniformLocation, texture != nullptr ? texture->getName() : 0u);
}

// Gives a sampler its unit the first time it gets a texture and reuses it afterwards. In a new
// state the first sampler takes 4 and the second 5; setting the first again stays on 4.
void GLProgramState::setTextureOn(UniformValue* value, GLuint textureId) {
    if (value == nullptr) return;
    // Units are recorded by name even when the caller used a location, so both forms of
    // setUniformTexture agree on the unit. _uniform is not null here because getUniformValue
    // returns no such value.
    const std::string& name = value->_uniform->name;
    auto it = _boundTextureUnits.find(name);
    int unit;
    if (it != _boundTextureUnits.end()) {
        unit = it->second;
    } else {
        unit = _textureUnitIndex++;
        _boundTextureUnits[name] = unit;
    }
    value->setTexture(textureId, static_cast<GLuint>(unit));
}

// Replaces any earlier binding of the uniform. Without a node it is only remembered, and
// setNodeBinding resolves it later.
void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    _autoBindings[uniformName] = autoBinding;
    if (_nodeBinding != nullptr) applyAutoBinding(uniformName, autoBinding);
}

void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    // A copy: a resolver may join or leave the list while it runs.
    const std::vector<AutoBindingResolver*> list = resolvers();
    for (AutoBindingResolver* resolver : list) {
        // Resolvers are asked in the order they registered, and the first to return true ends the
        // search. If none does, the uniform keeps its value.
        if (resolver->resolveAutoBinding(this, _nodeBinding, uniformName, autoBinding)) break;
    }
}

void GLProgramState::setNodeBinding(Node* node) {
    // Stored before the loop because applyAutoBinding passes it to the resolvers, which also run
    // when the node is null. The node is not retained.
    _nodeBinding = node;
    // The loop walks the live map, so a resolver must not add bindings to this state: an insertion
    // can rehash the map and invalidate the iteration.
    for (const auto& binding : _autoBindings) applyAutoBinding(binding.first, binding.second);
}

// ---- GLProgramStateCache ----------------------------------------------------------

GLProgramStateCache::GLProgramStateCache() { _glProgramStates.max_load_factor(1.0f); }

GLProgramStateCache::~GLProgramStateCache() {
    // No null test is needed, as getGLProgramState stores a state only after init succeeded. Each
    // state freed here also gives up its reference on its program.
    for (auto& entry : _glProgramStates) entry.second->release();
}

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_stateCache == nullptr) s_stateCache = new GLProgramStateCache();
    return s_stateCache;
}

void GLProgramStateCache::destroyInstance() { TS_SAFE_DELETE(s_stateCache); }

// Entries are keyed by the program's address, which cannot be reused while the state holds its
// reference on that program. The returned state is borrowed from the cache.
GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end()) return it->second;
    auto* state = new GLProgramState();
    // Fails for a null program, which therefore never gets an entry.
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    _glProgramStates.emplace(program, state);  // the cache holds the only reference
    return state;
}

} // namespace tessera
