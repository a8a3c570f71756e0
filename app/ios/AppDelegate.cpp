#include "AppDelegate.h"

#include <cstring>
#include <string>

#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaUtilityExtension.h"

// The script cipher is a setting of the build (TESSERA_SCRIPT_CIPHER_KEY and
// TESSERA_SCRIPT_CIPHER_SIGN in CMake), never a literal here.
#ifndef TESSERA_SCRIPT_CIPHER_KEY
#error "TESSERA_SCRIPT_CIPHER_KEY must come from the build"
#endif
#ifndef TESSERA_SCRIPT_CIPHER_SIGN
#error "TESSERA_SCRIPT_CIPHER_SIGN must come from the build"
#endif

using namespace tessera;

namespace {
const char kEntryScript[] = "src_et/main";
} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // Music and effects stop, and the audio session and the effects engine are released.
    simpleaudio::SimpleAudioEngine::end();
}

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::didFinishLaunching() {
    Director::getInstance()->setAnimationInterval(1.0f / 60);
    Image::setPVRImagesHavePremultipliedAlpha(true);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    register_script_modules(stack->getLuaState());
    registerUtilityExtension(stack->getLuaState());

    static const char kKey[] = TESSERA_SCRIPT_CIPHER_KEY;
    static const char kSign[] = TESSERA_SCRIPT_CIPHER_SIGN;
    stack->setCipherKeyAndSign(kKey, int(std::strlen(kKey)), kSign, int(std::strlen(kSign)));

    // An entry script that cannot load is named in one line, without the require's
    // traceback, handler or not. A game whose "__G__TRACKBACK__" already exists gets the
    // require's own error as well, as it always did.
    const std::string require = std::string("require('") + kEntryScript + "')";
    const std::string problem = luahost_script_load_problem(stack->getLuaState(), kEntryScript);
    if (!problem.empty()) {
        std::string message;
        if (stack->hasScriptTraceback()) {
            // Nothing runs: the script does not load, so the require fails before it starts.
            lua_State* L = stack->getLuaState();
            if (luaL_loadstring(L, require.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0) {
                return true;
            }
            const char* text = lua_tostring(L, -1);
            message = text != nullptr ? text : problem;
            lua_pop(L, 1);
        }
        stack->reportScriptError("entry script " + problem, message.empty() ? nullptr : message.c_str());
        return true;  // what the require's result would have been: the main loop starts
    }
    // A statement: it returns no value, so the result is 0 even when the entry script
    // raises an error, and the main loop starts either way.
    return engine->executeString(require.c_str()) == 0;
}

void AppDelegate::didEnterBackground() {
    Director* director = Director::getInstance();
    director->stopAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::willEnterForeground() {
    Director* director = Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_FOREGROUND_EVENT");
}
