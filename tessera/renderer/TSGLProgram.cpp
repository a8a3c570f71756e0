/*
 * Builds GL shader programs and feeds their uniforms. The create functions run the required
 * sequence: init compiles and attaches the shaders, link fixes attribute locations and records the
 * active attributes and uniforms, and updateUniforms finds the built-in locations and assigns
 * texture units. At draw time use makes the program current, then setUniformsForBuiltins uploads
 * the matrices, time and random values that the shader reads, taking them from a shared frame
 * source. The setters compare against a per-location byte cache and skip the GL call when nothing
 * changed, so the cache has to be emptied whenever the program object is replaced.
 */
#include "tessera/renderer/TSGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_NAME_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_NAME_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_NAME_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_NAME_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE = "Shader3DSkinPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_NAME_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_NAME_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_NAME_3D_TERRAIN = "Shader3DTerrain";
const char* const GLProgram::SHADER_NAME_CAMERA_CLEAR = "ShaderCameraClear";

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
// This name and the three after it are missing from kBoundAttributeNames, so the linker chooses
// their locations. They have to be looked up after link and cannot be assumed.
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
const char* const GLProgram::ATTRIBUTE_NAME_TANGENT = "a_tangent";
const char* const GLProgram::ATTRIBUTE_NAME_BINORMAL = "a_binormal";

// The TS_ prefix is reserved: parseUniforms skips names that start with it, so a shader's own
// uniform named that way is not found by getUniform.
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "TS_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "TS_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "TS_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "TS_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "TS_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "TS_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "TS_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "TS_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "TS_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "TS_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "TS_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "TS_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "TS_Texture3";
// Has no entry in kBuiltinUniformNames and so no slot in _builtInUniforms; its location has to be
// asked for with getUniformLocation.
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "TS_alpha_value";

const char* const GLProgram::VERTEX_PRECISION_PRELUDE = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default precision for float, so a source that declares none
// would not compile without this text in front.
const char* const GLProgram::FRAGMENT_PRECISION_PRELUDE = "precision mediump float;\n precision mediump int;\n";
// Put in front of each shader so that sources can use these names without declaring them.
// Declaring costs nothing: a uniform the shader does not use is not active, and its location reads
// as -1. TS_AmbientColor and TS_alpha_value are not declared here, so a shader that reads them
// declares them itself.
const char* const GLProgram::BUILTIN_UNIFORM_HEADER =
    "uniform mat4 TS_PMatrix;\n"
    "uniform mat4 TS_MVMatrix;\n"
    "uniform mat4 TS_MVPMatrix;\n"
    "uniform mat3 TS_NormalMatrix;\n"
    "uniform vec4 TS_Time;\n"
    "uniform vec4 TS_SinTime;\n"
    "uniform vec4 TS_CosTime;\n"
    "uniform vec4 TS_Random01;\n"
    "uniform sampler2D TS_Texture0;\n"
    "uniform sampler2D TS_Texture1;\n"
    "uniform sampler2D TS_Texture2;\n"
    "uniform sampler2D TS_Texture3;\n"
    "//TS INCLUDES END\n\n";

namespace {

// Built-in uniform names in the order of the location array.
const char* const kBuiltinUniformNames[] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,  GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX,    GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,      GLProgram::UNIFORM_NAME_COS_TIME,  GLProgram::UNIFORM_NAME_RANDOM01,
    GLProgram::UNIFORM_NAME_SAMPLER0,      GLProgram::UNIFORM_NAME_SAMPLER1,  GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};
// Checks the count only. The order must be kept in step with the UNIFORM_ constants by hand,
// because updateUniforms uses one index for both the names and the locations.
static_assert(sizeof(kBuiltinUniformNames) / sizeof(kBuiltinUniformNames[0]) == GLProgram::UNIFORM_MAX,
              "one name per built-in uniform");

// Attribute names bound to fixed locations before every link, location = index.
const char* const kBoundAttributeNames[] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,  GLProgram::ATTRIBUTE_NAME_COLOR,     GLProgram::ATTRIBUTE_NAME_TEX_COORD,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
    GLProgram::ATTRIBUTE_NAME_NORMAL,
};
// The seven names take locations 0 to 6, so VERTEX_ATTRIB_NORMAL has to be 6 and remain the last
// fixed location.
static_assert(sizeof(kBoundAttributeNames) / sizeof(kBoundAttributeNames[0]) == GLProgram::VERTEX_ATTRIB_NORMAL + 1,
              "one name per fixed attribute location");

// Answers until the director installs itself.
class StandInFrameSource : public GLProgramFrameSource {
public:
    Mat4 getProjectionMatrix() const override { return Mat4(); }
    Mat4 getModelViewMatrix() const override { return Mat4(); }
    // Zero frames keep the time uniforms at t = 0, whatever the interval is.
    unsigned int getTotalFrames() const override { return 0; }
    double getAnimationInterval() const override { return 1.0 / 60.0; }
};

StandInFrameSource s_standInFrameSource;
GLProgramFrameSource* s_frameSource = nullptr;

} // namespace

void GLProgram::setFrameSource(GLProgramFrameSource* source) { s_frameSource = source; }

GLProgramFrameSource* GLProgram::getFrameSource() {
    return s_frameSource != nullptr ? s_frameSource : &s_standInFrameSource;
}

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, "");
}

// Returns an autoreleased program that is linked and has its uniforms looked up, or null when
// compiling or linking fails. On failure the destructor frees whatever GL objects had been made by
// then.
GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines) {
    auto* program = new GLProgram();
    if (program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeDefines) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return createWithFilenames(vShaderFilename, fShaderFilename, "");
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines) {
    auto* program = new GLProgram();
    if (program->initWithFilenames(vShaderFilename, fShaderFilename, compileTimeDefines) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

GLProgram::GLProgram()
    : _program(0), _vertShader(0), _fragShader(0), _flags(), _linked(false), _frameSource(getFrameSource()) {
    // 0 is a valid uniform location in GL, so these entries carry no meaning until updateUniforms
    // has filled them.
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
    _userUniforms.max_load_factor(1.0f);
    _vertexAttribs.max_load_factor(1.0f);
    _hashForUniforms.max_load_factor(1.0f);
}

GLProgram::~GLProgram() {
    // link deletes the shaders and zeroes both names, so these two deletions matter only for a
    // program that was initialised but not linked.
    if (_vertShader != 0) TS_GL(glDeleteShader(_vertShader));
    if (_fragShader != 0) TS_GL(glDeleteShader(_fragShader));
    _vertShader = _fragShader = 0;
    if (_program != 0) GL::deleteProgram(_program);
}

// Turns a semicolon-separated list into one #define line per entry: "LIGHTS 2;FOG" becomes
// "#define LIGHTS 2" and "#define FOG", each on its own line. Name and value are parted by a
// space, as the preprocessor expects. A trailing semicolon would leave a bare #define, which is
// not valid GLSL, so the list must not end in one.
std::string GLProgram::makeDefineText(const std::string& compileTimeDefines) {
    if (compileTimeDefines.empty()) return std::string();
    std::string text = "#define ";
    for (char c : compileTimeDefines) {
        if (c == ';') {
            text += "\n#define ";
        } else {
            text += c;
        }
    }
    text += "\n";
    return text;
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, "");
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                   const std::string& compileTimeDefines) {
    // Initialising again without a reset: the old objects are ours to delete.
    if (_vertShader != 0) TS_GL(glDeleteShader(_vertShader));
    if (_fragShader != 0) TS_GL(glDeleteShader(_fragShader));
    if (_program != 0) GL::deleteProgram(_program);
    // The new program object has not been linked, so the result of an earlier link must not carry
    // over.
    _linked = false;

    _program = glCreateProgram();
    if (_program == 0) {
        log("GLProgram: glCreateProgram failed (OpenGL error 0x%04X)", glGetError());
        return false;
    }
    const std::string defines = makeDefineText(compileTimeDefines);
    // The old names were deleted above. Zeroing them keeps the destructor from deleting them a
    // second time if a compile fails below.
    _vertShader = _fragShader = 0;

    // A null source is skipped and not treated as an error; only the other shader is then
    // attached. When a compile fails, the new program object stays in _program until the
    // destructor or the next init deletes it.
    if (vShaderByteArray != nullptr && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, defines)) {
        return false;
    }
    if (fShaderByteArray != nullptr && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, defines)) {
        return false;
    }
    if (_vertShader != 0) TS_GL(glAttachShader(_program, _vertShader));
    if (_fragShader != 0) TS_GL(glAttachShader(_program, _fragShader));
    // The cached values describe the previous program object. Kept, they would make
    // updateUniformLocation hold back uploads that the new program still needs.
    _hashForUniforms.clear();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return initWithFilenames(vShaderFilename, fShaderFilename, "");
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines) {
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string vertexSource, fragmentSource;
    if (fileUtils != nullptr) {
        vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
        fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    }
    // c_str() is never null, so both shaders are always compiled here. An empty text goes to the
    // compiler, where a null pointer would have been skipped.
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str(), compileTimeDefines);
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& defines) {
    if (source == nullptr) return false;
    // GL joins the strings in this order. The precision statements must precede the float uniforms
    // that rely on them, and the defines must precede the source that tests them.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? VERTEX_PRECISION_PRELUDE : FRAGMENT_PRECISION_PRELUDE,
        BUILTIN_UNIFORM_HEADER,
        defines.c_str(),
        source,
    };
    *shader = glCreateShader(type);
    if (*shader == 0) {
        log("GLProgram: glCreateShader failed (OpenGL error 0x%04X)", glGetError());
        return false;
    }
    // The null length array tells GL that each string ends at its terminating zero.
    TS_GL(glShaderSource(*shader, sizeof(sources) / sizeof(sources[0]), sources, nullptr));
    TS_GL(glCompileShader(*shader));
    GLint status = GL_FALSE;
    TS_GL(glGetShaderiv(*shader, GL_COMPILE_STATUS, &status));
    if (status != GL_TRUE) {
        const std::string driverLog = shaderLog(*shader);
        log("GLProgram: the %s shader does not compile: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", driverLog.c_str());
        TS_GL(glDeleteShader(*shader));
        *shader = 0;
        return false;
    }
    return true;
}

std::string GLProgram::shaderLog(GLuint shader) const {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        glGetError();  // shader 0 is no shader: the query only raised an error
        return std::string();
    }
    // GL_INFO_LOG_LENGTH counts the terminating zero but the written length does not. A
    // two-character log reports 3 and writes 2, so the resize below drops the terminator from the
    // string.
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &text[0]);
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

// Useful only before link, which zeroes the shader names; afterwards this asks about shader 0 and
// returns an empty string.
std::string GLProgram::getVertexShaderLog() const { return shaderLog(_vertShader); }

std::string GLProgram::getFragmentShaderLog() const { return shaderLog(_fragShader); }

std::string GLProgram::getProgramLog() const {
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        // Discards an error the query may have raised, so that a later glGetError check is not
        // misled by it.
        glGetError();
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(_program, length, &written, &text[0]);
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

// GL applies these bindings at the next glLinkProgram, so link calls this first. Binding a name
// that the shader does not use is allowed, so the whole table is bound for each program.
void GLProgram::bindPredefinedVertexAttribs() {
    for (GLuint location = 0; location <= VERTEX_ATTRIB_NORMAL; ++location) {
        TS_GL(glBindAttribLocation(_program, location, kBoundAttributeNames[location]));
    }
}

// Needs a successful init before it. After success the attribute and user uniform tables are
// filled, but built-in locations are not: updateUniforms has to follow before
// setUniformsForBuiltins is used.
bool GLProgram::link() {
    if (_program == 0) {
        log("GLProgram: link without a program object");
        return false;
    }
    bindPredefinedVertexAttribs();
    TS_GL(glLinkProgram(_program));

    GLint status = GL_FALSE;
    TS_GL(glGetProgramiv(_program, GL_LINK_STATUS, &status));
    _linked = status == GL_TRUE;
    if (_linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        log("GLProgram: the program does not link: %s", getProgramLog().c_str());
    }

    // The shader objects are not needed once linking has been tried, whether or not it worked.
    // Deleting an attached shader only marks it, and GL frees it when the program lets go of it.
    if (_vertShader != 0) TS_GL(glDeleteShader(_vertShader));
    if (_fragShader != 0) TS_GL(glDeleteShader(_fragShader));
    _vertShader = _fragShader = 0;
    return _linked;
}

void GLProgram::parseVertexAttribs() {
    GLint count = 0;
    TS_GL(glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count));
    if (count < 1) return;
    GLint maxLength = 0;
    TS_GL(glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength));
    // At least two bytes are reserved even if the driver reports a maximum length of 0, so
    // name.data() is always a usable buffer.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        TS_GL(glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size,
                                &type, name.data()));
        const std::string attributeName(name.data(), static_cast<size_t>(length));
        // The loop index only enumerates active attributes. It is not the location, which has to
        // be asked for by name.
        const GLint location = glGetAttribLocation(_program, attributeName.c_str());
        // Assigning through the map keeps the record's address for pointers already handed out.
        VertexAttrib& attrib = _vertexAttribs[attributeName];
        attrib.index = static_cast<GLuint>(location);
        attrib.size = size;
        attrib.type = type;
        attrib.name = attributeName;
    }
}

// Records the shader's own uniforms by name for getUniform. link calls this only after success,
// since the list of active uniforms describes a linked program.
void GLProgram::parseUniforms() {
    GLint count = 0;
    TS_GL(glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count));
    if (count < 1) return;
    GLint maxLength = 0;
    TS_GL(glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength));
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        TS_GL(glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size,
                                 &type, name.data()));
        std::string uniformName(name.data(), static_cast<size_t>(length));
        // Built-ins have their own array, and the alpha-test value is set by raw location.
        if (uniformName.compare(0, 3, "TS_") == 0) continue;
        // GL reports an array under the name of its first element. For u_points declared with 8
        // elements it gives "u_points[0]" and size 8; the record is stored as "u_points", and the
        // size keeps the element count.
        const size_t bracket = uniformName.rfind('[');
        if (bracket != std::string::npos) uniformName.erase(bracket);
        const GLint location = glGetUniformLocation(_program, uniformName.c_str());
        // Reading the error here also clears it, so a failed lookup is logged under its own name
        // and not met by a later check.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            log("GLProgram: uniform location of %s: OpenGL error 0x%04X", uniformName.c_str(), error);
        }
        Uniform& uniform = _userUniforms[uniformName];
        uniform.location = location;
        uniform.size = size;
        uniform.type = type;
        uniform.name = uniformName;
    }
}

// Must run after each link, because linking may move uniform locations. It also makes this program
// the current one and leaves it so.
void GLProgram::updateUniforms() {
    if (!_linked) {
        // A program that did not link has no uniforms to look up.
        for (GLint& location : _builtInUniforms) location = -1;
        _flags = Flags();
        return;
    }
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        // Gives -1 for a built-in the shader does not use. The flags below are derived from that,
        // so setUniformsForBuiltins can skip work for values that nobody reads.
        _builtInUniforms[i] = glGetUniformLocation(_program, kBuiltinUniformNames[i]);
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers the three time uniforms. Those the shader lacks have location -1, which
    // updateUniformLocation rejects.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform1i writes to the current program, so this one has to be bound before the sampler
    // units are set.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // A sampler uniform holds a texture unit number: TS_Texture2 is set to 2 and so reads the
        // texture bound to unit 2. The four sampler constants must stay consecutive for this sum
        // to hold.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use() { GL::useProgram(_program); }

void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(_frameSource->getModelViewMatrix()); }

// The program must already be current, because the setters write to whichever program is bound.
// Projection and time come from the frame source captured at construction, while the model-view
// matrix is the caller's.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    // The projection is fetched only when the shader reads it directly or through the combined
    // matrix. A shader that uses the model-view matrix alone takes the other branch.
    if (_flags.usesP || _flags.usesMVP) {
        const Mat4 projection = _frameSource->getProjectionMatrix();
        if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
        if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
        if (_flags.usesMVP) {
            // The order matters: the vertex is multiplied from the right, so the model-view
            // transform applies first and the projection second.
            const Mat4 mvp = projection * modelView;
            setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
        }
    } else if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }

    if (_flags.usesNormal) {
        // Inverse transpose of the rotation and scale part: normals ignore translation.
        Mat4 mv = modelView;
        mv.m[12] = mv.m[13] = mv.m[14] = 0.0f;
        mv.inverse();
        mv.transpose();
        // Takes the upper 3x3 part of the column-major 4x4 matrix, which is why indices 3, 7 and
        // 11 and the last column are left out. With a scale of 2 along x, the first element
        // becomes 0.5, which keeps normals perpendicular to the stretched surface.
        const GLfloat normal[9] = {mv.m[0], mv.m[1], mv.m[2], mv.m[4], mv.m[5], mv.m[6], mv.m[8], mv.m[9], mv.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }

    if (_flags.usesTime) {
        // Time is counted in frames and not read from a clock. After 120 frames at an interval of
        // 1/60, t is 2 and TS_Time receives 0.2, 2, 4 and 8.
        const float t = static_cast<float>(_frameSource->getTotalFrames()) *
                        static_cast<float>(_frameSource->getAnimationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2, t * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }

    if (_flags.usesRandom) {
        constexpr float kScale = 4.656613e-10f;  // 2^-31: rand() up to 2^31 - 1 maps into [0, 1)
        // Each call takes four numbers from the global rand sequence, so drawing with such a
        // shader shifts what other users of std::rand get.
        const float r0 = std::rand() * kScale;
        const float r1 = std::rand() * kScale;
        const float r2 = std::rand() * kScale;
        const float r3 = std::rand() * kScale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Forgets the GL names without deleting them, which fits a lost context whose objects are already
// gone. Called while the objects still exist, it would leak them. The program needs init, link and
// updateUniforms again before it can draw.
void GLProgram::reset() {
    _vertShader = 0;
    _fragShader = 0;
    _program = 0;
    _linked = false;
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
    _hashForUniforms.clear();
}

// Has an effect only at the next link; the locations of a program that is already linked do not
// move.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    TS_GL(glBindAttribLocation(_program, index, attributeName.c_str()));
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    return glGetAttribLocation(_program, attributeName.c_str());
}

// Asks GL directly, so unlike getUniform it also finds TS_ names. Gives -1 when the linked program
// has no active uniform of that name.
GLint GLProgram::getUniformLocation(const std::string& attributeName) const {
    return glGetUniformLocation(_program, attributeName.c_str());
}

// Returns a pointer into the map, which belongs to the program and must not be kept after it. Null
// for an unknown name, and for array uniforms the name is given without brackets.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

// The record stays owned by the program. An attribute that is declared but unused in the shader is
// not active, so it gives null.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

std::string GLProgram::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

// Answers whether the value must be sent to GL, and records it as sent. The caller has to upload
// it on true, with this program current; otherwise the cache and GL disagree and later equal
// values are held back. A negative location answers false, so setters may be called for uniforms
// the shader lacks.
bool GLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        // The first value for a location is always sent, since nothing is known here about what GL
        // holds for it.
        CachedValue value;
        const auto* begin = static_cast<const uint8_t*>(data);
        value.bytes.assign(begin, begin + bytes);
        _hashForUniforms.emplace(location, std::move(value));
        return true;
    }
    std::vector<uint8_t>& cached = it->second.bytes;
    // A cached value shorter than the new one cannot be equal to it.
    if (cached.size() >= bytes && std::memcmp(cached.data(), data, bytes) == 0) return false;
    // The cache grows but does not shrink. After 4 array elements were sent, sending 2 new ones
    // overwrites only the front, just as GL leaves elements 2 and 3 as they were.
    if (cached.size() < bytes) cached.resize(bytes);
    std::memcpy(cached.data(), data, bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) TS_GL(glUniform1i(location, i1));
}

// numberOfArrays counts vectors and not single ints: 3 means 6 ints, so 24 bytes are compared and
// cached. The other vector setters count in the same way.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        TS_GL(glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints));
    }
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        TS_GL(glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints));
    }
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        TS_GL(glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints));
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    // The comparison is on bytes and not on float equality, so 0.0 followed by -0.0 counts as a
    // change and is uploaded.
    if (updateUniformLocation(location, &f1, sizeof(f1))) TS_GL(glUniform1f(location, f1));
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    // Packed into an array so that the components are cached as one value; a change in either
    // sends both.
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) TS_GL(glUniform2f(location, f1, f2));
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) TS_GL(glUniform3f(location, f1, f2, f3));
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) TS_GL(glUniform4f(location, f1, f2, f3, f4));
}

// Here each element is a single float, so the count equals the number of floats read from the
// pointer.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        TS_GL(glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * numberOfArrays)) {
        TS_GL(glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        TS_GL(glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        TS_GL(glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

// Reads 4 floats per matrix in column-major order. OpenGL ES 2.0 requires the transpose argument
// to be GL_FALSE, so the caller has to supply that layout.
void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices)) {
        TS_GL(glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray));
    }
}

// Reads 9 tightly packed floats, 36 bytes, per matrix. A 4x4 matrix cannot be passed as it is;
// setUniformsForBuiltins copies the nine elements out first.
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        TS_GL(glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray));
    }
}

// Compares 64 bytes per matrix, so an unchanged projection costs a memcmp instead of a GL call.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        TS_GL(glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray));
    }
}

} // namespace tessera
