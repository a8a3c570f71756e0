/*
 * Turns key frames into engine actions: each kind builds an action towards its stored value and
 * passes it through wrapWithEasing, which adds the ease chosen by the frame's easing type. Frames
 * are handed out autoreleased, so a caller that keeps one has to retain it. The form of getAction
 * with a source frame falls back to the plain form except for rotation, which turns by the
 * difference.
 */
#include "tessera/editor-support/studio/TSActionFrame.h"

#include "tessera/actions/TSActionAppearance.h"
#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"

namespace studio {


ActionMoveFrame* ActionMoveFrame::create() { return tessera::autoreleased(new ActionMoveFrame()); }
ActionScaleFrame* ActionScaleFrame::create() { return tessera::autoreleased(new ActionScaleFrame()); }
ActionRotationFrame* ActionRotationFrame::create() { return tessera::autoreleased(new ActionRotationFrame()); }
ActionTintFrame* ActionTintFrame::create() { return tessera::autoreleased(new ActionTintFrame()); }
ActionFadeFrame* ActionFadeFrame::create() { return tessera::autoreleased(new ActionFadeFrame()); }

// Fallback for a kind without its own override; callers have to check for the null it returns.
tessera::ActionInterval* ActionFrame::getAction(float)
{
    tessera::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Drops the source frame; the inner call is virtual, so it ends in the override of the actual
// kind.
tessera::ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

// Types 1 to 30 run in groups of three, In, Out and InOut, so type 8 is the Out form of the cubic
// group 7 to 9. Type 0 and unknown types give the action back unwrapped. Callers have to go on
// with the returned pointer, since it may be the ease and not the action passed in.
tessera::ActionInterval* ActionFrame::wrapWithEasing(tessera::ActionInterval* action)
{
    using namespace tessera;
    if (action == nullptr) return nullptr;
    switch (_easingType) {
    case -1: {
        // Checked before the ease is made, because indices 0 to 3 are read without a further test.
        if (_easingParameters.size() < 4) return action;
        auto* ease = EaseBezierAction::create(action);
        ease->setBezierParamer(_easingParameters[0], _easingParameters[1], _easingParameters[2], _easingParameters[3]);
        return ease;
    }
    case 1: return EaseSineIn::create(action);
    case 2: return EaseSineOut::create(action);
    case 3: return EaseSineInOut::create(action);
    case 4: return EaseQuadraticActionIn::create(action);
    case 5: return EaseQuadraticActionOut::create(action);
    case 6: return EaseQuadraticActionInOut::create(action);
    case 7: return EaseCubicActionIn::create(action);
    case 8: return EaseCubicActionOut::create(action);
    case 9: return EaseCubicActionInOut::create(action);
    case 10: return EaseQuarticActionIn::create(action);
    case 11: return EaseQuarticActionOut::create(action);
    case 12: return EaseQuarticActionInOut::create(action);
    case 13: return EaseQuinticActionIn::create(action);
    case 14: return EaseQuinticActionOut::create(action);
    case 15: return EaseQuinticActionInOut::create(action);
    case 16: return EaseExponentialIn::create(action);
    case 17: return EaseExponentialOut::create(action);
    case 18: return EaseExponentialInOut::create(action);
    case 19: return EaseCircleActionIn::create(action);
    case 20: return EaseCircleActionOut::create(action);
    case 21: return EaseCircleActionInOut::create(action);
    case 22: return EaseElasticIn::create(action);
    case 23: return EaseElasticOut::create(action);
    case 24: return EaseElasticInOut::create(action);
    case 25: return EaseBackIn::create(action);
    case 26: return EaseBackOut::create(action);
    case 27: return EaseBackInOut::create(action);
    case 28: return EaseBounceIn::create(action);
    case 29: return EaseBounceOut::create(action);
    case 30: return EaseBounceInOut::create(action);
    default: return action;
    }
}

tessera::ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return wrapWithEasing(tessera::MoveTo::create(duration, _position));
}

tessera::ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return wrapWithEasing(tessera::ScaleTo::create(duration, _scaleX, _scaleY));
}

tessera::ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return wrapWithEasing(tessera::RotateTo::create(duration, _rotation));
}

// Uses the plain difference of angles: from 350 to 10 it turns by -340, and from 0 to 720 by two
// full turns. A source of another kind fails the cast and is treated like a null one.
tessera::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* sourceFrame)
{
    auto* source = dynamic_cast<ActionRotationFrame*>(sourceFrame);
    if (source == nullptr) return getAction(duration);
    return wrapWithEasing(tessera::RotateBy::create(duration, _rotation - source->_rotation));
}

tessera::ActionInterval* ActionTintFrame::getAction(float duration)
{
    return wrapWithEasing(tessera::TintTo::create(duration, _color));
}

tessera::ActionInterval* ActionFadeFrame::getAction(float duration)
{
    return wrapWithEasing(tessera::FadeTo::create(duration, static_cast<uint8_t>(_opacity)));
}

} // namespace studio
