/*
 * Draws ribbons behind moving nodes by giving each tracked node one chain of a PUBillboardChain.
 * addNode takes a chain from _freeChains and removeNode gives it back; _nodeList and
 * _nodeToChainSegment run in parallel, and _nodeToSegMap holds the same pairs for lookup, so the
 * three must change together. update fades elements when some chain has a colour or width change,
 * then moves the head of each tracked chain to its node. A chain is a ring in which head is the
 * newest element and the indices rise, wrapping round, to the oldest at tail.
 */
#include "tessera/particle3d/TSPURibbonTrail.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {
const Vec4 kPURibbonWhite{1.f, 1.f, 1.f, 1.f};
const Vec4 kPURibbonNoChange{0.f, 0.f, 0.f, 0.f};
} // namespace

// The base gets 0 chains and the real number is set in the body, where this class's per-chain
// arrays exist and its own setNumberOfChains can size them and fill _freeChains.
PURibbonTrail::PURibbonTrail(const std::string& name, const std::string& texFile, size_t maxElements,
                             size_t numberOfChains, bool useTextureCoords, bool useColours)
    : PUBillboardChain(name, texFile, maxElements, 0, useTextureCoords, useColours, true) {
    setTrailLength(100.f);
    setNumberOfChains(numberOfChains);
    setTextureCoordDirection(TCD_V);
}

// With a parent node set, the position goes through that parent's world-to-node transform, so
// elements are kept in its space; without one it is used unchanged.
Vec3 PURibbonTrail::nodePosition(const Node* node) const {
    Vec3 position = node->getPosition3D();
    if (_parentNode != nullptr) {
        const Mat4 toParent = _parentNode->getWorldToNodeTransform();
        Vec3 local;
        toParent.transformPoint(position, &local);
        position = local;
    }
    return position;
}

bool PURibbonTrail::addNode(Node* node) {
    if (node == nullptr) return false;
    if (_freeChains.empty()) {
        log("PURibbonTrail: every chain is in use; the node is not tracked");
        return false;
    }
    if (_nodeToSegMap.count(node) != 0) return true;
    const size_t chainIndex = _freeChains.back();
    _freeChains.pop_back();
    _nodeToChainSegment.push_back(chainIndex);
    _nodeToSegMap[node] = chainIndex;
    resetTrail(chainIndex, node);
    _nodeList.push_back(node);
    return true;
}

void PURibbonTrail::removeNode(Node* node) {
    auto it = std::find(_nodeList.begin(), _nodeList.end(), node);
    if (it == _nodeList.end()) return;
    const auto position = static_cast<size_t>(it - _nodeList.begin());
    const size_t chainIndex = _nodeToChainSegment[position];
    // The base version is needed here: this class's clearChain would find the node still listed
    // and start its trail again.
    PUBillboardChain::clearChain(chainIndex);
    _freeChains.push_back(chainIndex);
    _nodeList.erase(it);
    _nodeToChainSegment.erase(_nodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(position));
    _nodeToSegMap.erase(node);
}

size_t PURibbonTrail::getChainIndexForNode(const Node* node) {
    auto it = _nodeToSegMap.find(node);
    return it == _nodeToSegMap.end() ? SEGMENT_EMPTY : it->second;
}

void PURibbonTrail::setTrailLength(float len) {
    _trailLength = len;
    // A length of 100 over 20 elements gives 5 per element; the square, 25, lets updateTrail
    // compare distances without a square root.
    _elemLength = _trailLength / static_cast<float>(_maxElementsPerChain);
    _squaredElemLength = _elemLength * _elemLength;
}

void PURibbonTrail::setMaxChainElements(size_t maxElements) {
    PUBillboardChain::setMaxChainElements(maxElements);
    // The trail length stays and the element length follows the new count: at 100, going from 20
    // to 50 elements takes it from 5 to 2.
    _elemLength = _trailLength / static_cast<float>(_maxElementsPerChain);
    _squaredElemLength = _elemLength * _elemLength;
    resetAllTrails();
}

void PURibbonTrail::setNumberOfChains(size_t numChains) {
    const size_t oldChains = _chainCount;
    PUBillboardChain::setNumberOfChains(numChains);
    const size_t chains = _chainCount;  // capped to the index range
    // Resizing keeps the values of surviving chains; new ones start white, unchanging and 10 wide.
    _initialColour.resize(chains, kPURibbonWhite);
    _deltaColour.resize(chains, kPURibbonNoChange);
    _initialWidth.resize(chains, 10.f);
    _deltaWidth.resize(chains, 0.f);
    if (chains < oldChains) {
        _freeChains.erase(std::remove_if(_freeChains.begin(), _freeChains.end(),
                                         [chains](size_t index) { return index >= chains; }),
                          _freeChains.end());
        // Tracked nodes on dropped chains are no longer tracked.
        for (size_t i = _nodeList.size(); i-- > 0;) {
            // The loop runs from the back, so erasing entry i does not shift the entries still to
            // be visited.
            if (_nodeToChainSegment[i] < chains) continue;
            _nodeToSegMap.erase(_nodeList[i]);
            _nodeList.erase(_nodeList.begin() + static_cast<std::ptrdiff_t>(i));
            _nodeToChainSegment.erase(_nodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(i));
        }
    } else {
        // addNode takes from the back and new indices go in at the front, so low ones are used
        // first: starting from none, 3 chains give the list 2, 1, 0, and the first node gets chain
        // 0.
        for (size_t i = oldChains; i < chains; ++i) _freeChains.insert(_freeChains.begin(), i);
    }
    resetAllTrails();
}

void PURibbonTrail::clearChain(size_t chainIndex) {
    PUBillboardChain::clearChain(chainIndex);
    // A tracked chain must not stay empty, since updateTrail skips an empty one and the node's
    // trail would stop growing. It is restarted at the node instead.
    auto it = std::find(_nodeToChainSegment.begin(), _nodeToChainSegment.end(), chainIndex);
    if (it != _nodeToChainSegment.end()) resetTrail(chainIndex, _nodeList[static_cast<size_t>(it - _nodeToChainSegment.begin())]);
}

void PURibbonTrail::setInitialColour(size_t chainIndex, const Vec4& col) {
    setInitialColour(chainIndex, col.x, col.y, col.z, col.w);
}

void PURibbonTrail::setInitialColour(size_t chainIndex, float r, float g, float b, float a) {
    if (chainIndex < _initialColour.size()) _initialColour[chainIndex] = Vec4(r, g, b, a);
}

const Vec4& PURibbonTrail::getInitialColour(size_t chainIndex) const {
    return chainIndex < _initialColour.size() ? _initialColour[chainIndex] : kPURibbonWhite;
}

void PURibbonTrail::setColourChange(size_t chainIndex, const Vec4& valuePerSecond) {
    setColourChange(chainIndex, valuePerSecond.x, valuePerSecond.y, valuePerSecond.z, valuePerSecond.w);
}

void PURibbonTrail::setColourChange(size_t chainIndex, float r, float g, float b, float a) {
    if (chainIndex >= _deltaColour.size()) return;
    _deltaColour[chainIndex] = Vec4(r, g, b, a);
    manageController();
}

const Vec4& PURibbonTrail::getColourChange(size_t chainIndex) const {
    return chainIndex < _deltaColour.size() ? _deltaColour[chainIndex] : kPURibbonNoChange;
}

void PURibbonTrail::setInitialWidth(size_t chainIndex, float width) {
    if (chainIndex < _initialWidth.size()) _initialWidth[chainIndex] = width;
}

float PURibbonTrail::getInitialWidth(size_t chainIndex) const {
    return chainIndex < _initialWidth.size() ? _initialWidth[chainIndex] : 0.f;
}

void PURibbonTrail::setWidthChange(size_t chainIndex, float widthDeltaPerSecond) {
    if (chainIndex >= _deltaWidth.size()) return;
    _deltaWidth[chainIndex] = widthDeltaPerSecond;
    manageController();
}

float PURibbonTrail::getWidthChange(size_t chainIndex) const {
    return chainIndex < _deltaWidth.size() ? _deltaWidth[chainIndex] : 0.f;
}

// Called after a rate is set; a single non-zero rate turns the fade on. Both rate arrays must hold
// at least _chainCount entries, which setNumberOfChains sees to.
void PURibbonTrail::manageController() {
    _needTimeUpdate = false;
    for (size_t i = 0; i < _chainCount; ++i) {
        const Vec4& c = _deltaColour[i];
        if (_deltaWidth[i] != 0.f || c.x != 0.f || c.y != 0.f || c.z != 0.f || c.w != 0.f) {
            _needTimeUpdate = true;
            return;
        }
    }
}

void PURibbonTrail::update(float deltaTime) {
    if (_needTimeUpdate) {
        if (_fadeAccumulator > 0.5f) {
            timeUpdate(deltaTime);
            _fadeAccumulator = 0.f;
        }
        _fadeAccumulator += deltaTime;
    }
    for (const auto& entry : _nodeToSegMap) updateTrail(entry.second, entry.first);
}

void PURibbonTrail::timeUpdate(float time) {
    for (size_t s = 0; s < _chainSegmentList.size(); ++s) {
        const ChainSegment& segment = _chainSegmentList[s];
        // A chain whose head equals its tail has no older element; without this test the loop
        // would start past the tail and go round the whole ring.
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        // Starts one after head, so the newest element keeps its colour and width. With 4 elements
        // per chain, head 2 and tail 0, it visits 3 and then 0. Positive rates reduce the values.
        for (size_t e = segment.head + 1;; ++e) {
            e = e % _maxElementsPerChain;
            Element& element = _chainElementList[segment.start + e];
            element.width = std::max(0.f, element.width - time * _deltaWidth[s]);
            const Vec4& change = _deltaColour[s];
            element.colour.x = std::min(1.f, std::max(0.f, element.colour.x - change.x * time));
            element.colour.y = std::min(1.f, std::max(0.f, element.colour.y - change.y * time));
            element.colour.z = std::min(1.f, std::max(0.f, element.colour.z - change.z * time));
            element.colour.w = std::min(1.f, std::max(0.f, element.colour.w - change.w * time));
            if (e == segment.tail) break;
        }
    }
}

void PURibbonTrail::resetTrail(size_t index, Node* node) {
    if (index >= _chainSegmentList.size() || node == nullptr) return;
    ChainSegment& segment = _chainSegmentList[index];
    segment.head = segment.tail = SEGMENT_EMPTY;
    const Element element(nodePosition(node), _initialWidth[index], 0.f, _initialColour[index],
                          node->getRotationQuat());
    // Added twice because updateTrail needs two elements: a head that follows the node, and the
    // one after it to measure from.
    addChainElement(index, element);
    addChainElement(index, element);
}

void PURibbonTrail::resetAllTrails() {
    for (size_t i = 0; i < _nodeList.size(); ++i) resetTrail(i, _nodeList[i]);
}

void PURibbonTrail::updateTrail(size_t index, const Node* node) {
    if (index >= _chainSegmentList.size()) return;
    ChainSegment& segment = _chainSegmentList[index];
    if (segment.head == SEGMENT_EMPTY) return;
    bool done = false;
    // While the node is at least one element length from the head's neighbour, the old head is
    // fixed one length from that neighbour and a new head is added at the node. With an element
    // length of 10, the neighbour at 0 and the node at 25, heads are fixed at 10 and 20 and the
    // newest sits at 25.
    while (!done) {
        Element& headElem = _chainElementList[segment.start + segment.head];
        const size_t nextElemIdx = (segment.head + 1) % _maxElementsPerChain;
        const Element& nextElem = _chainElementList[segment.start + nextElemIdx];
        const Vec3 newPos = nodePosition(node);
        Vec3 diff = newPos - nextElem.position;
        const float squaredLength = diff.dot(diff);
        if (squaredLength >= _squaredElemLength) {
            const Vec3 scaled = diff * (_elemLength / std::sqrt(squaredLength));
            headElem.position = nextElem.position + scaled;
            const Element element(newPos, _initialWidth[index], 0.f, _initialColour[index], node->getRotationQuat());
            const Vec3 movedHead = headElem.position;
            addChainElement(index, element);
            diff = newPos - movedHead;
            if (diff.dot(diff) <= _squaredElemLength) done = true;
        } else {
            headElem.position = newPos;
            done = true;
        }
        // The ring is full, so the tail is drawn in as the head moves out: with an element length
        // of 10 and a head segment of 4, the tail segment is cut to 6. The length test below
        // avoids dividing by zero when the last two elements coincide.
        if ((segment.tail + 1) % _maxElementsPerChain == segment.head) {
            Element& tailElem = _chainElementList[segment.start + segment.tail];
            const size_t preTailIdx = segment.tail == 0 ? _maxElementsPerChain - 1 : segment.tail - 1;
            const Element& preTailElem = _chainElementList[segment.start + preTailIdx];
            const Vec3 tailDiff = tailElem.position - preTailElem.position;
            const float tailLength = tailDiff.length();
            if (tailLength > 1e-6f) {
                const float tailLenToLose = diff.length();
                tailElem.position = preTailElem.position + tailDiff * ((_elemLength - tailLenToLose) / tailLength);
            }
        }
    }
    _vertexContentDirty = true;
}

} // namespace tessera
