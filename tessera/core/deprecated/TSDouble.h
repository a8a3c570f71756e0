/*
 * Wraps a double in a reference-counted object so that it can be held by the containers here,
 * cloned with them and handed to an ObjectVisitor.
 */
#pragma once
#include <new>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

// A boxed double.
class __Double : public Ref, public Clonable {
public:
    explicit __Double(double value) : _value(value) {}
    static __Double* create(double value)
    {
        __Double* object = new (std::nothrow) __Double(value);
        if (object != nullptr) {
            object->autorelease();
        }
        return object;
    }

    double getValue() const { return _value; }

    ~__Double() override {}
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    // Copies the number unchanged into a new autoreleased box, or returns null if allocation
    // fails.
    __Double* clone() const override { return create(_value); }

private:
    double _value;
};

} // namespace tessera
