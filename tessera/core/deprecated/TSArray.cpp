/*
 * Implements a retained-object array as a thin layer over tsArray, adding null checks, index
 * checks with logging, and autoreleased creation. The create functions allocate an object, run one
 * of the init methods and autorelease the result. An init method must succeed before any other
 * operation, since those read _data without a null test. Every change to the contents goes through
 * the tsArray routines, which do the retaining and releasing, while lookups compare object
 * addresses.
 */
#include "tessera/core/deprecated/TSArray.h"

#include <cstdlib>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/deprecated/TSString.h"

namespace tessera {

__Array::__Array() {}

__Array::~__Array()
{
    tsArrayFree(_data);
}

__Array* __Array::create()
{
    return createWithCapacity(7);
}

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = new (std::nothrow) __Array();
    if (array != nullptr && array->initWithObject(object)) {
        array->autorelease();
        return array;
    }
    // Deleting null does nothing, so this one exit serves both a failed allocation and a failed
    // init.
    delete array;
    return nullptr;
}

// The result holds clones of the elements and is null for a null source. By contrast,
// initWithArray shares the same objects and treats a null source as empty.
__Array* __Array::createWithArray(__Array* other)
{
    return other != nullptr ? other->clone() : nullptr;
}

__Array* __Array::createWithCapacity(ssize_t capacity)
{
    __Array* array = new (std::nothrow) __Array();
    if (array != nullptr && array->initWithCapacity(capacity)) {
        array->autorelease();
        return array;
    }
    delete array;
    return nullptr;
}

bool __Array::init()
{
    return initWithCapacity(7);
}

bool __Array::initWithObject(Ref* object)
{
    if (!initWithCapacity(7)) {
        return false;
    }
    // A null object is logged and skipped by addObject, so init still succeeds and leaves an empty
    // array.
    addObject(object);
    return true;
}

bool __Array::initWithCapacity(ssize_t capacity)
{
    // Lets init run again on an array in use: the old storage goes and its objects are released.
    // On the first init _data is null and the call does nothing.
    tsArrayFree(_data);
    _data = tsArrayNew(capacity);
    return _data != nullptr;
}

bool __Array::initWithArray(__Array* other)
{
    if (!initWithCapacity(other != nullptr ? other->count() : 0)) {
        return false;
    }
    addObjectsFromArray(other);
    return true;
}

// Gate for the methods that need an existing element. The tsArray routines only assert their
// ranges, so the refusal and its log line have to happen here.
bool __Array::checkIndex(ssize_t index, const char* operation) const
{
    if (index >= 0 && index < _data->count) {
        return true;
    }
    log("__Array::%s: index %zd outside an array of %zd", operation, index, _data->count);
    return false;
}

ssize_t __Array::indexOfObject(Ref* object) const
{
    return tsArrayGetIndexOfObject(_data, object);
}

Ref* __Array::objectAtIndex(ssize_t index) const
{
    return checkIndex(index, "objectAtIndex") ? _data->arr[index] : nullptr;
}

Ref* __Array::lastObject() const
{
    return _data->count > 0 ? _data->arr[_data->count - 1] : nullptr;
}

Ref* __Array::randomObject() const
{
    if (_data->count == 0) {
        return nullptr;
    }
    // Scales rand() by 1/2^31 to a fraction, then by the count to an index. With 4 elements, a
    // fraction of 0.6 gives 2.4, which truncates to index 2.
    float r = static_cast<float>(rand()) * (1.0f / 2147483648.0f);
    if (r == 1.0f) {
        r = 0.0f; // rand() near its maximum rounds up in single precision
    }
    ssize_t index = static_cast<ssize_t>(static_cast<float>(_data->count) * r);
    if (index >= _data->count) {
        index = _data->count - 1; // rounding on very large arrays
    }
    return _data->arr[index];
}

bool __Array::containsObject(Ref* object) const
{
    return tsArrayContainsObject(_data, object);
}

bool __Array::isEqualToArray(__Array* other) const
{
    ssize_t otherCount = other != nullptr ? other->count() : 0;
    for (ssize_t i = 0; i < _data->count; ++i) {
        if (i >= otherCount || _data->arr[i] != other->_data->arr[i]) {
            return false;
        }
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    if (object == nullptr) {
        log("__Array::addObject: null object");
        return;
    }
    tsArrayAppendObjectWithResize(_data, object);
}

void __Array::addObjectsFromArray(__Array* other)
{
    if (other != nullptr) {
        tsArrayAppendArrayWithResize(_data, other->_data);
    }
}

void __Array::insertObject(Ref* object, ssize_t index)
{
    if (object == nullptr) {
        log("__Array::insertObject: null object");
        return;
    }
    // An index equal to the count is accepted and appends, which is why checkIndex, which refuses
    // it, is not used here.
    if (index < 0 || index > _data->count) {
        log("__Array::insertObject: index %zd outside an array of %zd", index, _data->count);
        return;
    }
    tsArrayInsertObjectAtIndex(_data, object, index);
}

void __Array::removeLastObject(bool releaseObject)
{
    if (_data->count > 0) {
        // With releaseObject false the entry leaves the array but the array's retain stays
        // outstanding, so someone else must balance it.
        tsArrayRemoveObjectAtIndex(_data, _data->count - 1, releaseObject);
    }
}

void __Array::removeObject(Ref* object, bool releaseObject)
{
    tsArrayRemoveObject(_data, object, releaseObject);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject)
{
    if (checkIndex(index, "removeObjectAtIndex")) {
        tsArrayRemoveObjectAtIndex(_data, index, releaseObject);
    }
}

void __Array::removeObjectsInArray(__Array* other)
{
    if (other != nullptr) {
        tsArrayRemoveArray(_data, other->_data);
    }
}

void __Array::removeAllObjects()
{
    tsArrayRemoveAllObjects(_data);
}

void __Array::fastRemoveObject(Ref* object)
{
    tsArrayFastRemoveObject(_data, object);
}

void __Array::fastRemoveObjectAtIndex(ssize_t index)
{
    if (checkIndex(index, "fastRemoveObjectAtIndex")) {
        tsArrayFastRemoveObjectAtIndex(_data, index);
    }
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    // Finds the first occurrence of each object. Both searches finish before the swap, so if
    // either object is absent the order stays untouched.
    ssize_t index1 = tsArrayGetIndexOfObject(_data, object1);
    if (index1 == -1) {
        return;
    }
    ssize_t index2 = tsArrayGetIndexOfObject(_data, object2);
    if (index2 == -1) {
        return;
    }
    tsArraySwapObjectsAtIndexes(_data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    if (checkIndex(index1, "exchangeObjectAtIndex") && checkIndex(index2, "exchangeObjectAtIndex")) {
        tsArraySwapObjectsAtIndexes(_data, index1, index2);
    }
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool /*releaseObject*/)
{
    if (object == nullptr) {
        log("__Array::replaceObjectAtIndex: null object");
        return;
    }
    if (!checkIndex(index, "replaceObjectAtIndex")) {
        return;
    }
    // Inserting first retains the new object before the old one is released, which matters when
    // both are the same object. Replacing index 1 of [A, B, C] with X gives [A, X, B, C], then
    // index 2 is removed, leaving [A, X, C].
    tsArrayInsertObjectAtIndex(_data, object, index);
    tsArrayRemoveObjectAtIndex(_data, index + 1, true);
}

void __Array::reverseObjects()
{
    if (_data->count > 1) {
        ssize_t count = _data->count;
        // Swaps pairs from both ends inward. With 5 elements it swaps 0 with 4 and 1 with 3, and
        // the middle one stays.
        for (ssize_t i = 0; i < count / 2; ++i) {
            tsArraySwapObjectsAtIndexes(_data, i, count - 1 - i);
        }
    }
}

void __Array::reduceMemoryFootprint()
{
    tsArrayShrink(_data);
}

__Array* __Array::clone() const
{
    // An empty source asks for 1 slot because a capacity of 0 would select the default of 7.
    __Array* array = createWithCapacity(_data->count > 0 ? _data->count : 1);
    if (array == nullptr) {
        return nullptr;
    }
    for (ssize_t i = 0; i < _data->count; ++i) {
        Clonable* clonable = dynamic_cast<Clonable*>(_data->arr[i]);
        // Elements that are not Clonable are left out, so the clone can be shorter than the source
        // and later elements move to lower indices.
        if (clonable == nullptr) {
            continue;
        }
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (copy != nullptr) {
            array->addObject(copy);
        }
    }
    return array;
}

} // namespace tessera
