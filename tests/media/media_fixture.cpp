#include "tests/media/media_fixture.h"

#include "foundation/registry.h"
#include "media/usbkey/usbkey_module.h"
#include "outside/TarvoCM.h"
#include "tests/standins/core_fixture.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <utility>

namespace tarvo::test {

std::string LocalAppData() {
    char base[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base);
    return base;
}

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                ::DeleteFileA(path.c_str());
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

void SetCard(const char* state, const char* pin, int tries) {
    const std::string folder = LocalAppData() + "\\TarvoIC";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string ini = folder + "\\card.ini";
    ::WritePrivateProfileStringA("card", "state", state, ini.c_str());
    ::WritePrivateProfileStringA("card", "pin", pin, ini.c_str());
    ::WritePrivateProfileStringA("card", "tries", std::to_string(tries).c_str(), ini.c_str());
}

void SetUsbKey(bool present, const char* pin, int tries, const char* module) {
    const std::string folder = LocalAppData() + "\\UsbKey";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string ini = folder + "\\key.ini";
    ::WritePrivateProfileStringA("key", "present", present ? "1" : "0", ini.c_str());
    ::WritePrivateProfileStringA("key", "pin", pin, ini.c_str());
    ::WritePrivateProfileStringA("key", "tries", std::to_string(tries).c_str(), ini.c_str());
    ::WritePrivateProfileStringA("key", "module", module, ini.c_str());
}

void UseUsbModule(const char* name) {
    SetConfig("MISC_MEDIA_API", name);
    UnloadMiscMediaModule();
}

void ClearStandinMedia() {
    for (const char* map : {"map00", "map01"}) RemoveTree(LocalAppData() + "\\TarvoIC\\" + map);
    for (int i = 0; i < 20; ++i) {
        char name[16];
        wsprintfA(name, "\\map%02d", i);
        RemoveTree(LocalAppData() + "\\UsbKey" + name);
    }
}

void AttachUsbKeyAlone() {
    ClearStandinMedia();
    SetConfig("USE_MISCMEDIA", "t");
    SetUsbKey(true);
    UseUsbModule("rozarizida.dll");
}

const char* IssuedPassword() {
    return kSetPassword;
}

const SD_API_CONTEXT_NEW& IssuedSet() {
    static SD_API_CONTEXT_NEW set = [] {
        SD_API_CONTEXT_NEW issued;
        const int result = IssueSet(issued, "REF-MEDIA-1", "cn=홍길동()0001,ou=personal4IB,o=Kestrelia,c=KR");
        EXPECT_EQ(result, 1);
        return issued;
    }();
    return set;
}

int OpenWithIssuedPassword(const CertKeySetBlock& block, KeyRandomInfo& r) {
    uint8_t plain[1536];
    uint32_t length = sizeof(plain);
    r = KeyRandomInfo{};
    return cert_DecryptPriKey(block.privateKey, block.privateKeyLength, kSetPassword, plain, &length, &r);
}

std::string IssuedRandom() {
    KeyRandomInfo r{};
    if (OpenWithIssuedPassword(IssuedSet().sign, r) != 0) return {};
    return std::string(reinterpret_cast<const char*>(r.r), r.length);
}

namespace {

TypedAnswers* typing = nullptr;

int Typed(std::string prompt, CAnsiString& out) {
    typing->asked.push_back(prompt);
    const std::size_t next = typing->asked.size() - 1;
    if (next >= typing->answers.size() || !typing->answers[next]) return kPromptCancelled;
    out = typing->answers[next];
    return kPromptAccepted;
}

MediaUpcalls Answering() {
    MediaUpcalls answering = Upcalls<MediaUpcalls>();
    answering.askCertificatePassword = [](HWND, const char* caption, int mode, CAnsiString& out) {
        return Typed("password " + std::to_string(mode) + " " + (caption ? caption : ""), out);
    };
    answering.askMediaPin = [](HWND, int mode, CAnsiString& out) {
        return Typed("pin " + std::to_string(mode), out);
    };
    return answering;
}

} // namespace

TypedAnswers::TypedAnswers(std::vector<const char*> answers)
    : answers(std::move(answers)), replaced(Answering()) {
    typing = this;
}

TypedAnswers::~TypedAnswers() {
    typing = nullptr;
}

namespace {

HostSet OnMedium(HostSet set, uint8_t medium, const char* password) {
    set->sign.medium = medium;
    std::strcpy(set->sign.cardPin, kCardPin);
    if (password) SetPassword(set->sign.password, password);
    return set;
}

} // namespace

HostSet SetOn(uint8_t medium, const char* password) {
    return OnMedium(NewHostSet(IssuedSet()), medium, password);
}

HostSet EmptyOn(uint8_t medium, const char* password) {
    return OnMedium(NewHostSet(), medium, password);
}

} // namespace tarvo::test
