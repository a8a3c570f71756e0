#pragma once
#include <utility>

#include "tessera/core/TSRef.h"

namespace tessera {

// One reference on an object for as long as the hold lives: kept across a call into a script
// or a listener, which may let go of everything else that keeps the object. An object already
// being deleted (count 0, a destructor's own calls) is not held.
template <class T = Ref>
class RefHold {
public:
    RefHold() = default;
    explicit RefHold(T* object) : _object(object != nullptr && object->getReferenceCount() > 0 ? object : nullptr) {
        if (_object != nullptr) _object->retain();
    }
    RefHold(const RefHold& other) : RefHold(other._object) {}
    RefHold(RefHold&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    RefHold& operator=(RefHold other) noexcept {
        std::swap(_object, other._object);
        return *this;
    }
    ~RefHold() {
        if (_object != nullptr) _object->release();
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }

private:
    T* _object = nullptr;
};

} // namespace tessera
