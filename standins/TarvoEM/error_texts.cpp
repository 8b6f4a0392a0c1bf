// Error-text library stand-in: development only. One Korean and one English
// sentence per code; unknown codes get a generic sentence with the number.
#include "outside/TarvoEM.h"

#include <cstdio>

namespace {

struct ErrorText {
    int code;
    const char* korean;
    const char* english;
};

constexpr ErrorText kTexts[] = {
    {0, "오류가 없습니다.", "No error."},
    {3, "필요한 인자가 없습니다.", "A required argument is missing."},
    {1000, "비밀번호 입력을 취소했습니다.", "Password entry was cancelled."},
};

const char* Lookup(int code, bool korean) {
    for (const ErrorText& t : kTexts)
        if (t.code == code) return korean ? t.korean : t.english;
    static thread_local char generic[96];
    std::snprintf(generic, sizeof generic, korean ? "알 수 없는 오류입니다. (%d)" : "Unknown error. (%d)",
                  code);
    return generic;
}

} // namespace

extern "C" const char* __cdecl ERR_KOR_DLL_GETMSG(int code) {
    return Lookup(code, true);
}
extern "C" const char* __cdecl ERR_ENG_DLL_GETMSG(int code) {
    return Lookup(code, false);
}
