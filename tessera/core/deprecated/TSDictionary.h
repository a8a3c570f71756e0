#pragma once
#include <cstdint>
#include <string>
#include <uthash.h>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

class __Dictionary;

// One entry of a __Dictionary: its key (text or integer, after the dictionary's key
// type) and the object it retains.
class DictionaryElement {
public:
    const char* getStrKey() const { return _strKey.c_str(); }
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

private:
    friend class __Dictionary;
    DictionaryElement(const std::string& key, Ref* object);
    DictionaryElement(intptr_t key, Ref* object);

    // The whole key text, so that keys of any length are found again.
    std::string _strKey;
    intptr_t _intKey;
    Ref* _object;

public:
    UT_hash_handle hh;
};

// The older dictionary of retained objects, keyed either by text or by integer (fixed
// by the first setObject). Iteration follows insertion order.
class __Dictionary : public Ref, public Clonable {
public:
    enum class DictType { UNKNOWN = 0, STRING_KEY = 1, INT_KEY = 2 };

    static __Dictionary* create();

    // Stores `object` under `key`, retaining it and releasing what was there before.
    // A key of the other kind than the dictionary already uses is refused.
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    Ref* objectForKey(const std::string& key) const; // null when absent
    Ref* objectForKey(intptr_t key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeAllObjects();

    unsigned int count() const;
    DictType getType() const { return _dictType; }

    ~__Dictionary() override;
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    __Dictionary* clone() const override;

protected:
    __Dictionary();

private:
    bool useKeyType(DictType type, const char* operation);
    template <typename K>
    void storeObject(Ref* object, const K& key, DictType type);
    DictionaryElement* findElement(const std::string& key) const;
    DictionaryElement* findElement(intptr_t key) const;
    void addElement(DictionaryElement* element);
    // Unlinks the element, then releases its object and frees it.
    void removeElement(DictionaryElement* element);

    DictionaryElement* _elements = nullptr; // uthash table head, null when empty
    DictType _dictType = DictType::UNKNOWN;
};

} // namespace tessera
