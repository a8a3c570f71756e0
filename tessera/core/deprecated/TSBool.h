/*
 * Wraps a bool in a reference-counted object so that it can be stored in the containers here,
 * cloned by them and passed to an ObjectVisitor.
 */
#pragma once
#include <new>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

// A boxed boolean.
class __Bool : public Ref, public Clonable {
public:
    explicit __Bool(bool value) : _value(value) {}
    static __Bool* create(bool value)
    {
        __Bool* object = new (std::nothrow) __Bool(value);
        if (object != nullptr) {
            object->autorelease();
        }
        return object;
    }

    bool getValue() const { return _value; }

    ~__Bool() override {}
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    // The value has no setter, so a clone is simply a new autoreleased box.
    __Bool* clone() const override { return create(_value); }

private:
    bool _value;
};

} // namespace tessera
