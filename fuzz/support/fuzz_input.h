// What every harness needs: an invariant that stops the run loudly, and a
// reader that cuts the fuzzer's bytes into the pieces a parser is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace tarvo::fuzz {

// Pieces are taken from the front; a piece past the end is empty or zero.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    std::uint8_t Byte() {
        if (!left_) return 0;
        --left_;
        return *p_++;
    }
    // A text of a length byte and that many bytes (fewer at the end).
    std::string Text() {
        std::size_t n = Byte();
        if (n > left_) n = left_;
        std::string out(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return out;
    }
    // Everything not taken yet.
    std::string Rest() {
        std::string out(reinterpret_cast<const char*>(p_), left_);
        p_ += left_;
        left_ = 0;
        return out;
    }
    const std::uint8_t* data() const { return p_; }
    std::size_t left() const { return left_; }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// A fixed text field of a record holds its terminator.
template <std::size_t N> void CheckTerminated(const char (&field)[N]) {
    FUZZ_CHECK(strnlen(field, N) < N);
}

// A text of s up to its first NUL, as a C caller would pass it.
inline std::string UpToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

} // namespace tarvo::fuzz
