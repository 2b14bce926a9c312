#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

// A pointer whose value counts its own holders: one word in every record
// that holds one, where a shared pointer's two cost it a word more. `T` has
// an atomic `holders` (1 when made) and a static `release(T *)` that the last
// holder calls.
template<class T> class CountedPointer
{
public:
    CountedPointer() = default;
    // Takes the value's first holder.
    explicit CountedPointer(T *value)
        : m_value(value)
    { }
    CountedPointer(const CountedPointer &other)
        : m_value(other.m_value)
    {
        if (m_value)
            m_value->holders.fetch_add(1, std::memory_order_relaxed);
    }
    CountedPointer(CountedPointer &&other) noexcept
        : m_value(std::exchange(other.m_value, nullptr))
    { }
    CountedPointer &operator=(CountedPointer other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~CountedPointer() { reset(); }

    void reset()
    {
        T *value = std::exchange(m_value, nullptr);
        if (value && value->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            std::remove_const_t<T>::release(value);
    }
    explicit operator bool() const { return m_value != nullptr; }
    T *operator->() const { return m_value; }
    T &operator*() const { return *m_value; }

private:
    T *m_value = nullptr;
};
