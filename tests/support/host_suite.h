// A test suite that loads the library once, as a host does, and looks up its
// exports by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host.h"

// An export of the loaded library, typed as tarvoif.h declares it.
#define HOST_EXPORT(name) Export<decltype(&::name)>(#name)

namespace tarvo::test {

// What the host signs.
inline constexpr char kHostMessage[] = "the host's message";

template <typename Base = ::testing::Test> class HostSuiteOf : public Base {
protected:
    static void SetUpTestSuite() {
        library_ = new LoadedLibrary();
        ASSERT_TRUE(library_->loaded());
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    template <typename F> static F Export(const char* name) {
        F f = library_->Get<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // The code of the last failure, as tv_if_GetLastErrorCode gives it.
    static int LastCode() { return HOST_EXPORT(tv_if_GetLastErrorCode)(); }

    // Signs the host's message with a core context preset from the block:
    // the library's result; the signature goes back with Release.
    static int SignMessage(CertKeySetBlock& block, CertBlob& signature,
                           const PasswordValue* password = nullptr) {
        CryptoCoreContext core{};
        signature = CertBlob{};
        EXPECT_EQ(HOST_EXPORT(tv_if_cert_InitContextApp)(&core, 0, 0), 0);
        const int preset = HOST_EXPORT(tv_if_cert_preset_context)(&core, &block);
        EXPECT_EQ(preset, 0);
        if (preset != 0) return preset;
        const CertBlob data{static_cast<uint32_t>(std::strlen(kHostMessage)),
                            reinterpret_cast<uint8_t*>(const_cast<char*>(kHostMessage))};
        return HOST_EXPORT(tv_if_cert_SignData)(&core, password, &data, &signature);
    }
    // The content a signature verifies to, or "(unverified)". A signature
    // saved under a name in the run folder is checked by openssl after the run.
    static std::string VerifiedContent(const CertBlob& signature, const char* saveAs = nullptr) {
        if (saveAs) {
            EXPECT_TRUE(WriteFileBytes(RunFolder() + "\\" + saveAs, signature.data, signature.length));
        }
        CryptoCoreContext verifier{};
        HOST_EXPORT(tv_if_cert_InitContextApp)(&verifier, 0, 0);
        CertBlob content{};
        if (HOST_EXPORT(tv_if_cert_VerifySignedData)(&verifier, &signature, &content) != 0)
            return "(unverified)";
        std::string text(reinterpret_cast<const char*>(content.data), content.length);
        Release(content);
        return text;
    }
    // The nodes the host's search lists on every medium, each handed to
    // visit until it returns false.
    template <typename Visit> static void ForEachListed(Visit visit) {
        CertSetNode* list = nullptr;
        HOST_EXPORT(tv_if_CertSetSearch)(&list, 0x10000000, 0x300f0002);
        for (CertSetNode* n = list; n && visit(*n); n = n->next) {
        }
        HOST_EXPORT(tv_if_CertSetResultFree)(&list);
    }
    static void Release(CertBlob& blob) {
        HOST_EXPORT(tv_if_cert_MemFree)(blob.data);
        blob = CertBlob{};
    }

    static inline LoadedLibrary* library_ = nullptr;
};

using HostSuite = HostSuiteOf<>;

} // namespace tarvo::test
