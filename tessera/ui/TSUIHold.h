#pragma once
// Keeps an object alive for a scope: a script handler called inside it may take the object
// out of its tree and let its last owner go while the caller still runs on it.

#include "tessera/core/TSRef.h"

namespace tessera {
namespace ui {

class RefHold {
public:
    // An object already being destroyed (no reference left) is not held: a hold would free
    // it a second time.
    explicit RefHold(Ref* ref) : _ref(ref != nullptr && ref->getReferenceCount() > 0 ? ref : nullptr) {
        if (_ref != nullptr) _ref->retain();
    }
    ~RefHold() {
        if (_ref != nullptr) _ref->release();
    }
    RefHold(const RefHold&) = delete;
    RefHold& operator=(const RefHold&) = delete;

private:
    Ref* _ref;
};

} // namespace ui
} // namespace tessera
