#include "PlayerScene.h"

#include <cmath>
#include <vector>

#include "tessera/core/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLMacros.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

using namespace tessera;

namespace player {

namespace {

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec2 u_designSize;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position / u_designSize * 2.0 - 1.0, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_textured;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 texel = mix(vec4(1.0), texture2D(u_texture, v_texCoord), u_textured);
    gl_FragColor = texel * v_color;
}
)";

struct Vertex {
    float x, y;        // design points, y up
    float u, v;
    float r, g, b, a;  // premultiplied
};

struct Texture {
    GLuint name = 0;
    bool premultiplied = true;
};

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[512] = {};
        glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
        log("player: shader does not compile: %s", text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Draws the sample scene: background, three textures (one turning) and a triangle.
class Canvas : public Node {
public:
    static Canvas* create() {
        auto* canvas = new Canvas();
        if (canvas->initCanvas()) {
            canvas->autorelease();
            return canvas;
        }
        delete canvas;
        return nullptr;
    }

    ~Canvas() override {
        for (Texture& t : _textures) {
            if (t.name) GL::deleteTexture(t.name);
        }
        if (_program) GL::deleteProgram(_program);
    }

    void draw(Renderer*, const Mat4&, uint32_t) override {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view != nullptr) {
            const Rect& vp = view->getViewPortRect();
            glViewport(GLint(vp.origin.x), GLint(vp.origin.y), GLsizei(vp.size.width), GLsizei(vp.size.height));
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        GL::useProgram(_program);
        glUniform2f(_designSizeLocation, kDesignWidth, kDesignHeight);
        glUniform1i(_textureLocation, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs((1u << 0) | (1u << 1) | (1u << 2));

        // Turns 2 degrees a frame: frame-driven, so runs repeat exactly.
        const float angle = float(Director::getInstance()->getTotalFrames()) * 2.0f * 3.14159265f / 180.0f;
        drawQuad(_textures[0], kDesignWidth / 2, kDesignHeight / 2, kDesignWidth, kDesignHeight, 0);
        drawQuad(_textures[1], 120, 170, 96, 96, 0);
        drawQuad(_textures[2], 240, 170, 96, 96, angle);
        drawQuad(_textures[3], 360, 170, 96, 96, 0);

        // The coloured shape: a green triangle under the tile.
        const Vertex triangle[3] = {
            {200, 30, 0, 0, 0.19f, 0.75f, 0.31f, 1},
            {280, 30, 0, 0, 0.19f, 0.75f, 0.31f, 1},
            {240, 100, 0, 0, 0.19f, 0.75f, 0.31f, 1},
        };
        glUniform1f(_texturedLocation, 0.0f);
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        submit(triangle, 3);
    }

private:
    bool initCanvas() {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vs || !fs) return false;
        _program = glCreateProgram();
        glAttachShader(_program, vs);
        glAttachShader(_program, fs);
        glBindAttribLocation(_program, 0, "a_position");
        glBindAttribLocation(_program, 1, "a_color");
        glBindAttribLocation(_program, 2, "a_texCoord");
        glLinkProgram(_program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            log("player: program does not link");
            return false;
        }
        _designSizeLocation = glGetUniformLocation(_program, "u_designSize");
        _textureLocation = glGetUniformLocation(_program, "u_texture");
        _texturedLocation = glGetUniformLocation(_program, "u_textured");

        const char* files[] = {"images/background.png", "images/disc.png", "images/tile.png", "images/diamond.png"};
        for (const char* file : files) {
            Texture texture;
            if (!loadTexture(file, &texture)) return false;
            _textures.push_back(texture);
        }
        return true;
    }

    static bool loadTexture(const std::string& file, Texture* texture) {
        const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        Image* image = new Image();
        const bool ok = !path.empty() && image->initWithImageFile(path) &&
                        (image->getRenderFormat() == PixelFormat::RGBA8888 ||
                         image->getRenderFormat() == PixelFormat::RGB888);
        if (!ok) {
            log("player: cannot load %s", file.c_str());
            image->release();
            return false;
        }
        const bool rgba = image->getRenderFormat() == PixelFormat::RGBA8888;
        glGenTextures(1, &texture->name);
        GL::bindTexture2D(texture->name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA : GL_RGB, image->getWidth(), image->getHeight(), 0,
                     rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->getData());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture->premultiplied = !rgba || image->hasPremultipliedAlpha();
        image->release();
        return true;
    }

    // A w x h quad centred at (cx, cy), turned by `angle` radians; the image's top row at the top.
    void drawQuad(const Texture& texture, float cx, float cy, float w, float h, float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        auto corner = [&](float dx, float dy, float u, float v) {
            return Vertex{cx + dx * c - dy * s, cy + dx * s + dy * c, u, v, 1, 1, 1, 1};
        };
        const Vertex quad[6] = {
            corner(-w / 2, -h / 2, 0, 1), corner(w / 2, -h / 2, 1, 1), corner(-w / 2, h / 2, 0, 0),
            corner(w / 2, -h / 2, 1, 1),  corner(w / 2, h / 2, 1, 0),  corner(-w / 2, h / 2, 0, 0),
        };
        GL::bindTexture2D(texture.name);
        glUniform1f(_texturedLocation, 1.0f);
        if (texture.premultiplied) {
            GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        submit(quad, 6);
    }

    void submit(const Vertex* vertices, int count) {
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices[0].x);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices[0].u);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices[0].r);
        glDrawArrays(GL_TRIANGLES, 0, count);
    }

    GLuint _program = 0;
    GLint _designSizeLocation = -1;
    GLint _textureLocation = -1;
    GLint _texturedLocation = -1;
    std::vector<Texture> _textures;  // background, disc, tile, diamond
};

} // namespace

Scene* createPlayerScene() {
    Scene* scene = Scene::create();
    Canvas* canvas = Canvas::create();
    if (scene == nullptr || canvas == nullptr) return nullptr;
    scene->addChild(canvas);
    return scene;
}

} // namespace player
