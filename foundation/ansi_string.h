// The library's string: one owned 8-bit buffer exactly as long as its text
// (plus the terminator), or none when empty. Every change allocates anew, so
// a string never carries spare capacity that could hold an old secret.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace tarvo {

class CAnsiString {
public:
    CAnsiString() = default;
    CAnsiString(const char* text);
    CAnsiString(const CAnsiString& other);
    CAnsiString(CAnsiString&& other) noexcept;
    // Every buffer the string gives back, here or when its text is replaced,
    // is overwritten first.
    ~CAnsiString();

    // Null or "" leaves the string empty (no buffer). The text may point into
    // this string's own buffer.
    CAnsiString& Assign(const char* text);
    CAnsiString& operator=(const char* text) { return Assign(text); }
    CAnsiString& operator=(const CAnsiString& other) { return Assign(other.buffer_); }
    CAnsiString& operator=(CAnsiString&& other) noexcept;

    // Null or "" changes nothing; appending the string to itself doubles it.
    CAnsiString& Append(const char* text);
    CAnsiString& operator+=(const char* text) { return Append(text); }
    CAnsiString& operator+=(const CAnsiString& other) { return Append(other.buffer_); }

    // An empty string equals only a null text; a non-empty one a text of the
    // same bytes. 1 or 0.
    int Equals(const char* text) const;
    int Equals(const CAnsiString& other) const { return Equals(other.buffer_); }
    bool operator==(const char* text) const { return Equals(text) != 0; }
    bool operator==(const CAnsiString& other) const { return Equals(other) != 0; }
    bool operator!=(const char* text) const { return Equals(text) == 0; }
    bool operator!=(const CAnsiString& other) const { return Equals(other) == 0; }

    // Shorter first, then by unsigned bytes; empty before any non-null text.
    int LessByLength(const char* text) const;
    int LessByLength(const CAnsiString& other) const { return LessByLength(other.buffer_); }
    bool operator<(const char* text) const { return LessByLength(text) != 0; }
    bool operator<(const CAnsiString& other) const { return LessByLength(other) != 0; }
    // Plain lexicographic order by unsigned bytes.
    int Less(const char* text) const;
    int Less(const CAnsiString& other) const { return Less(other.buffer_); }

    int IsEmpty() const { return buffer_ == nullptr || buffer_[0] == '\0'; }
    const char* GetBuffer() const { return buffer_; }
    operator const char*() const { return buffer_; }
    int GetLength() const;
    // The byte at a 0-based index below the length; 0 for the empty string.
    char GetAt(int index) const;
    // 0-based index of the first exact occurrence at or after start, or -1.
    int Find(const char* needle, int start = 0) const;

    void MakeLower();
    void MakeUpper();
    void Replace(char from, char to);

    // Overwrites every character with zero, then releases the buffer, at once
    // rather than when the string goes.
    void SecureEmpty();

    // printf-style; the arguments may point into this string's own buffer.
    // An empty format leaves a buffer holding the empty text.
    CAnsiString& Format(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
    CAnsiString& FormatV(const char* format, va_list args);

private:
    void Adopt(char* buffer);
    char* buffer_ = nullptr;
};

// 'a'..'z' to 'A'..'Z'; every other byte unchanged.
inline unsigned char AsciiToUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// 1-based position of the first ASCII case-insensitive occurrence of needle in
// text; 0 when absent, when either is null, or when text or needle is empty.
int StrFindNoCase(const char* text, const char* needle);

// The same within the first size bytes of text, which need not hold a
// terminator: a host's record may fill a text field to the brim.
int StrFindNoCaseIn(const char* text, std::size_t size, const char* needle);
template <std::size_t N> int StrFindNoCaseIn(const char (&field)[N], const char* needle) {
    return StrFindNoCaseIn(field, N, needle);
}

} // namespace tarvo
