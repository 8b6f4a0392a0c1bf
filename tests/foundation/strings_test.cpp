#include "foundation/ansi_string.h"
#include "foundation/ptr_stack.h"
#include "foundation/secret.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

// The library's buffers are released through these, so a test can see what
// a block held at the moment it went back to the heap; released blocks are
// then poisoned, so a read after release shows in the result.
namespace {
const void* g_watched = nullptr;
char g_releasedBytes[8];
void Observe(void* p) {
    if (p && p == g_watched) {
        std::memcpy(g_releasedBytes, p, sizeof g_releasedBytes);
        g_watched = nullptr;
    }
    if (p) std::memset(p, 0xDD, _msize(p));
}
} // namespace
// Not inlined, so that the compiler does not pair an inline new[] with free.
__attribute__((noinline)) void operator delete[](void* p) noexcept {
    Observe(p);
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept {
    Observe(p);
    std::free(p);
}

namespace tarvo {
namespace {

TEST(CAnsiString, EmptyTextsKeepNoBuffer) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        CAnsiString constructed(text);
        CAnsiString assigned("x");
        assigned = text;
        CAnsiString appended;
        appended += text;
        for (const CAnsiString* s : {&constructed, &assigned, &appended}) {
            EXPECT_EQ(s->GetBuffer(), nullptr);
            EXPECT_EQ(s->GetLength(), 0);
            EXPECT_EQ(s->IsEmpty(), 1);
            EXPECT_EQ(s->GetAt(0), 0);
        }
    }
}

TEST(CAnsiString, EqualityOfEmptyAndNull) {
    CAnsiString empty, other, text("ab");
    EXPECT_EQ(empty.Equals(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(empty.Equals(""), 0);
    EXPECT_EQ(empty.Equals(other), 1);
    EXPECT_EQ(empty.Equals(text), 0);
    EXPECT_EQ(text.Equals("ab"), 1);
    EXPECT_EQ(text.Equals(static_cast<const char*>(nullptr)), 0);
    EXPECT_TRUE(text != "abc");
}

TEST(CAnsiString, Orders) {
    struct Case {
        const char* left;
        const char* right;
        int byLength;
        int plain;
    };
    const Case cases[] = {
        {"b", "aa", 1, 0},    {"aa", "b", 0, 1},        {"ab", "abc", 1, 1},
        {"abc", "abc", 0, 0}, {nullptr, nullptr, 0, 0}, {nullptr, "", 1, 1},
        {"a", nullptr, 0, 0}, {"\x7f", "\x80", 1, 1}, // unsigned bytes: 0x80 sorts after 0x7f
    };
    for (const Case& c : cases) {
        CAnsiString left(c.left);
        SCOPED_TRACE(c.left ? c.left : "(null)");
        EXPECT_EQ(left.LessByLength(c.right), c.byLength);
        EXPECT_EQ(left.Less(c.right), c.plain);
    }
    CAnsiString a, b;
    EXPECT_EQ(a.LessByLength(b), 0);
    EXPECT_EQ(a.Less(b), 0);
}

TEST(CAnsiString, FindAndCase) {
    CAnsiString dn("cn=x,o=y");
    EXPECT_EQ(dn.Find("o="), 5);
    EXPECT_EQ(dn.Find("o=", 5), 5);
    EXPECT_EQ(dn.Find("o=", 6), -1);
    EXPECT_EQ(dn.Find("cn", dn.GetLength()), -1);
    EXPECT_EQ(dn.Find(""), -1);
    EXPECT_EQ(dn.Find(nullptr), -1);
    EXPECT_EQ(CAnsiString().Find("a"), -1);

    CAnsiString mixed("Ab-\xb0\xa1Z"); // a Korean double-byte character in the middle
    mixed.MakeUpper();
    EXPECT_STREQ(mixed, "AB-\xb0\xa1Z");
    mixed.MakeLower();
    EXPECT_STREQ(mixed, "ab-\xb0\xa1z");
    mixed.Replace('-', '_');
    EXPECT_STREQ(mixed, "ab_\xb0\xa1z");
}

TEST(CAnsiString, AppendAndCopies) {
    CAnsiString s("ab");
    s += s;
    EXPECT_STREQ(s, "abab");
    s.Append("c");
    EXPECT_EQ(s.GetLength(), 5);
    CAnsiString copy(s);
    EXPECT_NE(copy.GetBuffer(), s.GetBuffer());
    EXPECT_TRUE(copy == s);
    s = s; // own text: unchanged
    EXPECT_STREQ(s, "ababc");
}

// The old text must outlive the reading of arguments that point into it.
TEST(CAnsiString, FormatAndAssignReadTheirOwnText) {
    CAnsiString s("hello world");
    s.Assign(s.GetBuffer() + 6);
    EXPECT_STREQ(s, "world");
    s.Format("%s-%s-%d", s.GetBuffer(), s.GetBuffer() + 3, s.GetLength());
    EXPECT_STREQ(s, "world-ld-5");
    s = s.GetBuffer() + 1;
    EXPECT_STREQ(s, "orld-ld-5");
}

TEST(CAnsiString, FormatHoldsWholeResult) {
    CAnsiString s;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    s.Format("");
#pragma GCC diagnostic pop
    EXPECT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.IsEmpty(), 1);
    std::string longText(3000, 'k');
    s.Format("%s|%02d|%05d|%s", longText.c_str(), 7, -42, "\xc7\xd1"); // CP949 text passes unchanged
    EXPECT_EQ(s.GetLength(), 3000 + 1 + 2 + 1 + 5 + 1 + 2);
    EXPECT_EQ(std::string(s.GetBuffer() + 3000), "|07|-0042|\xc7\xd1");
}

// Whichever way a buffer goes, it goes wiped: emptied, destroyed, replaced
// by a new text or grown by an append.
TEST(CAnsiString, EveryReleasedBufferIsWiped) {
    auto released = [](const std::function<void(CAnsiString&)>& release) {
        alignas(CAnsiString) unsigned char room[sizeof(CAnsiString)];
        auto* text = new (room) CAnsiString("pin1234");
        g_watched = text->GetBuffer();
        std::memset(g_releasedBytes, 'x', 7);
        release(*text);
        const bool wentWiped = g_watched == nullptr && std::memcmp(g_releasedBytes, "\0\0\0\0\0\0\0", 7) == 0;
        g_watched = nullptr;
        text->~CAnsiString();
        return wentWiped;
    };
    EXPECT_TRUE(released([](CAnsiString& t) { t.SecureEmpty(); }));
    EXPECT_TRUE(released([](CAnsiString& t) {
        t.~CAnsiString();
        new (&t) CAnsiString();
    }));
    EXPECT_TRUE(released([](CAnsiString& t) { t.Assign("other"); }));
    EXPECT_TRUE(released([](CAnsiString& t) { t.Append("5678"); }));
}

TEST(SecretBytes, EveryReleasedBlockIsWipedAndGrowthKeepsTheBytes) {
    auto released = [](const std::function<void(SecretBytes&)>& release) {
        SecretBytes bytes("key1234", 7);
        g_watched = bytes.data();
        std::memset(g_releasedBytes, 'x', 7);
        release(bytes);
        const bool wentWiped = g_watched == nullptr && std::memcmp(g_releasedBytes, "\0\0\0\0\0\0\0", 7) == 0;
        g_watched = nullptr;
        return wentWiped;
    };
    EXPECT_TRUE(released([](SecretBytes& b) { b.Clear(); }));
    EXPECT_TRUE(released([](SecretBytes& b) { b.Append("5678", 4); }));
    EXPECT_TRUE(released([](SecretBytes& b) { b.Resize(3); }));
    EXPECT_TRUE(released([](SecretBytes& b) { b.Assign("other", 5); }));
    EXPECT_TRUE(released([](SecretBytes& b) { SecretBytes taken = std::move(b); }));

    SecretBytes grown("ab", 2);
    grown.Resize(4);
    grown.Append("c", 1);
    EXPECT_EQ(0, std::memcmp(grown.data(), "ab\0\0c", 5));
    grown.Resize(0);
    EXPECT_TRUE(grown.empty());
    EXPECT_EQ(grown.data(), nullptr);
}

TEST(StrFindNoCase, Positions) {
    struct Case {
        const char* text;
        const char* needle;
        int position;
    };
    const Case cases[] = {
        {"c:\\users\\a\\appdata\\locallow", "LOCALLOW", 20},
        {"aab", "ab", 2},
        {"abc", "ABC", 1},
        {"abc", "abcd", 0},
        {"", "a", 0},
        {nullptr, "a", 0},
        {"abc", nullptr, 0},
        {"abc", "", 0},
        {"x\xb0\xa1", "\xb0\xa1", 2},
        {"x\xe0", "\xc0", 0}, // bytes from 0x80 compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle ? c.needle : "(null)");
        EXPECT_EQ(StrFindNoCase(c.text, c.needle), c.position);
    }
}

// A field a host filled to its last byte: nothing past it is read, and a
// match may not run over its end.
TEST(StrFindNoCase, WithinAFieldWithoutTerminator) {
    struct {
        char field[8];
        char next[8];
    } record;
    std::memcpy(record.field, "xxKM_CER", 8);
    std::memcpy(record.next, "T\0zzzzzz", 8);
    EXPECT_EQ(StrFindNoCaseIn(record.field, "km_cer"), 3);
    EXPECT_EQ(StrFindNoCaseIn(record.field, "KM_CERT"), 0) << "the match runs past the field";
    EXPECT_EQ(StrFindNoCaseIn(record.field, "T"), 0);
    std::memcpy(record.field, "ab\0KM_CE", 8);
    EXPECT_EQ(StrFindNoCaseIn(record.field, "KM"), 0) << "the text ends at its terminator";
    EXPECT_EQ(StrFindNoCaseIn(record.field, 0, "a"), 0);
}

TEST(PtrStack, ChainsBlocksAndPopsInReverse) {
    PtrStack stack;
    unsigned count = 99;
    EXPECT_EQ(stack.Top(&count), nullptr);
    EXPECT_EQ(count, 0u);
    std::vector<int> items(45);
    for (int& item : items) EXPECT_EQ(stack.Push(&item), &item);
    EXPECT_EQ(stack.Top(&count), &items[44]);
    EXPECT_EQ(count, 45u);
    for (int i = 44; i >= 0; --i) ASSERT_EQ(stack.Pop(), &items[i]) << i;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(&count), nullptr);
    EXPECT_EQ(count, 0u);
    // Refills across the block boundary after the chained blocks were released.
    for (int& item : items) stack.Push(&item);
    EXPECT_EQ(stack.Top(&count), &items[44]);
    EXPECT_EQ(count, 45u);
}

DWORD WINAPI PushItself(void* stack) {
    return static_cast<PtrStack*>(stack)->Push(stack) != nullptr;
}

TEST(PtrStack, SemaphoreIsNamedForTheObject) {
    PtrStack stack;
    char name[64];
    std::snprintf(name, sizeof name, "TarvoIFPtrStack_%p_on_%d", static_cast<void*>(&stack),
                  static_cast<int>(::GetCurrentProcessId()));
    HANDLE same = ::OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, name);
    ASSERT_NE(same, nullptr);
    // Held from outside, the stack's operations wait for it.
    ASSERT_EQ(::WaitForSingleObject(same, 0), WAIT_OBJECT_0);
    HANDLE worker = ::CreateThread(nullptr, 0, PushItself, &stack, 0, nullptr);
    EXPECT_EQ(::WaitForSingleObject(worker, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    ::ReleaseSemaphore(same, 1, nullptr);
    EXPECT_EQ(::WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(stack.Top(), &stack);
    ::CloseHandle(worker);
    ::CloseHandle(same);
}

} // namespace
} // namespace tarvo
