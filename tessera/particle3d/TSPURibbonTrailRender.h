#pragma once
// Draws a technique's particles as ribbon trails: one chain and one tracking node per
// quota slot, the nodes following the particles, the trail updated once per frame.

#include <string>
#include <vector>

#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPURender.h"

namespace tessera {

class Node;
class ParticlePool;
class PURibbonTrail;

// Ties one particle to a tracking node and the chain that node draws on.
class PURibbonTrailVisualData {
public:
    PURibbonTrailVisualData(Node* node, PURibbonTrail* trail, size_t index)
        : node(node), trail(trail), index(index) {}
    // Adds the node to the trail or takes it off, once each way.
    void setVisible(bool visible);

    Node* node;  // a child of the renderer's child node
    PURibbonTrail* trail;
    size_t index;
    bool added = false;
};

class PURibbonTrailRender : public PURender, public PUListener {
public:
    static const Vec4 DEFAULT_INITIAL_COLOUR;
    static const Vec4 DEFAULT_COLOUR_CHANGE;
    static constexpr size_t DEFAULT_MAX_ELEMENTS = 10;
    static constexpr float DEFAULT_LENGTH = 400.f;
    static constexpr float DEFAULT_WIDTH = 5.f;

    // A texture name with ".." or an absolute path is refused by the trail.
    static PURibbonTrailRender* create(const std::string& texFile = "");
    ~PURibbonTrailRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    void onSystemRescaled(const Vec3& scale) override;
    void prepare() override;
    void unprepare() override;
    // Takes its records back from the particles, as unprepare does.
    void onRenderReplaced() override;
    // The trail moves on once per frame, with the frame's first particle.
    void updateRender(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;

    void onParticleEmitted(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* /*particle*/) override {}
    void onParticleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;

    void setUseVertexColours(bool useVertexColours) { _useVertexColours = useVertexColours; }
    bool isUseVertexColours() const { return _useVertexColours; }
    // Capped with the quota so that the trail's 16-bit indices stay in range.
    void setMaxChainElements(size_t maxChainElements) { _maxChainElements = maxChainElements; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    void setTrailLength(float trailLength);
    float getTrailLength() const { return _trailLength; }
    void setTrailWidth(float trailWidth);
    float getTrailWidth() const { return _trailWidth; }
    void setRandomInitialColour(bool randomInitialColour) { _randomInitialColour = randomInitialColour; }
    bool isRandomInitialColour() const { return _randomInitialColour; }
    void setInitialColour(const Vec4& initialColour) { _initialColour = initialColour; }
    const Vec4& getInitialColour() const { return _initialColour; }
    void setColourChange(const Vec4& colourChange) { _colourChange = colourChange; }
    const Vec4& getColourChange() const { return _colourChange; }
    const std::string& getTextureFile() const { return _texFile; }

    PURibbonTrail* getTrail() const { return _trail; }
    Node* getChildNode() const { return _childNode; }
    size_t getVisualDataCount() const { return _allVisualData.size(); }

protected:
    explicit PURibbonTrailRender(const std::string& texFile);
    void followPool(ParticlePool& pool);

    std::vector<PURibbonTrailVisualData*> _allVisualData;
    std::vector<PURibbonTrailVisualData*> _visualData;  // free records, taken from the back
    size_t _quota = 0;
    PURibbonTrail* _trail = nullptr;
    bool _useVertexColours = true;
    size_t _maxChainElements = DEFAULT_MAX_ELEMENTS;
    float _trailLength = DEFAULT_LENGTH;
    float _trailWidth = DEFAULT_WIDTH;
    bool _randomInitialColour = true;
    bool _setLength = false;
    bool _setWidth = false;
    Vec4 _initialColour = DEFAULT_INITIAL_COLOUR;
    Vec4 _colourChange = DEFAULT_COLOUR_CHANGE;
    Node* _childNode = nullptr;  // retained, and a child of the technique's parent
    std::string _texFile;
    PUParticleSystem3D* _listenedSystem = nullptr;
};

} // namespace tessera
