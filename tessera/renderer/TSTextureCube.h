#pragma once
// A cube-map texture made from six image files, for skyboxes and reflections.

#include <string>
#include <vector>

#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

class TextureCube : public Texture2D {
public:
    // Faces in GL order: +X, -X, +Y, -Y, +Z, -Z. Null when the faces cannot be read.
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);

    TextureCube();
    ~TextureCube() override;

    // Decodes the six files and uploads them as the faces of a new GL cube map.
    bool init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
              const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);

    // Filters and wrap modes of the cube map.
    void setTexParameters(const TexParams& texParams);

    // Uploads the six stored files again into a new GL cube map.
    bool reloadTexture();

    // The cube map's GL name (the 2D name of the base stays unused).
    GLuint getName() const { return _cubeName; }

    const std::vector<std::string>& getImagePaths() const { return _imgPath; }

private:
    std::vector<std::string> _imgPath;  // six paths, +X first
    GLuint _cubeName;                   // owned
};

} // namespace tessera
