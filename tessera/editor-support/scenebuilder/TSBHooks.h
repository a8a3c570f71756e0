#pragma once
// The interfaces through which a loaded graph reaches the objects it is loaded for: outlets and
// custom properties, menu, control and keyframe callbacks, and load notifications.

#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/extension/TSInvocation.h"

namespace tessera {

class Node;

namespace scenebuilder {

class NodeLoader;

// Member callbacks a resolver hands back; null is "no callback".
typedef void (Ref::*TSBMenuHandler)(Ref* sender);
typedef void (Ref::*TSBCallFuncHandler)(Node* sender);
typedef extension::ControlHandler TSBControlHandler;

class TSBMemberVariableAssigner {
public:
    virtual ~TSBMemberVariableAssigner() {}
    virtual bool assignMemberVariable(Ref* target, const char* memberName, Node* node) = 0;
    virtual bool assignCustomProperty(Ref*, const char*, const Value&) { return false; }
};

class TSBSelectorResolver {
public:
    virtual ~TSBSelectorResolver() {}
    virtual TSBMenuHandler resolveMenuItemSelector(Ref* target, const char* name) = 0;
    virtual TSBCallFuncHandler resolveCallFuncSelector(Ref*, const char*) { return nullptr; }
    virtual TSBControlHandler resolveControlSelector(Ref* target, const char* name) = 0;
};

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() {}
    virtual void nodeLoaded(Node* node, NodeLoader* loader) = 0;
};

class TSBAnimationManagerDelegate {
public:
    virtual ~TSBAnimationManagerDelegate() {}
    virtual void sequenceCompleted(const char* name) = 0;
};

} // namespace scenebuilder
} // namespace tessera
