/*
 * Implements a dictionary of retained objects on a uthash table, with either text or integer keys.
 * The first accepted setObject fixes the key kind in _dictType, which the lookups, insertions and
 * cloning then consult. Each entry is a heap-allocated DictionaryElement that holds its own key
 * and one retain on its object. Both setObject overloads meet in storeObject, and all removals end
 * in removeElement, which gives that retain back.
 */
#include "tessera/core/deprecated/TSDictionary.h"

#include <cstring>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"

namespace tessera {

DictionaryElement::DictionaryElement(const std::string& key, Ref* object)
    : _strKey(key), _intKey(0), _object(object)
{
    memset(&hh, 0, sizeof(hh));
}

DictionaryElement::DictionaryElement(intptr_t key, Ref* object) : _intKey(key), _object(object)
{
    memset(&hh, 0, sizeof(hh));
}

__Dictionary::__Dictionary() {}

__Dictionary::~__Dictionary()
{
    removeAllObjects();
}

__Dictionary* __Dictionary::create()
{
    __Dictionary* dictionary = new (std::nothrow) __Dictionary();
    if (dictionary != nullptr) {
        dictionary->autorelease();
    }
    return dictionary;
}

// Adopts the key kind if none is set yet, then refuses the other kind. Removals do not reset the
// kind, so an emptied dictionary still accepts only the keys it began with.
bool __Dictionary::useKeyType(DictType type, const char* operation)
{
    if (_dictType == DictType::UNKNOWN) {
        _dictType = type;
    }
    if (_dictType != type) {
        log("__Dictionary::%s: %s key given to a dictionary of %s keys", operation,
            type == DictType::STRING_KEY ? "string" : "integer",
            _dictType == DictType::STRING_KEY ? "string" : "integer");
        return false;
    }
    return true;
}

DictionaryElement* __Dictionary::findElement(const std::string& key) const
{
    DictionaryElement* element = nullptr;
    // Asking with the wrong kind of key finds nothing and logs nothing. The test also keeps
    // integer bytes from being compared with text keys.
    if (_dictType == DictType::STRING_KEY && _elements != nullptr) {
        HASH_FIND(hh, _elements, key.c_str(), static_cast<unsigned>(key.size()), element);
    }
    return element;
}

DictionaryElement* __Dictionary::findElement(intptr_t key) const
{
    DictionaryElement* element = nullptr;
    if (_dictType == DictType::INT_KEY && _elements != nullptr) {
        HASH_FIND(hh, _elements, &key, static_cast<unsigned>(sizeof(key)), element);
    }
    return element;
}

void __Dictionary::addElement(DictionaryElement* element)
{
    if (_dictType == DictType::STRING_KEY) {
        // uthash keeps a pointer to the key rather than a copy. The key therefore lives inside the
        // element and must not change while the element is linked.
        HASH_ADD_KEYPTR(hh, _elements, element->_strKey.c_str(),
                        static_cast<unsigned>(element->_strKey.size()), element);
    } else {
        HASH_ADD_KEYPTR(hh, _elements, &element->_intKey,
                        static_cast<unsigned>(sizeof(element->_intKey)), element);
    }
}

void __Dictionary::removeElement(DictionaryElement* element)
{
    HASH_DEL(_elements, element);
    // The object pointer is saved before the element is freed, and the release comes last, when
    // the entry is already out of the table.
    Ref* object = element->_object;
    delete element;
    object->release();
}

template <typename K>
void __Dictionary::storeObject(Ref* object, const K& key, DictType type)
{
    // Tested before the key kind, so a refused null object does not fix the kind of a new
    // dictionary.
    if (object == nullptr) {
        log("__Dictionary::setObject: null object");
        return;
    }
    if (!useKeyType(type, "setObject")) {
        return;
    }
    DictionaryElement* element = findElement(key);
    Ref* old = nullptr;
    if (element != nullptr) {
        // Storing the same object again changes nothing, and the entry keeps its place in the
        // iteration order.
        if (element->_object == object) {
            return;
        }
        // Keep the old object alive until the new entry is in: it may own `object`.
        old = element->_object;
        old->retain();
        removeElement(element);
    }
    object->retain();
    // A replacement is a fresh element added at the end. Replacing the value of a in a, b makes
    // iteration run b, a.
    addElement(new DictionaryElement(key, object));
    TS_SAFE_RELEASE(old);
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    storeObject(object, key, DictType::STRING_KEY);
}

void __Dictionary::setObject(Ref* object, intptr_t key)
{
    storeObject(object, key, DictType::INT_KEY);
}

Ref* __Dictionary::objectForKey(const std::string& key) const
{
    DictionaryElement* element = findElement(key);
    return element != nullptr ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const
{
    DictionaryElement* element = findElement(key);
    return element != nullptr ? element->_object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    DictionaryElement* element = findElement(key);
    if (element != nullptr) {
        removeElement(element);
    }
}

void __Dictionary::removeObjectForKey(intptr_t key)
{
    DictionaryElement* element = findElement(key);
    if (element != nullptr) {
        removeElement(element);
    }
}

void __Dictionary::removeAllObjects()
{
    DictionaryElement* element = nullptr;
    DictionaryElement* next = nullptr;
    // HASH_ITER fetches the next element in advance, which is needed because the body frees the
    // current one.
    HASH_ITER(hh, _elements, element, next) {
        removeElement(element);
    }
}

unsigned int __Dictionary::count() const
{
    return HASH_COUNT(_elements);
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    // Follows the insertion order, so the copy iterates in the same order. Objects that are not
    // Clonable are skipped. The copy takes its key kind from its first setObject, so it stays
    // UNKNOWN if nothing is copied.
    for (DictionaryElement* element = _elements; element != nullptr;
         element = static_cast<DictionaryElement*>(element->hh.next)) {
        Clonable* clonable = dynamic_cast<Clonable*>(element->_object);
        if (clonable == nullptr) {
            continue;
        }
        Ref* object = dynamic_cast<Ref*>(clonable->clone());
        if (object == nullptr) {
            continue;
        }
        if (_dictType == DictType::STRING_KEY) {
            copy->setObject(object, element->_strKey);
        } else {
            copy->setObject(object, element->_intKey);
        }
    }
    return copy;
}

} // namespace tessera
