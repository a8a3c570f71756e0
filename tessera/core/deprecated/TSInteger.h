/*
 * Wraps an int in a reference-counted object so that it can sit in the containers here, be cloned
 * along with them and be shown to an ObjectVisitor.
 */
#pragma once
#include <new>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

// A boxed signed 32-bit integer.
class __Integer : public Ref, public Clonable {
public:
    explicit __Integer(int value) : _value(value) {}
    static __Integer* create(int value)
    {
        __Integer* object = new (std::nothrow) __Integer(value);
        if (object != nullptr) {
            object->autorelease();
        }
        return object;
    }

    int getValue() const { return _value; }

    ~__Integer() override {}
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    // Goes through create, so the copy is autoreleased, and is null when allocation fails.
    __Integer* clone() const override { return create(_value); }

private:
    int _value;
};

} // namespace tessera
