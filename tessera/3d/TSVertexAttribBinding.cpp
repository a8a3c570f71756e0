/*
 * Ties a mesh's vertex layout to the attributes of a GL program, so that one call prepares both
 * for drawing. create() hands back a live binding for the same mesh data and program state, or
 * builds one and lists it in a registry that the destructor cleans up. init() collects the
 * program's attributes, matches the mesh's attributes to them by name and, where vertex array
 * objects are supported, records the result in one. bind() then needs only that object; without
 * it, the buffers and attributes are set again on each call.
 */
#include "tessera/3d/TSVertexAttribBinding.h"

#include <algorithm>
#include <new>

#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSMaterialHooks.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"

namespace tessera {

namespace {

// Bindings alive now, not retained: each removes itself when destroyed.
std::vector<VertexAttribBinding*>& liveBindings() {
    static std::vector<VertexAttribBinding*> bindings;
    return bindings;
}

// Zero means not queried yet; the value is fetched once by the first init() and shared by later
// bindings.
GLint s_maxVertexAttribs = 0;

// Program attribute name of each mesh vertex-attribute code.
const char* const kAttributeNames[] = {
    "a_position", "a_color",       "a_texCoord",   "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_normal",   "a_blendWeight", "a_blendIndex", "a_tangent",   "a_binormal",
};
static_assert(sizeof(kAttributeNames) / sizeof(kAttributeNames[0]) == GLProgram::VERTEX_ATTRIB_MAX,
              "one name per mesh vertex attribute code");

void bindBinding(VertexAttribBinding* binding) { binding->bind(); }
void unbindBinding(VertexAttribBinding* binding) { binding->unbind(); }
Ref* bindingAsRef(VertexAttribBinding* binding) { return binding; }

} // namespace

VertexAttribBinding* VertexAttribBinding::create(MeshIndexData* meshIndexData, GLProgramState* glProgramState) {
    // Passes hold bindings; they bind them through these.
    static const bool registered = [] {
        VertexAttribBindingHooks hooks;
        hooks.bind = &bindBinding;
        hooks.unbind = &unbindBinding;
        hooks.asRef = &bindingAsRef;
        setVertexAttribBindingHooks(hooks);
        return true;
    }();
    (void)registered;
    // Matches by pointer identity. A binding found here is returned without an extra retain, so a
    // caller that keeps it must retain it.
    for (VertexAttribBinding* binding : liveBindings()) {
        if (binding->_meshIndexData == meshIndexData && binding->_glProgramState == glProgramState) return binding;
    }
    VertexAttribBinding* binding = new (std::nothrow) VertexAttribBinding();
    if (binding != nullptr && binding->init(meshIndexData, glProgramState)) {
        binding->autorelease();
        liveBindings().push_back(binding);
    }
    return binding;
}

VertexAttribBinding::VertexAttribBinding()
    : _handle(0), _meshIndexData(nullptr), _glProgramState(nullptr), _vertexAttribsFlags(0) {
    _attributes.max_load_factor(1.0f);
}

VertexAttribBinding::~VertexAttribBinding() {
    auto& bindings = liveBindings();
    // Leaves the registry first, so create() cannot hand out a binding that is being destroyed.
    bindings.erase(std::remove(bindings.begin(), bindings.end(), this), bindings.end());
    TS_SAFE_RELEASE(_meshIndexData);
    TS_SAFE_RELEASE(_glProgramState);
    _attributes.clear();
    if (_handle != 0) {
        if (Renderer::getGLFunctions().deleteVertexArrays != nullptr) {
            Renderer::getGLFunctions().deleteVertexArrays(1, &_handle);
        }
        _handle = 0;
    }
}

bool VertexAttribBinding::init(MeshIndexData* meshIndexData, GLProgramState* glProgramState) {
    if (meshIndexData == nullptr || glProgramState == nullptr) return false;
    if (s_maxVertexAttribs == 0) {
        TS_GL(glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_maxVertexAttribs));
        if (s_maxVertexAttribs == 0) return false;
    }
    // Retains the new objects before releasing the old, so passing the same ones again cannot drop
    // their count to zero.
    meshIndexData->retain();
    glProgramState->retain();
    TS_SAFE_RELEASE(_meshIndexData);
    TS_SAFE_RELEASE(_glProgramState);
    _meshIndexData = meshIndexData;
    _glProgramState = glProgramState;

    // Must come first: setVertexAttribPointer ignores names that are not yet in _attributes.
    parseAttributes();
    MeshVertexData* vertexData = meshIndexData->getMeshVertexData();
    VertexBuffer* vertexBuffer = vertexData->getVertexBuffer();
    // Running byte offset within one vertex. With a position and a normal of 12 bytes each, the
    // texture coordinate starts at 24, whether or not the program uses the normal.
    intptr_t offset = 0;
    for (const MeshVertexAttribute& attrib : vertexData->getMeshVertexAttribs()) {
        if (attrib.vertexAttrib >= 0 && attrib.vertexAttrib < GLProgram::VERTEX_ATTRIB_MAX) {
            setVertexAttribPointer(kAttributeNames[attrib.vertexAttrib], attrib.size, attrib.type, GL_FALSE,
                                   vertexBuffer->getSizePerVertex(), reinterpret_cast<GLvoid*>(offset));
        }
        // Attributes the program lacks still take their room in the vertex.
        offset += attrib.attribSizeBytes;
    }

    if (!Renderer::supportsVAO()) return true;
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    Renderer::getGLFunctions().genVertexArrays(1, &_handle);
    GL::bindVAO(_handle);
    // An attribute pointer captures the array buffer bound when it is set, so this must precede
    // apply().
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer->getVBO()));
    for (int i = 0; i < 32; ++i) {
        if (_vertexAttribsFlags & (1u << i)) TS_GL(glEnableVertexAttribArray(i));
    }
    // The element buffer binding is part of the vertex array's state, so it is set while _handle
    // is bound and left in place until after bindVAO(0).
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexData->getIndexBuffer()->getVBO()));
    for (auto& entry : _attributes) entry.second.apply();
    GL::bindVAO(0);
    return true;
}

void VertexAttribBinding::parseAttributes() {
    _attributes.clear();
    _vertexAttribsFlags = 0;
    GLProgram* program = _glProgramState->getGLProgram();
    if (program == nullptr) return;
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes[entry.first] = VertexAttribValue(program->getVertexAttrib(entry.first));
    }
}

VertexAttribValue* VertexAttribBinding::getVertexAttribValue(const std::string& name) {
    auto it = _attributes.find(name);
    return it != _attributes.end() ? &it->second : nullptr;
}

// Names the program does not have are skipped silently. Otherwise the attribute's location becomes
// a bit in the enable mask, so location 3 sets 8.
void VertexAttribBinding::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr || value->getVertexAttrib() == nullptr) return;
    value->setPointer(size, type, normalized, stride, pointer);
    _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

void VertexAttribBinding::bind() {
    if (_handle != 0) {
        GL::bindVAO(_handle);
        return;
    }
    if (_meshIndexData == nullptr) return;
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _meshIndexData->getMeshVertexData()->getVertexBuffer()->getVBO()));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _meshIndexData->getIndexBuffer()->getVBO()));
    GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

// Mirrors bind(): either the vertex array or both buffers are released. The attribute arrays
// enabled by the second path stay enabled.
void VertexAttribBinding::unbind() {
    if (_handle != 0) {
        GL::bindVAO(0);
    } else {
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
}

} // namespace tessera
