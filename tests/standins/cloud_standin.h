// The cloud client stand-in's development calls, looked up by name in
// ZizodIDOZ.dll (loaded here if the library has not loaded it yet), for
// tests that steer the client or read what it stores.
#pragma once

#include "outside/ZizodIDOZ.h"
#include "tests/support/import_table.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::test {

// Gives tests a typed handle on the development calls of the cloud client module. Load finds or
// loads the module and fills one function pointer for each call by its exported name; until it has
// returned true, the pointers must not be used. Sets and Value build on those pointers and turn
// the raw buffer calls into C++ values. The struct never frees the module, so a test that wants it
// unloaded does so through the module handle.
struct CloudStandin {
    HMODULE module = nullptr;

    int (*Reset)() = nullptr;
    int (*SeedUser)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int) = nullptr;
    int (*SeedSet)(const wchar_t*, const CloudBlob*, const CloudBlob*, const CloudBlob*, const CloudBlob*,
                   const char*, const char*, wchar_t*, int) = nullptr;
    // The last two arguments are a buffer and its size in wide characters for the new set's id; 0
    // means success.
    int (*SeedSetFromFolder)(const wchar_t*, const char*, const char*, const char*, wchar_t*, int) = nullptr;
    int (*FailNext)(const char*, int, int, const wchar_t*, int) = nullptr;
    int (*Counter)(const char*) = nullptr;
    int (*ResetCounters)() = nullptr;
    int (*SetCertFlag)(const wchar_t*, const char*, int) = nullptr;
    int (*GetCertFlag)(const wchar_t*, const char*) = nullptr;
    int (*CheckPin)(const wchar_t*, const char*) = nullptr;
    // Takes a list of proof states and its length. The client then reports them one after another
    // to whoever asks for the status, so a test can play a proof that is pending at first and then
    // expires.
    int (*SetAuthScript)(const int*, int) = nullptr;
    int (*SetAuthCode)(int) = nullptr;
    // Writes the ids into the buffer with semicolons between them; Sets takes a result of 0 or
    // less as no sets.
    int (*ListSets)(const wchar_t*, wchar_t*, int) = nullptr;
    // With a null buffer and size 0 it only returns the length of the value, which Value uses to
    // size its buffer.
    int (*GetSetValue)(const wchar_t*, const char*, std::uint8_t*, std::uint32_t) = nullptr;
    int (*SeedDevice)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                      const wchar_t*) = nullptr;
    int (*DeviceCount)(const wchar_t*) = nullptr;
    int (*ThisDevice)(wchar_t*, int) = nullptr;
    int (*ConnectedUser)(wchar_t*, int) = nullptr;
    int (*AccountCount)(const wchar_t*) = nullptr;
    int (*SetTerms)(const wchar_t*, const wchar_t*, const wchar_t*) = nullptr;
    int (*SetCountries)(const wchar_t*) = nullptr;
    int (*SetArsNumber)(const wchar_t*) = nullptr;
    int (*LastRequest)(wchar_t*, int) = nullptr;
    // Returns the very pointer that was given to the client's Init, so tests can compare
    // addresses.
    void* (*ConfigBlock)() = nullptr;
    int (*Template)(int) = nullptr;
    HWND (*OwnerWindow)() = nullptr;

    // False when the module or one of its calls is missing.
    bool Load() {
        // Looking first finds a copy the library has already loaded, and that adds no reference to
        // it. Only LoadLibrary takes a reference, which a later FreeLibrary on the handle can give
        // back.
        module = ::GetModuleHandleA(TV_CCW_MODULE_NAME);
        if (!module) module = ::LoadLibraryA(TV_CCW_MODULE_NAME);
        if (!module) return false;
        bool ok = true;
        // Goes on after a missing name, so the other pointers are still filled; ok can only turn
        // false and never back. The reference is stripped from the type because fn is bound to the
        // member itself, while ProcAt needs the plain pointer type.
        auto get = [&](auto& fn, const char* name) {
            fn = ProcAt<std::remove_reference_t<decltype(fn)>>(module, name);
            ok = ok && fn;
        };
        get(Reset, "dev_CloudReset");
        get(SeedUser, "dev_CloudSeedUser");
        get(SeedSet, "dev_CloudSeedSet");
        get(SeedSetFromFolder, "dev_CloudSeedSetFromFolder");
        get(FailNext, "dev_CloudFailNext");
        get(Counter, "dev_CloudCounter");
        get(ResetCounters, "dev_CloudResetCounters");
        get(SetCertFlag, "dev_CloudSetCertFlag");
        get(GetCertFlag, "dev_CloudGetCertFlag");
        get(CheckPin, "dev_CloudCheckPin");
        get(SetAuthScript, "dev_CloudSetAuthScript");
        get(SetAuthCode, "dev_CloudSetAuthCode");
        get(ListSets, "dev_CloudListSets");
        get(GetSetValue, "dev_CloudGetSetValue");
        get(SeedDevice, "dev_CloudSeedDevice");
        get(DeviceCount, "dev_CloudDeviceCount");
        get(ThisDevice, "dev_CloudThisDevice");
        get(ConnectedUser, "dev_CloudConnectedUser");
        get(AccountCount, "dev_CloudAccountCount");
        get(SetTerms, "dev_CloudSetTerms");
        get(SetCountries, "dev_CloudSetCountries");
        get(SetArsNumber, "dev_CloudSetArsNumber");
        get(LastRequest, "dev_CloudLastRequest");
        get(ConfigBlock, "dev_CloudConfigBlock");
        get(Template, "dev_CloudTemplate");
        get(OwnerWindow, "dev_CloudOwnerWindow");
        return ok;
    }

    // The user's set ids.
    std::vector<std::wstring> Sets(const wchar_t* userId) const {
        wchar_t buffer[2048] = {};
        std::vector<std::wstring> ids;
        if (ListSets(userId, buffer, 2048) <= 0) return ids;
        std::wstring all = buffer;
        // "a;b" gives "a" from 0 to 1 and "b" from 2 to 3, and then start is 4, past the size of
        // 3, which ends the loop. Because the bound is inclusive, a closing semicolon would add an
        // empty id.
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find(L';', start);
            if (end == std::wstring::npos) end = all.size();
            ids.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return ids;
    }

    // Asks for the length first and then fetches into a buffer of that size. A missing value and
    // an empty one both come back as an empty vector, so a test cannot tell them apart by this
    // call.
    std::vector<std::uint8_t> Value(const wchar_t* certId, const char* which) const {
        int n = GetSetValue(certId, which, nullptr, 0);
        if (n <= 0) return {};
        std::vector<std::uint8_t> v(static_cast<size_t>(n));
        GetSetValue(certId, which, v.data(), static_cast<std::uint32_t>(v.size()));
        return v;
    }
};

} // namespace tarvo::test
