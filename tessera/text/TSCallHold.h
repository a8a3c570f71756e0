#pragma once
// Keeps an object alive across a call into a handler, which may drop every other reference
// to it (take it off its parent, let the scene go). An object already being deleted (its
// count at 0: a destructor's own path) is left alone.

#include "tessera/core/TSRef.h"

namespace tessera {

class CallHold {
public:
    explicit CallHold(Ref* object)
        : _object(object != nullptr && object->getReferenceCount() > 0 ? object : nullptr) {
        if (_object != nullptr) _object->retain();
    }
    ~CallHold() {
        if (_object != nullptr) _object->release();
    }
    CallHold(const CallHold&) = delete;
    CallHold& operator=(const CallHold&) = delete;

private:
    Ref* _object;
};

} // namespace tessera
