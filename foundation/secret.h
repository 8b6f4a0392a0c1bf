// Secrets (passwords, PINs, keys) are wiped with zeros as soon as they have
// been used; the types here make that a matter of scope.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace tarvo {

// Zeroes memory in a way the optimiser may not drop.
inline void SecureZero(void* p, std::size_t n) {
    if (p && n) ::SecureZeroMemory(p, n);
}

// Wipes a caller's buffer when the scope ends, on every path.
class ScopedWipe {
public:
    ScopedWipe(void* p, std::size_t n) : p_(p), n_(n) {}
    template <typename T> explicit ScopedWipe(T& object) : p_(&object), n_(sizeof(T)) {}
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;
    ~ScopedWipe() { SecureZero(p_, n_); }

private:
    void* p_;
    std::size_t n_;
};

// A deleter that wipes a heap record before it goes back, for records that
// carry passwords or PINs.
template <typename T> struct WipedDelete {
    void operator()(T* p) const {
        SecureZero(p, sizeof(T));
        delete p;
    }
};

// A fixed buffer for a secret that wipes itself: N characters, or N of T.
template <std::size_t N, typename T = char> class SecretBuffer {
public:
    SecretBuffer() { clear(); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { clear(); }

    T* data() { return bytes_; }
    const T* data() const { return bytes_; }
    static constexpr std::size_t size() { return N; }
    void clear() { SecureZero(bytes_, sizeof bytes_); }

private:
    T bytes_[N];
};

// A growable buffer for secret bytes that wipes itself. Its block is always
// exactly as long as its bytes and every change moves them into a new block
// after wiping the old one, so no copy of a secret is left behind unwiped.
class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const void* data, std::size_t length) { Append(data, length); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    SecretBytes& operator=(SecretBytes&& other) noexcept {
        if (this != &other) {
            Clear();
            bytes_ = std::move(other.bytes_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~SecretBytes() { Clear(); }

    void Assign(const void* data, std::size_t length) {
        Clear();
        Append(data, length);
    }
    void Append(const void* data, std::size_t length) {
        if (length == 0) return;
        const std::size_t at = size_;
        Resize(size_ + length);
        std::memcpy(bytes_.get() + at, data, length);
    }
    // Bytes beyond the old length are zeros.
    void Resize(std::size_t length) {
        if (length == size_) return;
        std::unique_ptr<std::uint8_t[]> next(length ? new std::uint8_t[length]() : nullptr);
        if (length && size_) std::memcpy(next.get(), bytes_.get(), length < size_ ? length : size_);
        Clear();
        bytes_ = std::move(next);
        size_ = length;
    }
    void Clear() {
        SecureZero(bytes_.get(), size_);
        bytes_.reset();
        size_ = 0;
    }

    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

} // namespace tarvo
