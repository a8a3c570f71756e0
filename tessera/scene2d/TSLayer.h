#pragma once
// Full-screen nodes that take input (Layer), draw a colour or a gradient (LayerColor,
// LayerGradient) or show one of several layers (LayerMultiplex).

#include <string>
#include <vector>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Acceleration;
class Event;
class EventListener;
class GLProgramState;
class Touch;

// Listeners are made and dropped as input is switched on and off; they belong to the
// layer's node, so the dispatcher pauses them while the layer is off the running scene.
// Without a script engine of type Lua the touch callbacks answer as a plain layer.
class Layer : public Node {
public:
    // Touch modes.
    enum { kTouchesAllAtOnce = 0, kTouchesOneByOne = 1 };

    static Layer* create();

    bool init() override;
    std::string getDescription() const override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void onAcceleration(Acceleration* acc, Event* event);

    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Seconds between samples; applies only while enabled and running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);

    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The listeners currently registered (owned by the dispatcher), null when off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListener* getKeyboardListener() const { return _keyboardListener; }
    EventListener* getAccelerationListener() const { return _accelerationListener; }

protected:
    Layer();
    ~Layer() override;

    bool _touchEnabled;
    bool _accelerometerEnabled;
    bool _keyboardEnabled;
    // Not retained: the dispatcher holds them.
    EventListener* _touchListener;
    EventListener* _keyboardListener;
    EventListener* _accelerationListener;
    int _touchMode;
    bool _swallowsTouches;

private:
    // Sends a touch script event of `type` and gives back the engine's answer.
    int sendTouchScriptEvent(int type, int phase, void* touchOrTouches, Event* event);
};

// A rectangle of one colour (or four corner colours for the gradient) drawn with the
// position-colour program; corners are transformed on the CPU each frame.
class LayerColor : public Layer, public BlendProtocol {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    // Read-back of what the next draw uses; corners bottom-left, bottom-right, top-left, top-right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();
    ~LayerColor() override;

    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

// Colours run from the start colour (against the vector) to the end colour (along it).
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    bool init() override;
    std::string getDescription() const override;

    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& v);
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient();
    ~LayerGradient() override;

    void updateColor() override;

    Color3B _endColor;
    uint8_t _startOpacity;
    uint8_t _endOpacity;
    Vec2 _alongVector;
    bool _compressedInterpolation;
};

// Shows exactly one of its layers as a child at a time.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    static LayerMultiplex* create(const Vector<Layer*>& layers);

    bool init() override;
    std::string getDescription() const override;

    // False (with a log line) for an empty list.
    bool initWithArray(const Vector<Layer*>& layers);

    void addLayer(Layer* layer);
    // Out-of-range indices and released slots are refused with a log line.
    void switchTo(int n);
    void switchToAndReleaseMe(int n);

    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
    ssize_t getLayerCount() const { return static_cast<ssize_t>(_layers.size()); }
    Layer* getLayerAt(int n) const;

protected:
    LayerMultiplex();
    ~LayerMultiplex() override;

    bool canSwitchTo(int n) const;

    unsigned int _enabledLayer;
    // Retained; a slot given up by switchToAndReleaseMe holds null.
    std::vector<Layer*> _layers;
};

} // namespace tessera
