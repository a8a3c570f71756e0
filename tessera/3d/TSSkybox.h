#pragma once
// Paints the background from a cube map: the geometry lies at the far depth and covers the
// viewport, each pixel showing the cube in the direction the visiting camera looks through
// it, tinted by the node's displayed colour.

#include <string>

#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSkyboxCube.h"

namespace tessera {

class TextureCube;

class Skybox : public Node {
public:
    // Faces in the GL order +x, -x, +y, -y, +z, -z; null when a face cannot be read.
    static Skybox* create(const std::string& positive_x, const std::string& negative_x,
                          const std::string& positive_y, const std::string& negative_y,
                          const std::string& positive_z, const std::string& negative_z);
    static Skybox* create();

    bool init() override;
    bool init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
              const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);

    // A null texture is refused (logged); the skybox keeps the one it had.
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }
    // Rebuilds the GL buffers after the context was recreated.
    void reload();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onDraw(const Mat4& transform, uint32_t flags);

    GLuint getVAOName() const { return _cube.vao; }

protected:
    Skybox();
    ~Skybox() override;
    void initBuffers();
    void deleteBuffers();

    SkyboxCube _cube;
    CustomCommand _customCommand;
    TextureCube* _texture;  // retained
};

} // namespace tessera
