#include "tessera/actions/TSActionAppearance.h"

#include <cmath>
#include <new>
#include <utility>

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {
// Every create returns the autoreleased action, also when its initialiser said no.
template <typename T>
T* autoreleased(T* action) {
    if (action) action->autorelease();
    return action;
}

// from + (to − from)·t, truncated toward zero; the low 8 bits are the byte.
uint8_t lerpByte(int from, int delta, float t) {
    float value = static_cast<float>(from) + static_cast<float>(delta) * t;
    return static_cast<uint8_t>(static_cast<int>(value) & 0xFF);
}
}  // namespace

// --- Blink ----------------------------------------------------------------------------------------

Blink::Blink() : _times(0), _originalState(false) {}

Blink* Blink::create(float duration, int blinks) {
    Blink* blink = new (std::nothrow) Blink();
    if (blink) blink->initWithDuration(duration, blinks);
    return autoreleased(blink);
}

bool Blink::initWithDuration(float duration, int blinks) {
    ActionInterval::initWithDuration(duration);
    if (blinks < 0) return false;
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return Blink::create(_duration, _times); }

Blink* Blink::reverse() const { return Blink::create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalState = target ? target->isVisible() : false;
}

void Blink::stop() {
    if (_target) _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time) {
    if (_target == nullptr || isDone()) return;
    // With no blinks the slice is infinite and the node stays invisible.
    float slice = 1.0f / static_cast<float>(_times);
    float m = std::fmod(time, slice);
    _target->setVisible(m > slice * 0.5f);
}

// --- fades ----------------------------------------------------------------------------------------

FadeTo::FadeTo() : _toOpacity(0), _fromOpacity(0) {}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    FadeTo* fade = new (std::nothrow) FadeTo();
    if (fade) fade->initWithDuration(duration, opacity);
    return autoreleased(fade);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time) {
    if (_target == nullptr) return;
    _target->setOpacity(lerpByte(_fromOpacity, int(_toOpacity) - int(_fromOpacity), time));
}

FadeIn::FadeIn() : _reverseAction(nullptr) {}

FadeIn::~FadeIn() { TS_SAFE_RELEASE(_reverseAction); }

FadeIn* FadeIn::create(float duration) {
    FadeIn* fade = new (std::nothrow) FadeIn();
    if (fade) fade->initWithDuration(duration, 255);
    return autoreleased(fade);
}

void FadeIn::setReverseAction(FadeTo* ac) {
    if (ac == _reverseAction) return;
    TS_SAFE_RETAIN(ac);
    TS_SAFE_RELEASE(_reverseAction);
    _reverseAction = ac;
}

FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* out = FadeOut::create(_duration);
    if (out) out->setReverseAction(const_cast<FadeIn*>(this));
    return out;
}

void FadeIn::startWithTarget(Node* target) {
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

FadeOut::FadeOut() : _reverseAction(nullptr) {}

FadeOut::~FadeOut() { TS_SAFE_RELEASE(_reverseAction); }

FadeOut* FadeOut::create(float duration) {
    FadeOut* fade = new (std::nothrow) FadeOut();
    if (fade) fade->initWithDuration(duration, 0);
    return autoreleased(fade);
}

void FadeOut::setReverseAction(FadeTo* ac) {
    if (ac == _reverseAction) return;
    TS_SAFE_RETAIN(ac);
    TS_SAFE_RELEASE(_reverseAction);
    _reverseAction = ac;
}

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* in = FadeIn::create(_duration);
    if (in) in->setReverseAction(const_cast<FadeOut*>(this));
    return in;
}

void FadeOut::startWithTarget(Node* target) {
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

// --- tints ----------------------------------------------------------------------------------------

TintTo::TintTo() : _to(0, 0, 0), _from(0, 0, 0) {}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    TintTo* tint = new (std::nothrow) TintTo();
    if (tint) tint->initWithDuration(duration, red, green, blue);
    return autoreleased(tint);
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to.r, _to.g, _to.b); }

TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_target) _from = _target->getColor();
}

void TintTo::update(float time) {
    if (_target == nullptr) return;
    _target->setColor(Color3B(lerpByte(_from.r, int(_to.r) - int(_from.r), time),
                              lerpByte(_from.g, int(_to.g) - int(_from.g), time),
                              lerpByte(_from.b, int(_to.b) - int(_from.b), time)));
}

TintBy::TintBy() : _deltaR(0), _deltaG(0), _deltaB(0), _fromR(0), _fromG(0), _fromB(0) {}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    TintBy* tint = new (std::nothrow) TintBy();
    if (tint) tint->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    return autoreleased(tint);
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen,
                              int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return TintBy::create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    return TintBy::create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                          static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float time) {
    if (_target == nullptr) return;
    _target->setColor(Color3B(lerpByte(_fromR, _deltaR, time), lerpByte(_fromG, _deltaG, time),
                              lerpByte(_fromB, _deltaB, time)));
}

// --- ActionFloat ----------------------------------------------------------------------------------

ActionFloat::ActionFloat() : _from(0.0f), _to(0.0f), _delta(0.0f) {}

ActionFloat* ActionFloat::create(float duration, float from, float to,
                                 ActionFloatCallback callback) {
    ActionFloat* action = new (std::nothrow) ActionFloat();
    if (action) action->initWithDuration(duration, from, to, std::move(callback));
    return autoreleased(action);
}

bool ActionFloat::initWithDuration(float duration, float from, float to,
                                   ActionFloatCallback callback) {
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return ActionFloat::create(_duration, _from, _to, _callback); }

ActionFloat* ActionFloat::reverse() const {
    return ActionFloat::create(_duration, _to, _from, _callback);
}

void ActionFloat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionFloat::update(float delta) {
    // Counted back from `to` so that the last update gives exactly `to`.
    if (_callback) _callback(_to - (1.0f - delta) * _delta);
}

} // namespace tessera
