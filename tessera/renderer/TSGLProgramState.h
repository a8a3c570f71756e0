#pragma once
#include <string>
#include <sys/types.h>
#include <unordered_map>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSGLProgram.h"

namespace tessera {

class Node;
class GLProgramState;
class Texture2D;

// The value one user uniform of a program state sends at apply time.
class UniformValue {
public:
    enum Kind : int {
        VALUE = 0,    // held here
        POINTER = 1,  // caller-owned floats, read at every apply
    };

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setFloatv(int size, const float* pointer);
    void setVec2v(int size, const Vec2* pointer);
    void setVec3v(int size, const Vec3* pointer);
    void setVec4v(int size, const Vec4* pointer);
    void setTexture(GLuint textureId, GLuint textureUnit);

    // Sends the value through the program's setters (which skip unchanged values);
    // samplers also bind their texture on their unit.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    int getKind() const { return _kind; }

private:
    friend class GLProgramState;

    Uniform* _uniform;      // the program's record, not owned
    GLProgram* _glprogram;  // not owned
    int _kind;
    union U {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        struct {
            const float* pointer;
            int size;  // element count (floats, or vectors of the uniform's type)
        } floatv;
    } _value;
};

// The attribute array one active attribute of a program state points at.
class VertexAttribValue {
public:
    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    // glVertexAttribPointer with the stored settings.
    void apply();

    bool isEnabled() const { return _enabled; }
    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }

private:
    friend class GLProgramState;

    VertexAttrib* _vertexAttrib;  // the program's record, not owned
    bool _enabled;
    struct {
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        const GLvoid* pointer;  // address, or offset into the bound buffer
    } _pointer;
};

// A program together with the values for its uniforms and attributes, sent with one
// call before a draw. A state taken by program or key is shared through the state
// cache; one made by create, clone or from shader files is private. Texture uniforms
// get units from 4 up, since 0 to 3 belong to TS_Texture0..3. Main thread only.
class GLProgramState : public Ref {
public:
    // Supplies uniform values that depend on the node a state is bound to. A resolver
    // joins the process-wide list when constructed and leaves it when destroyed; the
    // list is asked in order of joining.
    class AutoBindingResolver {
    public:
        AutoBindingResolver();
        virtual ~AutoBindingResolver();
        // True when this resolver handled the binding.
        virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                        const std::string& autoBinding) = 0;
    };

    // A private state; the program must not be null.
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of the program, owned by the state cache (not autoreleased).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program stored under the key; null for an unknown key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    // A private state of the program built from the two files (compiled once and kept
    // in the program cache under "vertex+fragment+defines"); null when it cannot be built.
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    ~GLProgramState() override;

    // Same program and values, no node binding.
    GLProgramState* clone() const;

    GLProgram* getGLProgram() const { return _glprogram; }
    // Switches to another program: its own uniform and attribute values start empty.
    void setGLProgram(GLProgram* glprogram);

    // Program, built-ins with this model-view matrix, attributes (enabled), uniforms.
    void apply(const Mat4& modelView);
    // Program and built-ins only.
    void applyGLProgram(const Mat4& modelView);
    // Enables the state's arrays when `applyAttribFlags` and points every enabled
    // attribute at its data; nothing at all when no attribute is set.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // Ignored when the program has no attribute of that name.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    size_t getVertexAttribCount() const { return _attributes.size(); }

    // Each is ignored when the program has no user uniform of that name or location.
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    // The pointer forms keep the caller's address: the data must stay valid until applied.
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    // A GL texture name; the uniform keeps the unit it was first given.
    void setUniformTexture(const std::string& uniformName, GLuint textureId);
    // The texture's GL name; null means no texture (name 0).
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformVec2v(GLint uniformLocation, ssize_t size, const Vec2* pointer);
    void setUniformVec3v(GLint uniformLocation, ssize_t size, const Vec3* pointer);
    void setUniformVec4v(GLint uniformLocation, ssize_t size, const Vec4* pointer);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);

    size_t getUniformCount() const { return _uniforms.size(); }

    // Records the pair (replacing an earlier one for the uniform); applied at once when
    // a node is bound.
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    // Offers the pair to the resolvers in order until one handles it.
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    // Not retained: the node must clear the binding or outlive the state.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }

protected:
    friend class GLProgramStateCache;

    GLProgramState();
    bool init(GLProgram* program);
    void resetGLProgram();
    void updateUniformsAndAttributes();
    UniformValue* getUniformValue(const std::string& uniformName);
    UniformValue* getUniformValue(GLint uniformLocation);
    void setTextureOn(UniformValue* value, GLuint textureId);

    bool _uniformAttributeValueDirty;  // re-resolve the value pointers at the next use
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex;  // the unit the next new texture uniform gets
    uint32_t _vertexAttribsFlags;
    GLProgram* _glprogram;  // retained
    Node* _nodeBinding;     // not retained
    std::unordered_map<std::string, std::string> _autoBindings;
};

// One shared state per program. Retains every state it holds.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The program's shared state, made on first request; no extra reference.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace tessera
