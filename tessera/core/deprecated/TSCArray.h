#pragma once
#include <cstdint>
#include <sys/types.h>

#include "tessera/core/TSRef.h"

namespace tessera {

// A plain growable array of retained object pointers: the storage under __Array and
// the scheduler's timer lists. It retains what it stores; removal optionally releases.
// Indices must lie within the array; the routines check them only with assertions.
struct tsArray {
    ssize_t count;
    ssize_t capacity;
    Ref** arr; // from the C allocator
};

tsArray* tsArrayNew(ssize_t capacity);              // 0 means 7
void tsArrayFree(tsArray*& array);                  // null-safe; nulls the caller's pointer
void tsArrayDoubleCapacity(tsArray* array);
void tsArrayEnsureExtraCapacity(tsArray* array, ssize_t extra);
void tsArrayShrink(tsArray* array);

ssize_t tsArrayGetIndexOfObject(tsArray* array, Ref* object); // -1 when absent
bool tsArrayContainsObject(tsArray* array, Ref* object);

void tsArrayAppendObject(tsArray* array, Ref* object);
void tsArrayAppendObjectWithResize(tsArray* array, Ref* object);
void tsArrayAppendArray(tsArray* array, tsArray* other);
void tsArrayAppendArrayWithResize(tsArray* array, tsArray* other);
void tsArrayInsertObjectAtIndex(tsArray* array, Ref* object, ssize_t index);
void tsArraySwapObjectsAtIndexes(tsArray* array, ssize_t index1, ssize_t index2);

void tsArrayRemoveAllObjects(tsArray* array); // releases from the last to the first
void tsArrayRemoveObjectAtIndex(tsArray* array, ssize_t index, bool releaseObject = true);
void tsArrayFastRemoveObjectAtIndex(tsArray* array, ssize_t index); // last entry fills the gap
void tsArrayFastRemoveObject(tsArray* array, Ref* object);
void tsArrayRemoveObject(tsArray* array, Ref* object, bool releaseObject = true);
void tsArrayRemoveArray(tsArray* array, tsArray* other);

// The same layout over raw pointer-sized values; no reference counting. An insert keeps
// one slot free, growing to twice the new count when it would fill the last one.
struct tsCArray {
    ssize_t count;
    ssize_t capacity;
    void** arr; // from the C allocator
};

tsCArray* tsCArrayNew(ssize_t capacity); // 0 means 7
void tsCArrayFree(tsCArray* array);      // null-safe
void tsCArrayInsertValueAtIndex(tsCArray* array, void* value, ssize_t index);
void tsCArrayRemoveValueAtIndex(tsCArray* array, ssize_t index);

} // namespace tessera
