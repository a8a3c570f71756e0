#pragma once
// Ribbons behind moving nodes: each tracked node owns one chain, lays down an element
// each time it has moved one element length, pulls the oldest one along so the ribbon
// keeps its length, and fades its colour and width over time.

#include <map>
#include <vector>

#include "tessera/particle3d/TSPUBillboardChain.h"

namespace tessera {

class Node;

class PURibbonTrail : public PUBillboardChain {
public:
    PURibbonTrail(const std::string& name, const std::string& texFile = "", size_t maxElements = 20,
                  size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true);
    ~PURibbonTrail() override = default;

    // Tracks the node on the next free chain (handed out 0, 1, 2 ...); false, with the
    // node left untracked, when every chain is in use.
    virtual bool addNode(Node* node);
    virtual void removeNode(Node* node);
    // SEGMENT_EMPTY for a node that is not tracked.
    virtual size_t getChainIndexForNode(const Node* node);
    virtual void setTrailLength(float len);
    virtual float getTrailLength() const { return _trailLength; }
    float getElementLength() const { return _elemLength; }

    void setMaxChainElements(size_t maxElements) override;
    void setNumberOfChains(size_t numChains) override;
    void clearChain(size_t chainIndex) override;

    // The per-chain settings; an index past the chain count is ignored.
    virtual void setInitialColour(size_t chainIndex, const Vec4& col);
    virtual void setInitialColour(size_t chainIndex, float r, float g, float b, float a = 1.f);
    virtual const Vec4& getInitialColour(size_t chainIndex) const;
    virtual void setColourChange(size_t chainIndex, const Vec4& valuePerSecond);
    virtual void setInitialWidth(size_t chainIndex, float width);
    virtual float getInitialWidth(size_t chainIndex) const;
    virtual void setWidthChange(size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(size_t chainIndex) const;
    virtual void setColourChange(size_t chainIndex, float r, float g, float b, float a);
    virtual const Vec4& getColourChange(size_t chainIndex) const;

    // Once per frame: the fade, at most every half second of this trail's own time,
    // then every tracked node's chain follows its node.
    void update(float deltaTime);
    void timeUpdate(float time);
    void resetTrail(size_t index, Node* node);
    void resetAllTrails();
    void updateTrail(size_t index, const Node* node);

    // Node positions are taken in this node's space when it is set.
    void setParentNode(Node* node) { _parentNode = node; }
    Node* getParentNode() const { return _parentNode; }
    const std::vector<size_t>& getFreeChains() const { return _freeChains; }
    size_t getTrackedNodeCount() const { return _nodeList.size(); }

protected:
    Vec3 nodePosition(const Node* node) const;
    void manageController();

    std::vector<Node*> _nodeList;  // not retained
    std::vector<size_t> _nodeToChainSegment;
    std::vector<size_t> _freeChains;
    std::map<const Node*, size_t> _nodeToSegMap;
    float _trailLength = 100.f;
    float _elemLength = 5.f;
    float _squaredElemLength = 25.f;
    std::vector<Vec4> _initialColour;
    std::vector<Vec4> _deltaColour;
    std::vector<float> _initialWidth;
    std::vector<float> _deltaWidth;
    Node* _parentNode = nullptr;  // not retained
    bool _needTimeUpdate = false;
    float _fadeAccumulator = 0.f;  // this trail's own: other trails do not speed it up
};

} // namespace tessera
