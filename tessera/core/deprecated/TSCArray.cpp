/*
 * Implements two growable pointer arrays on the C allocator: tsArray, which retains its objects,
 * and tsCArray, which stores raw values without counting references. Additions to a tsArray first
 * reserve room through tsArrayEnsureExtraCapacity, then retain and store. Removals update the
 * count and slots before releasing, because a release can run a destructor that reaches the same
 * array. Searches compare addresses and find the first occurrence, and the removals by object
 * build on them.
 */
#include "tessera/core/deprecated/TSCArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSPlatformMacros.h"

namespace tessera {

namespace {

const ssize_t kDefaultCapacity = 7;
// A capacity is a hint: past this many slots the array grows as objects come rather than
// taking them all up front (2^31 slots would be 16 GB).
const ssize_t kMostReserved = 1 << 16;

ssize_t initialCapacity(ssize_t capacity)
{
    // Zero and negative requests become 7, and large ones are cut: a request for 100000 reserves
    // 65536 slots.
    return capacity <= 0 ? kDefaultCapacity : std::min(capacity, kMostReserved);
}

// Growing and shrinking a tsArray both pass through here. The block may move, so a pointer into
// arr taken earlier must not be used afterwards.
void reallocStorage(tsArray* array, ssize_t capacity)
{
    array->capacity = capacity;
    array->arr = static_cast<Ref**>(realloc(array->arr, sizeof(Ref*) * static_cast<size_t>(capacity)));
}

// Takes the entry out of the array before releasing it, so a destructor that looks at
// (or changes) the array finds it consistent.
Ref* takeObjectAtIndex(tsArray* array, ssize_t index)
{
    Ref* object = array->arr[index];
    --array->count;
    // The count is already reduced, so this is the number of entries behind the gap. Removing
    // index 1 of 5 leaves a count of 4 and moves 3 entries down.
    ssize_t remaining = array->count - index;
    if (remaining > 0) {
        memmove(&array->arr[index], &array->arr[index + 1], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
    return object;
}

} // namespace

tsArray* tsArrayNew(ssize_t capacity)
{
    capacity = initialCapacity(capacity);
    tsArray* array = static_cast<tsArray*>(malloc(sizeof(tsArray)));
    array->count = 0;
    array->capacity = capacity;
    array->arr = static_cast<Ref**>(calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    return array;
}

void tsArrayFree(tsArray*& array)
{
    if (array == nullptr) {
        return;
    }
    // The objects must be released while the storage still exists, since their pointers are read
    // from arr.
    tsArrayRemoveAllObjects(array);
    free(array->arr);
    free(array);
    array = nullptr;
}

void tsArrayDoubleCapacity(tsArray* array)
{
    reallocStorage(array, array->capacity * 2);
}

void tsArrayEnsureExtraCapacity(tsArray* array, ssize_t extra)
{
    ssize_t needed = array->count + extra;
    if (array->capacity >= needed) {
        return;
    }
    // Starts from at least 1, because doubling 0 would never reach the needed size. With capacity
    // 7 and 16 entries needed, it goes through 14 to 28.
    ssize_t capacity = array->capacity > 0 ? array->capacity : 1;
    while (capacity < needed) {
        capacity *= 2;
    }
    reallocStorage(array, capacity);
}

void tsArrayShrink(tsArray* array)
{
    // Cuts the capacity to the count but keeps at least one slot, so realloc is never asked for 0
    // bytes here. A count of 3 in 14 slots shrinks to 3, and an empty array shrinks to 1. An array
    // already at that minimum is skipped.
    if (array->count < array->capacity && !(array->capacity == 1 && array->count == 0)) {
        reallocStorage(array, array->count > 0 ? array->count : 1);
    }
}

ssize_t tsArrayGetIndexOfObject(tsArray* array, Ref* object)
{
    for (ssize_t i = 0; i < array->count; ++i) {
        if (array->arr[i] == object) {
            return i;
        }
    }
    return -1;
}

bool tsArrayContainsObject(tsArray* array, Ref* object)
{
    return tsArrayGetIndexOfObject(array, object) != -1;
}

// The plain appends are meant for callers that reserved room; they still grow rather
// than write past the storage when a caller did not.
void tsArrayAppendObject(tsArray* array, Ref* object)
{
    TSASSERT(object != nullptr, "tsArrayAppendObject: null object");
    tsArrayEnsureExtraCapacity(array, 1);
    object->retain();
    array->arr[array->count++] = object;
}

void tsArrayAppendObjectWithResize(tsArray* array, Ref* object)
{
    tsArrayEnsureExtraCapacity(array, 1);
    tsArrayAppendObject(array, object);
}

void tsArrayAppendArray(tsArray* array, tsArray* other)
{
    // Fixed bounds, so appending an array to itself copies its entries once.
    ssize_t added = other->count;
    // Reserves all the room at once, so the single appends below need no further growth. When both
    // arguments are the same array, other->arr already refers to the new block by the time it is
    // read.
    tsArrayEnsureExtraCapacity(array, added);
    for (ssize_t i = 0; i < added; ++i) {
        tsArrayAppendObject(array, other->arr[i]);
    }
}

void tsArrayAppendArrayWithResize(tsArray* array, tsArray* other)
{
    tsArrayEnsureExtraCapacity(array, other->count);
    tsArrayAppendArray(array, other);
}

void tsArrayInsertObjectAtIndex(tsArray* array, Ref* object, ssize_t index)
{
    TSASSERT(index >= 0 && index <= array->count, "tsArrayInsertObjectAtIndex: index out of range");
    TSASSERT(object != nullptr, "tsArrayInsertObjectAtIndex: null object");
    tsArrayEnsureExtraCapacity(array, 1);
    // Entries from index onward shift up by one. At index == count nothing moves and the insert
    // acts as an append.
    ssize_t moved = array->count - index;
    if (moved > 0) {
        memmove(&array->arr[index + 1], &array->arr[index], sizeof(Ref*) * static_cast<size_t>(moved));
    }
    object->retain();
    array->arr[index] = object;
    ++array->count;
}

void tsArraySwapObjectsAtIndexes(tsArray* array, ssize_t index1, ssize_t index2)
{
    TSASSERT(index1 >= 0 && index1 < array->count, "tsArraySwapObjectsAtIndexes: index1 out of range");
    TSASSERT(index2 >= 0 && index2 < array->count, "tsArraySwapObjectsAtIndexes: index2 out of range");
    Ref* object = array->arr[index1];
    array->arr[index1] = array->arr[index2];
    array->arr[index2] = object;
}

void tsArrayRemoveAllObjects(tsArray* array)
{
    while (array->count > 0) {
        // The count drops before the release, and the loop reads it afresh each time, so a
        // destructor that changes the array does not leave this loop with a stale count.
        Ref* object = array->arr[--array->count];
        TS_SAFE_RELEASE(object);
    }
}

void tsArrayRemoveObjectAtIndex(tsArray* array, ssize_t index, bool releaseObject)
{
    TSASSERT(index >= 0 && index < array->count, "tsArrayRemoveObjectAtIndex: index out of range");
    Ref* object = takeObjectAtIndex(array, index);
    if (releaseObject) {
        TS_SAFE_RELEASE(object);
    }
}

void tsArrayFastRemoveObjectAtIndex(tsArray* array, ssize_t index)
{
    TSASSERT(index >= 0 && index < array->count, "tsArrayFastRemoveObjectAtIndex: index out of range");
    Ref* object = array->arr[index];
    // Takes constant time but does not keep the order: removing index 1 from [A, B, C, D] gives
    // [A, D, C]. If the entry is the last one, it is copied onto itself and the reduced count
    // drops it.
    ssize_t last = --array->count;
    array->arr[index] = array->arr[last];
    TS_SAFE_RELEASE(object);
}

void tsArrayFastRemoveObject(tsArray* array, Ref* object)
{
    ssize_t index = tsArrayGetIndexOfObject(array, object);
    if (index != -1) {
        tsArrayFastRemoveObjectAtIndex(array, index);
    }
}

void tsArrayRemoveObject(tsArray* array, Ref* object, bool releaseObject)
{
    ssize_t index = tsArrayGetIndexOfObject(array, object);
    if (index != -1) {
        tsArrayRemoveObjectAtIndex(array, index, releaseObject);
    }
}

void tsArrayRemoveArray(tsArray* array, tsArray* other)
{
    if (array == other) {
        // Removing each entry's first occurrence from itself removes them all.
        tsArrayRemoveAllObjects(array);
        return;
    }
    // Each entry of other removes at most one match. Taking [A] from [A, B, A] leaves [B, A], and
    // other must list A twice to remove both.
    for (ssize_t i = 0; i < other->count; ++i) {
        tsArrayRemoveObject(array, other->arr[i], true);
    }
}

tsCArray* tsCArrayNew(ssize_t capacity)
{
    capacity = initialCapacity(capacity);
    tsCArray* array = static_cast<tsCArray*>(malloc(sizeof(tsCArray)));
    array->count = 0;
    array->capacity = capacity;
    array->arr = static_cast<void**>(malloc(sizeof(void*) * static_cast<size_t>(capacity)));
    return array;
}

// Only the array's own memory is freed. The stored values are left alone, so whatever they point
// to remains the caller's concern.
void tsCArrayFree(tsCArray* array)
{
    if (array == nullptr) {
        return;
    }
    array->count = 0;
    free(array->arr);
    free(array);
}

void tsCArrayInsertValueAtIndex(tsCArray* array, void* value, ssize_t index)
{
    TSASSERT(index >= 0 && index <= array->count, "tsCArrayInsertValueAtIndex: index out of range");
    // Grows one insert before the storage is full. With capacity 7, the insert that would make the
    // count 7 raises the capacity to 14.
    if (array->count + 1 >= array->capacity) {
        array->capacity = (array->count + 1) * 2;
        array->arr = static_cast<void**>(
            realloc(array->arr, sizeof(void*) * static_cast<size_t>(array->capacity)));
    }
    ssize_t moved = array->count - index;
    if (moved > 0) {
        memmove(&array->arr[index + 1], &array->arr[index], sizeof(void*) * static_cast<size_t>(moved));
    }
    array->arr[index] = value;
    ++array->count;
}

void tsCArrayRemoveValueAtIndex(tsCArray* array, ssize_t index)
{
    TSASSERT(index >= 0 && index < array->count, "tsCArrayRemoveValueAtIndex: index out of range");
    // Reducing the count first makes the subtraction below give the number of entries after the
    // removed one. The value itself is not freed.
    --array->count;
    ssize_t moved = array->count - index;
    if (moved > 0) {
        memmove(&array->arr[index], &array->arr[index + 1], sizeof(void*) * static_cast<size_t>(moved));
    }
}

} // namespace tessera
