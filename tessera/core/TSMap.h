#pragma once
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSRef.h"

namespace tessera {

// A hash map from a key (text or integer) to engine objects, holding one reference to
// each stored object: inserting retains, erasing and clearing release, copying retains.
// Iteration follows the underlying hash map. Main thread only.
template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value, "Map holds pointers");
    static_assert(std::is_convertible<V, const Ref*>::value, "Map holds Ref objects");

    using Storage = std::unordered_map<K, V>;

public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { reserve(capacity); }
    Map(const Map& other) : _data(other._data) { retainAll(); }
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other) {
            Storage copy(other._data);
            for (auto& entry : copy) {
                entry.second->retain();
            }
            std::swap(_data, copy);
            for (auto& entry : copy) {
                entry.second->release();
            }
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            Storage old(std::move(_data));
            _data = std::move(other._data);
            other._data.clear();
            for (auto& entry : old) {
                entry.second->release();
            }
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void reserve(ssize_t capacity)
    {
        if (capacity > 0) {
            _data.reserve(static_cast<size_t>(capacity));
        }
    }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }
    // The keys under which `object` is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }

    // Null when the key is missing.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Stores `object` under `key`. The new object is retained before the old one is
    // released, so storing the object already there keeps it alive.
    void insert(const K& key, V object)
    {
        TSASSERT(object != nullptr, "Map::insert: null object");
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }

    // Returns the number of entries removed (0 or 1).
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        erase(it);
        return 1;
    }
    iterator erase(const_iterator position)
    {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys) {
            erase(key);
        }
    }

    // Releases every object; the entries leave the map before any release runs.
    void clear()
    {
        Storage old;
        old.swap(_data);
        for (auto& entry : old) {
            entry.second->release();
        }
    }

private:
    void retainAll()
    {
        for (auto& entry : _data) {
            entry.second->retain();
        }
    }

    Storage _data;
};

} // namespace tessera
