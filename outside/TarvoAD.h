// The elevation helper TarvoAD.dll: a COM server that makes folders, removes
// folders and copies files with administrator rights for a process of medium
// or low integrity. Registered by the suite's tool TarvoTM.exe
// ("invoke=regsvr"), which also places the server file in the Windows folder;
// activated through the elevation moniker with the fixed class id below.
// Every path is 8-bit text in the system code page; every result an HRESULT.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace tarvo::outside {

inline constexpr char kTarvoAdProgId[] = "TarvoAD.Tarvo.1";
inline constexpr wchar_t kTarvoAdProgIdWide[] = L"TarvoAD.Tarvo.1";
inline constexpr char kTarvoAdFileName[] = "TarvoAD.dll";
inline constexpr char kTarvoTmFileName[] = "TarvoTM.exe";
inline constexpr char kTarvoTmRegister[] = "invoke=regsvr";
inline constexpr char kTarvoTmConfigure[] = " invoke=config run=once";

// {746700C5-41E9-4A0D-BA40-061F9ADD5E1C}
inline constexpr CLSID kTarvoAdClassId = {
    0x746700c5, 0x41e9, 0x4a0d, {0xba, 0x40, 0x06, 0x1f, 0x9a, 0xdd, 0x5e, 0x1c}};
// {28B0A159-4CDA-45EC-80AB-9402AC0528BB}
inline constexpr IID kTarvoInterfaceId = {
    0x28b0a159, 0x4cda, 0x45ec, {0x80, 0xab, 0x94, 0x02, 0xac, 0x05, 0x28, 0xbb}};

// The slots after IUnknown's three, in order. The first and third are kept
// for the server's own use and never called by the library.
struct ITarvo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReservedSlot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE MakeDirectoryAsAdmin(const char* folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedSlot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveDirAsAdmin(const char* folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyAsAdmin(const char* source, const char* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyDirAsAdmin(const char* source, const char* target) = 0;
};

} // namespace tarvo::outside
