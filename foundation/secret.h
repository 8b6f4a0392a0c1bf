// Secrets (passwords, PINs, keys) are wiped with zeros as soon as they have
// been used; the types here make that a matter of scope.
#pragma once

#include <windows.h>

#include <cstddef>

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

// A fixed buffer for a secret that wipes itself.
template <std::size_t N> class SecretBuffer {
public:
    SecretBuffer() { SecureZero(bytes_, N); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { SecureZero(bytes_, N); }

    char* data() { return bytes_; }
    const char* data() const { return bytes_; }
    static constexpr std::size_t size() { return N; }
    void clear() { SecureZero(bytes_, N); }

private:
    char bytes_[N];
};

} // namespace tarvo
