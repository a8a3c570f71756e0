#pragma once
#include <string>
#include <unordered_map>

#include "tessera/core/TSRef.h"
#include "tessera/renderer/TSGLProgram.h"

namespace tessera {

// The process-wide table from a program key to a linked program. Its first use builds
// the thirty built-in programs (keys GLProgram::SHADER_NAME_...); other code adds its
// own under new keys. The five lit 3D programs depend on the configured light counts
// and are rebuilt by reloadDefaultGLProgramsRelativeToLights. Main thread only.
class GLProgramCache : public Ref {
public:
    static constexpr int BUILTIN_PROGRAM_COUNT = 30;

    // How many lights of each kind the lit programs are compiled for.
    struct LightLimits {
        int directional = 1;
        int point = 1;
        int spot = 1;
    };
    // The configuration's getMaxSupport...LightInShader answers; null restores 1, 1, 1.
    using LightLimitsSource = LightLimits (*)();
    static void setLightLimitsSource(LightLimitsSource source);

    // Creates the cache (with every built-in program) on first use.
    static GLProgramCache* getInstance();
    // Releases the cache and, with it, every program it holds.
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    bool init();
    // Builds the built-in programs in build order. A key already present keeps its
    // program; a built-in that does not compile or link is logged and not stored.
    void loadDefaultGLPrograms();
    // Rebuilds every stored built-in (except the grey-scale one) inside its existing
    // GLProgram object, for a replaced GL context.
    void reloadDefaultGLPrograms();
    // Rebuilds only the five lit programs, for new light limits.
    void reloadDefaultGLProgramsRelativeToLights();

    // Null when the key is unknown (or was stored as null).
    GLProgram* getGLProgram(const std::string& key) const;
    // Retains the program and stores it under the key, releasing any other program
    // stored there; a null program is stored as a null entry.
    void addGLProgram(GLProgram* program, const std::string& key);

    // Key of a built-in program by build number (0 to 29); null outside that range.
    static const char* getBuiltinKey(int buildNumber);

private:
    // Compiles and links the built-in `buildNumber` into `program`; false when it fails.
    bool loadDefaultGLProgram(GLProgram* program, int buildNumber);
    void reloadRange(int first, int last, int skip);
    std::string getShaderMacrosForLight() const;

    std::unordered_map<std::string, GLProgram*> _programs;  // one reference on each non-null program
};

} // namespace tessera
