#pragma once
#include <string>
#include <sys/types.h>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSCArray.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

// The older array of retained objects, over a tsArray. Scripts reach it with indices of
// their own choosing, so operations taking an index refuse (with a log line) one that
// lies outside the array.
class __Array : public Ref, public Clonable {
public:
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    static __Array* createWithArray(__Array* other); // a clone of `other`
    static __Array* createWithCapacity(ssize_t capacity); // 0 means 7
    // One __String per element of the property-list array (containers become "");
    // an empty array when the file cannot be read.
    // Defined by the platform library, which reads the file.
    static __Array* createWithContentsOfFile(const std::string& filename);

    bool init();
    bool initWithObject(Ref* object);
    bool initWithCapacity(ssize_t capacity);
    bool initWithArray(__Array* other);

    ssize_t count() const { return _data->count; }
    ssize_t capacity() const { return _data->capacity; }
    ssize_t indexOfObject(Ref* object) const; // -1 when absent
    // Null when the index lies outside the array.
    Ref* objectAtIndex(ssize_t index) const;
    Ref* lastObject() const;   // null when empty
    Ref* randomObject() const; // null when empty
    bool containsObject(Ref* object) const;
    bool isEqualToArray(__Array* other) const;

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* other);
    void insertObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(__Array* other);
    void removeAllObjects();
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    // The flag is accepted for the script interface; the old object is always released.
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    // The underlying storage, for iterating without copies.
    tsArray* getData() const { return _data; }

    ~__Array() override;
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    __Array* clone() const override;

protected:
    __Array();

private:
    bool checkIndex(ssize_t index, const char* operation) const;

    tsArray* _data = nullptr;
};

} // namespace tessera
