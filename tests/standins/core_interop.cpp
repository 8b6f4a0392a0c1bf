// The Windows half of the exchange with the host's own tools:
//   core_interop make   issues a set and writes a signature, a PKCS#12 file,
//                       the set's encrypted key and the CA certificates into
//                       <run folder>\interop
//   core_interop read   checks what openssl and certtool made there
// Exit status 0 when every step worked.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/standins/core_fixture.h"
#include "tests/support/host.h"

using namespace tarvo::test;

namespace {

// Shared by both halves, but only Make creates the folder; Read expects it to be there already.
std::string Folder() {
    return RunFolder() + "\\interop";
}

// Count of failed checks. Make and Read return it and main passes it on as the exit status, so 0
// means that every check held.
int failures = 0;

// A failure is counted and the run goes on, so one run can report several broken steps.
void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

bool Write(const char* name, const CertBlob& blob) {
    return WriteFileBytes(Folder() + "\\" + name, blob.data, blob.length);
}

// The blob borrows the vector's storage. The vector must outlive it and keep its size, and the
// pointer must not go to cert_MemFree.
CertBlob Blob(std::vector<uint8_t>& v) {
    return CertBlob{static_cast<uint32_t>(v.size()), v.data()};
}

int Make() {
    ::CreateDirectoryA(Folder().c_str(), nullptr);
    SD_API_CONTEXT_NEW set{};
    Check(IssueSet(set, "REF-I001", "cn=홍길동()I001,ou=personal,o=Kestrelia,c=KR") == 1, "issue a set");
    CryptoCoreContext core;
    PointAt(core, set.sign);
    const char text[] = "interop content";
    // The terminating zero is not signed: sizeof(text) is 16, the content is 15 bytes.
    CertBlob data{sizeof(text) - 1, reinterpret_cast<uint8_t*>(const_cast<char*>(text))};
    CertBlob signature{};
    Check(cert_SignData(&core, &data, &signature, 0) == 0 && Write("signed.der", signature), "sign");
    // These two point into set itself, so they are not freed.
    CertBlob cert{set.sign.certificateLength, set.sign.certificate};
    CertBlob key{set.sign.privateKeyLength, set.sign.privateKey};
    CertBlob ca{}, root{}, chain{}, p12{};
    // The && chain writes a blob only after the call that fills it has succeeded.
    Check(cert_GetCaCertififcates(&cert, &ca, &root) == 0 && Write("ca.der", ca) && Write("root.der", root),
          "CA certificates");
    Check(cert_GetCaPubs(&cert, &chain) == 0 &&
              cert_export_p12(kSetPassword, set.sign.subjectDn, &key, &cert, &chain, &p12) == 0 &&
              Write("set.p12", p12),
          "PKCS#12 export");
    // The key goes out as the set holds it, still encrypted under kSetPassword.
    Check(Write("signer.der", cert) && Write("key.p8", key), "certificate and key");
    return failures;
}

int Read() {
    cert_PathValidationOnOff(1);
    for (const char* name : {"openssl-signed.der", "certtool-signed.der"}) {
        std::vector<uint8_t> der = ReadFileBytes(Folder() + "\\" + name);
        CertBlob in = Blob(der), content{};
        CryptoCoreContext core;
        cert_InitContextApp(&core, 0, 0);
        int rc = cert_VerifySignedData(&core, &in, &content);
        std::string got(reinterpret_cast<char*>(content.data), content.length);
        // rfind from position 0 is a prefix test: "host content" followed by a line break passes,
        // "my host content" does not.
        Check(rc == 0 && got.rfind("host content", 0) == 0, name);
        cert_MemFree(content.data);
    }
    struct {
        const char* file;
        const char* password;
    } p12s[] = {{"openssl.p12", "host-pass-1"}, {"certtool.p12", "host-pass-2"}};
    for (const auto& p : p12s) {
        CertBlob key{}, cert{}, kmKey{}, kmCert{};
        // Starting at -1 makes the later check for 0 prove that the import wrote the value.
        int kind = -1;
        std::string file = Folder() + "\\" + p.file;
        int rc = cert_importV2_p12(p.password, p.password, file.c_str(), &key, &cert, &kmKey, &kmCert, &kind);
        uint8_t plain[1536];
        uint32_t plainLength = sizeof plain;
        // The second password given to the import protects the returned key, so the same
        // p.password must open it here. The key is tried only after a good import.
        Check(rc == 0 && kind == 0 && cert.length > 0 &&
                  cert_DecryptPriKey(key.data, key.length, p.password, plain, &plainLength, nullptr) == 0,
              p.file);
        cert_MemFree(key.data);
        cert_MemFree(cert.data);
    }
    std::vector<uint8_t> p8 = ReadFileBytes(Folder() + "\\openssl-seed.p8");
    uint8_t plain[1536];
    uint32_t plainLength = sizeof plain;
    // A missing file reads as an empty vector, so it counts as a failure before the core is
    // called.
    Check(!p8.empty() && cert_DecryptPriKey(p8.data(), static_cast<uint32_t>(p8.size()), "host-pass-3", plain,
                                            &plainLength, nullptr) == 0,
          "openssl pkcs8 -topk8 -v2 seed-cbc");
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "make") == 0) return Make();
    if (argc == 2 && std::strcmp(argv[1], "read") == 0) return Read();
    std::fprintf(stderr, "usage: core_interop make|read\n");
    return 2;
}
