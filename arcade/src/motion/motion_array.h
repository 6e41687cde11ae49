// The growable arrays of the skeleton and the motion player. Their storage comes from the
// module heap under the memory category "ALLOCsys"; elements are plain records, copied as
// bytes when the array grows or shrinks. A failed allocation leaves the array as it was and
// answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The module heap under one memory category name.
struct AllocatorOnMemCategory {
    const char* category;
    void* allocate(size_t bytes) const;
    void deallocate(void* block) const;
};

inline constexpr AllocatorOnMemCategory kMotionAllocator{"ALLOCsys"};

template <class T>
class MotionArray {
    static_assert(std::is_trivially_copyable_v<T>, "motion arrays hold plain records");

public:
    MotionArray() = default;
    ~MotionArray() { release(); }
    MotionArray(const MotionArray&) = delete;
    MotionArray& operator=(const MotionArray&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

    // Exactly n elements: existing ones are kept (up to n), new ones are `fill`.
    bool resize(size_t n, const T& fill = T{})
    {
        if (n > capacity_) {
            void* block = n > SIZE_MAX / sizeof(T) ? nullptr : kMotionAllocator.allocate(n * sizeof(T));
            if (!block) return false;
            if (size_ > 0) std::memcpy(block, static_cast<const void*>(data_), size_ * sizeof(T));
            kMotionAllocator.deallocate(data_);
            data_ = static_cast<T*>(block);
            capacity_ = n;
        }
        for (size_t i = size_; i < n; ++i) std::memcpy(static_cast<void*>(data_ + i), &fill, sizeof(T));
        size_ = n;
        return true;
    }
    bool push_back(const T& value)
    {
        if (size_ == capacity_) {
            const size_t keep = size_;
            if (!resize(capacity_ < 8 ? 8 : capacity_ * 2)) return false;
            size_ = keep;
        }
        std::memcpy(static_cast<void*>(data_ + size_), &value, sizeof(T));
        ++size_;
        return true;
    }
    void clear() { size_ = 0; }
    // Empties the array and returns its storage.
    void release()
    {
        kMotionAllocator.deallocate(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
