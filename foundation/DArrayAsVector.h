// DArrayAsVector: the growable array behind the system's lists. Growth is
// to the larger of the wanted size and twice the old capacity; with the fill
// flag set, new slots (and cleared ones) get the fill value. Header-only
// template for copyable, default-constructible element types; one owner at a
// time. Growth that cannot allocate throws DOutOfMemory and keeps the old
// elements.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "foundation/DString.h"

template <typename T>
class DArrayAsVector {
  public:
    explicit DArrayAsVector(int32_t capacity = 0) { Grow(capacity); }
    DArrayAsVector(const DArrayAsVector& other) { Assign(other); }
    DArrayAsVector(DArrayAsVector&& other) noexcept
        : capacity_(other.capacity_),
          count_(other.count_),
          data_(other.data_),
          fillValue_(other.fillValue_),
          fill_(other.fill_) {
        other.capacity_ = 0;
        other.count_ = 0;
        other.data_ = nullptr;
    }
    DArrayAsVector& operator=(const DArrayAsVector& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    DArrayAsVector& operator=(DArrayAsVector&& other) noexcept {
        if (this != &other) {
            delete[] data_;
            capacity_ = other.capacity_;
            count_ = other.count_;
            data_ = other.data_;
            fillValue_ = other.fillValue_;
            fill_ = other.fill_;
            other.capacity_ = 0;
            other.count_ = 0;
            other.data_ = nullptr;
        }
        return *this;
    }
    ~DArrayAsVector() { delete[] data_; }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    // Unchecked access to a used slot (0 <= i < Count()).
    T& operator[](int32_t i) { return data_[i]; }
    const T& operator[](int32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    // From now on new slots, and slots given up by Clear, hold value.
    void SetFill(const T& value) {
        fillValue_ = value;
        fill_ = 1;
    }
    void ClearFill() { fill_ = 0; }

    // Nothing when n <= capacity; otherwise grows to max(n, 2 * capacity).
    void Grow(int32_t n) {
        if (n <= capacity_) return;
        int64_t target = std::max<int64_t>(n, 2 * static_cast<int64_t>(capacity_));
        if (target > INT32_MAX / static_cast<int64_t>(sizeof(T))) target = n;
        T* fresh = new (std::nothrow) T[static_cast<size_t>(target)];
        if (fresh == nullptr) throw DOutOfMemory();
        // Ranges rather than index loops: GCC 12 takes an index loop here for
        // a subscript below the array at -O3 (-Warray-bounds) that cannot occur.
        if (fill_) std::fill(fresh + count_, fresh + target, fillValue_);
        std::copy(data_, data_ + count_, fresh);
        delete[] data_;
        data_ = fresh;
        capacity_ = static_cast<int32_t>(target);
    }
    // The slot i, growing to i + 1 and raising the count to i + 1 when needed.
    T& Set(int32_t i) {
        if (i + 1 > capacity_) Grow(i + 1);
        if (i + 1 > count_) count_ = i + 1;
        return data_[i];
    }
    T& Add() { return Set(count_); }
    T& Add(const T& value) {
        T copy = value;  // value may live in this array
        return Set(count_) = copy;
    }
    // Count 0; with the fill flag set the used slots are overwritten with it.
    void Clear() {
        if (fill_) {
            for (int32_t i = 0; i < count_; ++i) data_[i] = fillValue_;
        }
        count_ = 0;
    }
    // Removes the element at i (0 <= i < Count()), moving later ones down.
    void RemoveAt(int32_t i) {
        if (i < 0 || i >= count_) return;
        for (int32_t k = i; k + 1 < count_; ++k) data_[k] = data_[k + 1];
        --count_;
        if (fill_) data_[count_] = fillValue_;
    }
    // Takes the other's fill settings, then copies its elements.
    void Assign(const DArrayAsVector& other) {
        if (this == &other) return;
        fillValue_ = other.fillValue_;
        fill_ = other.fill_;
        Clear();
        Grow(other.count_);
        for (int32_t i = 0; i < other.count_; ++i) data_[i] = other.data_[i];
        count_ = other.count_;
    }

  private:
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    T* data_ = nullptr;
    T fillValue_{};
    int32_t fill_ = 0;
};
