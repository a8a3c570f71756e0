#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSRef.h"

namespace tessera {

// An ordered list of engine objects that holds one reference to each entry: adding
// retains, removing releases, copying retains every element of the copy.
// Main thread only, like the objects it holds.
template <class T>
class Vector {
    static_assert(std::is_pointer<T>::value, "Vector holds pointers");
    static_assert(std::is_convertible<T, const Ref*>::value, "Vector holds Ref objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        for (T object : list) {
            pushBack(object);
        }
    }
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            // Retain the new elements before releasing the old: they may overlap.
            std::vector<T> copy(other._data);
            for (T object : copy) {
                object->retain();
            }
            std::swap(_data, copy);
            for (T object : copy) {
                object->release();
            }
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            std::vector<T> old(std::move(_data));
            _data = std::move(other._data);
            other._data.clear();
            for (T object : old) {
                object->release();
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
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    void reserve(ssize_t n)
    {
        if (n > 0) {
            _data.reserve(static_cast<size_t>(n));
        }
    }

    // -1 when the object is not held.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return getIndex(object) >= 0; }

    T at(ssize_t index) const
    {
        TSASSERT(index >= 0 && index < size(), "Vector::at: index out of range");
        return _data[static_cast<size_t>(index)];
    }
    // Null when empty.
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    void pushBack(T object)
    {
        TSASSERT(object != nullptr, "Vector::pushBack: null object");
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        // Copy first: `other` may be this very vector.
        std::vector<T> added(other._data);
        for (T object : added) {
            _data.push_back(object);
            object->retain();
        }
    }

    // Inserts before `index` (0..size()).
    void insert(ssize_t index, T object)
    {
        TSASSERT(index >= 0 && index <= size(), "Vector::insert: index out of range");
        TSASSERT(object != nullptr, "Vector::insert: null object");
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        if (_data.empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Removes the first occurrence of `object`, or every occurrence when `removeAll`.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            auto it = std::remove(_data.begin(), _data.end(), object);
            ssize_t removed = _data.end() - it;
            _data.erase(it, _data.end());
            for (ssize_t i = 0; i < removed; ++i) {
                object->release();
            }
            return;
        }
        auto it = std::find(_data.begin(), _data.end(), object);
        if (it != _data.end()) {
            _data.erase(it);
            object->release();
        }
    }

    // Each erase releases the entry after it has left the list, so a destructor that
    // looks at this vector sees it consistent.
    iterator erase(ssize_t index)
    {
        TSASSERT(index >= 0 && index < size(), "Vector::erase: index out of range");
        return erase(_data.begin() + index);
    }
    iterator erase(iterator position)
    {
        T object = *position;
        ssize_t offset = position - _data.begin();
        _data.erase(position);
        object->release();
        return _data.begin() + offset;
    }
    iterator erase(iterator first, iterator last)
    {
        std::vector<T> removed(first, last);
        ssize_t offset = first - _data.begin();
        _data.erase(first, last);
        for (T object : removed) {
            object->release();
        }
        return _data.begin() + offset;
    }

    // Puts `object` in place of the entry at `index`, releasing the old one.
    void replace(ssize_t index, T object)
    {
        TSASSERT(index >= 0 && index < size(), "Vector::replace: index out of range");
        TSASSERT(object != nullptr, "Vector::replace: null object");
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }

    void swap(ssize_t index1, ssize_t index2)
    {
        std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Releases every element, from the last to the first; capacity is kept.
    void clear()
    {
        std::vector<T> old;
        old.swap(_data);
        for (auto it = old.rbegin(); it != old.rend(); ++it) {
            (*it)->release();
        }
        old.clear();
        if (_data.empty()) {
            _data.swap(old); // keep the capacity unless a destructor refilled us
        }
    }

private:
    void retainAll()
    {
        for (T object : _data) {
            object->retain();
        }
    }

    std::vector<T> _data;
};

} // namespace tessera
