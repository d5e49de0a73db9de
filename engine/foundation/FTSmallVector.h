#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

// A vector that keeps up to N elements inside itself and goes to the heap only beyond that. Most
// paragraphs hold one item, one line and one slice: with std::vector each of those lists is a heap
// block of its own, made at load and freed at close.
//
// The interface is std::vector's, as far as the engine uses it, with the same iterator and reference
// invalidation rules plus one more: moving or swapping a vector whose elements are held inside moves
// the elements, so iterators and references into it do not follow it. Exception safety is
// std::vector's: every operation leaves a valid vector when an element's constructor throws, and
// growing keeps the old elements when the move would throw and a copy is possible.
//
// The elements' count and room are 32-bit and the inline room shares its bytes with the heap
// pointer, so that FTSmallVector<std::shared_ptr<X>, 1> is as large as std::vector (24 bytes).
template <class T, std::size_t N> class FTSmallVector {
    static_assert(N >= 1, "a small vector keeps at least one element inside");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    FTSmallVector() noexcept {}
    explicit FTSmallVector(size_type n) { resize(n); }
    FTSmallVector(size_type n, const T& value) { assign(n, value); }
    FTSmallVector(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    FTSmallVector(It first, It last) {
        assign(first, last);
    }
    FTSmallVector(const FTSmallVector& other) { assign(other.begin(), other.end()); }
    FTSmallVector(FTSmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        takeFrom(other);
    }
    ~FTSmallVector() {
        clear();
        release();
    }

    FTSmallVector& operator=(const FTSmallVector& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    FTSmallVector& operator=(FTSmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            // As std::vector, the vector moved into gives up its own block.
            clear();
            release();
            room = N;
            takeFrom(other);
        }
        return *this;
    }
    FTSmallVector& operator=(std::initializer_list<T> list) {
        assign(list.begin(), list.end());
        return *this;
    }

    void assign(size_type n, const T& value) {
        // The value may be one of the elements: copy it before they go.
        T copy(value);
        clear();
        reserve(n);
        while (count < n)
            emplace_back(copy);
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        clear();
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>)
            reserve(static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }
    void assign(std::initializer_list<T> list) { assign(list.begin(), list.end()); }

    // ---- access ----
    T* data() noexcept { return isInline() ? local() : heap; }
    const T* data() const noexcept { return isInline() ? local() : heap; }
    T& operator[](size_type index) noexcept { return data()[index]; }
    const T& operator[](size_type index) const noexcept { return data()[index]; }
    T& at(size_type index) {
        checkIndex(index);
        return data()[index];
    }
    const T& at(size_type index) const {
        checkIndex(index);
        return data()[index];
    }
    T& front() noexcept { return data()[0]; }
    const T& front() const noexcept { return data()[0]; }
    T& back() noexcept { return data()[count - 1]; }
    const T& back() const noexcept { return data()[count - 1]; }

    iterator begin() noexcept { return data(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator cbegin() const noexcept { return data(); }
    iterator end() noexcept { return data() + count; }
    const_iterator end() const noexcept { return data() + count; }
    const_iterator cend() const noexcept { return data() + count; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // ---- size and room ----
    bool empty() const noexcept { return count == 0; }
    size_type size() const noexcept { return count; }
    size_type capacity() const noexcept { return room; }
    static constexpr size_type max_size() noexcept {
        return std::min<size_type>(UINT32_MAX, PTRDIFF_MAX / sizeof(T));
    }
    // Whether the elements are held inside the vector (no heap block).
    bool isInline() const noexcept { return room == N; }

    void reserve(size_type wanted) {
        if (wanted > room)
            moveTo(wanted);
    }
    // Gives back the heap block when the elements fit inside again.
    void shrink_to_fit() {
        if (!isInline() && count < room)
            moveTo(count);
    }
    void clear() noexcept {
        std::destroy(begin(), end());
        count = 0;
    }

    // ---- changes ----
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args> T& emplace_back(Args&&... args) {
        if (count == room)
            return growAndEmplaceBack(std::forward<Args>(args)...);
        T* place = data() + count;
        ::new (static_cast<void*>(place)) T(std::forward<Args>(args)...);
        ++count;
        return *place;
    }
    void pop_back() noexcept {
        --count;
        std::destroy_at(data() + count);
    }

    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    iterator insert(const_iterator pos, size_type n, const T& value) {
        const size_type index = indexOf(pos);
        T copy(value);
        reserve(count + n);
        const size_type oldCount = count;
        appendOrUndo(oldCount, [&] {
            for (size_type i = 0; i < n; ++i)
                emplace_back(copy);
        });
        std::rotate(begin() + index, begin() + oldCount, end());
        return begin() + index;
    }
    // The range must not lie in this vector, as with std::vector.
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    iterator insert(const_iterator pos, It first, It last) {
        const size_type index = indexOf(pos);
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>)
            reserve(count + static_cast<size_type>(std::distance(first, last)));
        const size_type oldCount = count;
        appendOrUndo(oldCount, [&] {
            for (; first != last; ++first)
                emplace_back(*first);
        });
        std::rotate(begin() + index, begin() + oldCount, end());
        return begin() + index;
    }
    iterator insert(const_iterator pos, std::initializer_list<T> list) {
        return insert(pos, list.begin(), list.end());
    }
    template <class... Args> iterator emplace(const_iterator pos, Args&&... args) {
        const size_type index = indexOf(pos);
        // Made at the end first: the arguments may name an element, which stays valid until then.
        emplace_back(std::forward<Args>(args)...);
        std::rotate(begin() + index, end() - 1, end());
        return begin() + index;
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const size_type index = indexOf(first);
        const size_type gone = static_cast<size_type>(last - first);
        if (gone > 0) {
            std::move(begin() + index + gone, end(), begin() + index);
            std::destroy(end() - gone, end());
            count -= static_cast<std::uint32_t>(gone);
        }
        return begin() + index;
    }

    void resize(size_type n) {
        if (n < count) {
            erase(begin() + n, end());
            return;
        }
        reserve(n);
        const size_type oldCount = count;
        appendOrUndo(oldCount, [&] {
            while (count < n)
                emplace_back();
        });
    }
    void resize(size_type n, const T& value) {
        if (n < count) {
            erase(begin() + n, end());
            return;
        }
        insert(end(), n - count, value);
    }

    void swap(FTSmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this == &other)
            return;
        if (!isInline() && !other.isInline()) {
            std::swap(heap, other.heap);
            std::swap(count, other.count);
            std::swap(room, other.room);
            return;
        }
        FTSmallVector held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }
    friend void swap(FTSmallVector& a, FTSmallVector& b) noexcept(noexcept(a.swap(b))) { a.swap(b); }

    friend bool operator==(const FTSmallVector& a, const FTSmallVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* local() noexcept { return reinterpret_cast<T*>(inside); }
    const T* local() const noexcept { return reinterpret_cast<const T*>(inside); }

    size_type indexOf(const_iterator pos) const noexcept { return static_cast<size_type>(pos - begin()); }

    void checkIndex(size_type index) const {
        if (index >= count)
            throw std::out_of_range("FTSmallVector index out of range");
    }

    static T* allocate(size_type n) { return std::allocator<T>().allocate(n); }
    static void deallocate(T* block, size_type n) noexcept { std::allocator<T>().deallocate(block, n); }

    // Frees the heap block, if any; the elements must be gone.
    void release() noexcept {
        if (!isInline())
            deallocate(heap, room);
    }

    // Builds the elements [first, last) at target: moved where that cannot throw (or there is no
    // copy), copied otherwise, so that a throw leaves the originals whole.
    static void relocate(T* first, T* last, T* target) {
        if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
            std::uninitialized_move(first, last, target);
        else
            std::uninitialized_copy(first, last, target);
    }

    // Takes other's elements into this empty vector that holds no heap block; other is left empty.
    void takeFrom(FTSmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (other.isInline()) {
            std::uninitialized_move(other.begin(), other.end(), local());
            count = other.count;
            other.clear();
        } else {
            heap = other.heap;
            count = other.count;
            room = other.room;
            other.count = 0;
            other.room = N;
        }
    }

    // The elements to a heap block of wanted room, or inside when they fit.
    void moveTo(size_type wanted) {
        if (wanted > max_size())
            throw std::length_error("FTSmallVector too long");
        if (wanted <= N) {
            if (isInline())
                return;
            T* block = heap;
            const size_type blockRoom = room;
            // The inside room overlays the heap pointer, which is kept in block.
            try {
                relocate(block, block + count, local());
            } catch (...) {
                heap = block;
                throw;
            }
            std::destroy(block, block + count);
            deallocate(block, blockRoom);
            room = N;
            return;
        }
        T* block = allocate(wanted);
        try {
            relocate(begin(), end(), block);
        } catch (...) {
            deallocate(block, wanted);
            throw;
        }
        adopt(block, wanted);
    }

    // Makes block (elements already built there) the storage, after the old elements go.
    void adopt(T* block, size_type blockRoom) noexcept {
        std::destroy(begin(), end());
        release();
        heap = block;
        room = static_cast<std::uint32_t>(blockRoom);
    }

    template <class... Args> T& growAndEmplaceBack(Args&&... args) {
        if (count >= max_size())
            throw std::length_error("FTSmallVector too long");
        const size_type wanted =
            std::min<size_type>(std::max<size_type>(2 * size_type(room), N + 1), max_size());
        T* block = allocate(wanted);
        T* place = block + count;
        // The new element first: the arguments may name an element that is about to move.
        try {
            ::new (static_cast<void*>(place)) T(std::forward<Args>(args)...);
        } catch (...) {
            deallocate(block, wanted);
            throw;
        }
        try {
            relocate(begin(), end(), block);
        } catch (...) {
            std::destroy_at(place);
            deallocate(block, wanted);
            throw;
        }
        adopt(block, wanted);
        ++count;
        return *place;
    }

    // Runs append; when it throws, the elements it added go again, so the vector is as before.
    template <class Append> void appendOrUndo(size_type oldCount, Append&& append) {
        try {
            append();
        } catch (...) {
            while (count > oldCount)
                pop_back();
            throw;
        }
    }

    std::uint32_t count = 0;
    // N while the elements are held inside, the heap block's room beyond that.
    std::uint32_t room = N;
    union {
        T* heap;
        alignas(T) unsigned char inside[N * sizeof(T)];
    };
};
