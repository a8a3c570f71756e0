#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

// One active user uniform of a linked program. For an array uniform the name has
// no "[n]" suffix.
struct Uniform {
    GLint location;
    GLint size;   // array length as GL reports it
    GLenum type;  // e.g. GL_FLOAT_VEC4
    std::string name;
};

// One active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index;  // the attribute location
    GLint size;
    GLenum type;
    std::string name;
};

// What the built-in uniforms read from the running frame. The director provides it;
// until one is installed, a stand-in answers identity matrices, frame 0 and 1/60 s.
class GLProgramFrameSource {
public:
    virtual ~GLProgramFrameSource() = default;
    // Top of the projection stack.
    virtual Mat4 getProjectionMatrix() const = 0;
    // Top of the model-view stack.
    virtual Mat4 getModelViewMatrix() const = 0;
    virtual unsigned int getTotalFrames() const = 0;
    // Seconds per frame.
    virtual double getAnimationInterval() const = 0;
};

// One linked OpenGL ES 2 program with the locations of its built-in "TS_" uniforms,
// the tables of its other uniforms and of its attributes, and the last bytes sent to
// each uniform location, so that an unchanged value is never sent twice. Every source
// is compiled behind a prelude that declares the built-in uniforms, and the engine's
// attribute names are bound to fixed locations before linking. Main thread only.
class GLProgram : public Ref {
public:
    // Fixed attribute locations (bound before every link for the first seven).
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_TANGENT,
        VERTEX_ATTRIB_BINORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Indices into the built-in location array.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs in the program cache, in build order.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_NAME_3D_POSITION;
    static const char* const SHADER_NAME_3D_POSITION_TEXTURE;
    static const char* const SHADER_NAME_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_NAME_3D_POSITION_NORMAL;
    static const char* const SHADER_NAME_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_POSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_NAME_3D_PARTICLE_COLOR;
    static const char* const SHADER_NAME_3D_SKYBOX;
    static const char* const SHADER_NAME_3D_TERRAIN;
    static const char* const SHADER_NAME_CAMERA_CLEAR;

    static const char* const ATTRIBUTE_NAME_POSITION;     // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;        // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;    // "a_texCoord"
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;   // "a_texCoord1"
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;   // "a_texCoord2"
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;   // "a_texCoord3"
    static const char* const ATTRIBUTE_NAME_NORMAL;       // "a_normal"
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT; // "a_blendWeight"
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;  // "a_blendIndex"
    static const char* const ATTRIBUTE_NAME_TANGENT;      // "a_tangent"
    static const char* const ATTRIBUTE_NAME_BINORMAL;     // "a_binormal"

    static const char* const UNIFORM_NAME_AMBIENT_COLOR;  // "TS_AmbientColor"
    static const char* const UNIFORM_NAME_P_MATRIX;       // "TS_PMatrix"
    static const char* const UNIFORM_NAME_MV_MATRIX;      // "TS_MVMatrix"
    static const char* const UNIFORM_NAME_MVP_MATRIX;     // "TS_MVPMatrix"
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;  // "TS_NormalMatrix"
    static const char* const UNIFORM_NAME_TIME;           // "TS_Time"
    static const char* const UNIFORM_NAME_SIN_TIME;       // "TS_SinTime"
    static const char* const UNIFORM_NAME_COS_TIME;       // "TS_CosTime"
    static const char* const UNIFORM_NAME_RANDOM01;       // "TS_Random01"
    static const char* const UNIFORM_NAME_SAMPLER0;       // "TS_Texture0"
    static const char* const UNIFORM_NAME_SAMPLER1;       // "TS_Texture1"
    static const char* const UNIFORM_NAME_SAMPLER2;       // "TS_Texture2"
    static const char* const UNIFORM_NAME_SAMPLER3;       // "TS_Texture3"
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE; // "TS_alpha_value", set by raw location

    // Texts compiled in front of every source: the precision line of each stage and
    // the declarations of the built-in uniforms.
    static const char* const VERTEX_PRECISION_PRELUDE;
    static const char* const FRAGMENT_PRECISION_PRELUDE;
    static const char* const BUILTIN_UNIFORM_HEADER;

    // The frame source that programs constructed from now on read (not owned; null
    // restores the stand-in). The director installs itself here.
    static void setFrameSource(GLProgramFrameSource* source);
    static GLProgramFrameSource* getFrameSource();

    // Compile, link and look up the uniforms in one go; null (with a log line carrying
    // the driver's message) when a shader does not compile or the program does not link.
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);

    GLProgram();
    ~GLProgram() override;

    // Creates the GL program and compiles and attaches the shaders; a null source skips
    // that stage. False, with the driver's compile log, when a shader does not compile.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                            const std::string& compileTimeDefines);
    // Sources read through FileUtils; an unreadable file gives an empty source.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines);

    // Binds the fixed attribute locations, links, collects the active attributes and
    // uniforms and deletes the shader objects. False, with the driver's link log, when
    // the link fails; the tables then stay empty.
    bool link();
    // Looks up the built-in locations, sets the flags, makes the program current and
    // points TS_Texture0..3 at units 0..3.
    void updateUniforms();
    void use();

    // Send the built-ins the flags ask for; the form without an argument takes the
    // model-view matrix from the frame source.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Forgets the GL objects without deleting them (their context is gone) so that the
    // program can be initialised and linked again on a new context.
    void reset();

    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& attributeName) const;
    // Valid as long as the program lives; a new link updates the records in place.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    // Info log of the current shader objects; empty once link has deleted them.
    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    std::string getProgramLog() const;

    // True once a link succeeded (and until reset).
    bool isLinked() const { return _linked; }

    virtual std::string getDescription() const;

    GLuint getProgram() const { return _program; }

    // Each sends its value only when it differs from the last one sent to the location;
    // a negative location is ignored. The caller makes the program current first.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // The define lines made from a ";"-separated list: "A;B 2" gives
    // "#define A\n#define B 2\n"; an empty list gives an empty text.
    static std::string makeDefineText(const std::string& compileTimeDefines);

private:
    struct CachedValue {
        std::vector<uint8_t> bytes;  // grows, never shrinks: a shorter value overwrites the front
    };

    bool compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& defines);
    std::string shaderLog(GLuint shader) const;
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    // True when the bytes differ from the last ones sent to the location (and records them).
    bool updateUniformLocation(GLint location, const void* data, size_t bytes);

    GLuint _program;
    GLuint _vertShader;
    GLuint _fragShader;
    GLint _builtInUniforms[UNIFORM_MAX];
    struct Flags {
        unsigned usesTime : 1;
        unsigned usesNormal : 1;
        unsigned usesMVP : 1;
        unsigned usesMV : 1;
        unsigned usesP : 1;
        unsigned usesRandom : 1;
    } _flags;
    bool _linked;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, CachedValue> _hashForUniforms;
    GLProgramFrameSource* _frameSource;  // not owned
};

} // namespace tessera
