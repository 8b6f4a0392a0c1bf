#include "relay/appsign/app_sign.h"

#include "foundation/records.h"
#include "foundation/deployment.h"
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/owner.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/status_bar.h"
#include "outside/TarvoCM.h"
#include "outside/tvpcgateway.h"
#include "relay/primitives/fixed_text.h"
#include "tarvoif.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarvo::relay {

char AppSignServerAddress[2][kAppSignAddressSize] = {TARVO_APPSIGN_PRIMARY_SERVER,
                                                     TARVO_APPSIGN_SECONDARY_SERVER};
std::uint32_t AppSignServerPort = deployment::kAppSignServerPort;

namespace {

constexpr char kGatewayModule[] = "tvpcgateway.dll";
constexpr int kPublicKeyBufferSize = 4097;
constexpr char kMakingTemporaryKey[] = "임시 키(Key)쌍을 생성중입니다...";
constexpr int kMediumSmartphoneApp = 8;
constexpr int kDnOption = 13;
constexpr int kErrGateway = 1;
constexpr int kErrEncoding = 4;
constexpr int kRefused = -1, kUndecodable = -2;

// Every failure here is reported under the app-signing component. A code of
// ours goes into the report too, so that the host reads it back; without one
// the crypto core's report stays the last.
int Refuse(int code, const char* message, int result = kRefused) {
    if (code)
        ReportFailure(kCompAppLog100, code, message);
    else
        LogErrorReport(kCompAppLog100, 0, message);
    return result;
}

bool IsKnownOpcode(std::uint32_t opcode) {
    return opcode == 1 || opcode == 2 || opcode == 4 || opcode == 7 || opcode == 8;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string Narrow(const wchar_t* text, std::size_t maxChars) {
    std::size_t n = 0;
    while (n < maxChars && text[n]) ++n;
    if (n == 0) return {};
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string FixedText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// The data taken as text: up to its first zero byte, never past its length.
std::string DataText(const PocketkeySignRequest& request) {
    const char* p = reinterpret_cast<const char*>(request.data);
    return std::string(p, strnlen(p, request.dataLength));
}

// A crypto core blob that releases itself.
struct CoreBlob {
    CertBlob blob{0, nullptr};
    ~CoreBlob() { cert_MemFree(blob.data); }
};

std::string Pem(const std::uint8_t* data, std::uint32_t length, bool& ok) {
    char* pem = nullptr;
    ok = tv_if_BIN2PEM(data, length, &pem) == 1 && pem;
    std::string out = ok ? pem : "";
    tv_if_MemFree(pem);
    return out;
}

int SignService(std::uint32_t hostWord, const PocketkeySignRequest& request, std::uint32_t temporaryKey,
                SD_API_CONTEXT_NEW* context, PocketkeySignResult* result) {
    if (!IsKnownOpcode(request.opcode))
        return Refuse(kErrMissingArgument, "tv_if_PocketkeyApp_SignService, incorrect opCode");
    if (!context) return Refuse(kErrMissingArgument, "tv_if_PocketkeyApp_SignService, Context not given");
    if (!request.data || !result)
        return Refuse(kErrMissingArgument, "tv_if_PocketkeyApp_SignService, Data not given");
    SecureZero(&context->sign.password, sizeof context->sign.password);
    DpiUnawareScope dpi;
    CStatusBar progress;

    // The payload, with a temporary key pair's public key when asked.
    std::string payload;
    if (temporaryKey == 1) {
        std::vector<std::uint8_t> publicKey(kPublicKeyBufferSize);
        std::uint32_t publicLength = kPublicKeyBufferSize;
        context->sign.privateKeyLength = sizeof context->sign.privateKey;
        progress.Show(kMakingTemporaryKey, nullptr);
        const int generated =
            cert_GenKeyPair(0, &context->sign.password, context->sign.privateKey,
                            &context->sign.privateKeyLength, publicKey.data(), &publicLength);
        progress.Close();
        if (generated != 0) {
            context->sign.privateKeyLength = 0;
            return Refuse(0, "tv_if_PocketkeyApp_SignService, certapi_GenKeyPair error");
        }
        context->sign.newPassword = context->sign.password;
        bool ok = false;
        std::string pem = Pem(publicKey.data(), publicLength, ok);
        if (!ok) return Refuse(kErrEncoding, "tv_if_PocketkeyApp_SignService, BIN2PEM error");
        payload = "$data=" + DataText(request) + "$pubkey=" + pem;
    } else {
        payload = DataText(request);
    }

    std::string toSign = payload;
    if (request.opcode == 7 || request.opcode == 8) {
        CertBlob in{static_cast<uint32_t>(payload.size()),
                    reinterpret_cast<uint8_t*>(const_cast<char*>(payload.data()))};
        CoreBlob digest;
        bool ok = cert_Hash(TV_HASH_SHA256, &in, &digest.blob) == 0;
        if (ok) toSign = Pem(digest.blob.data, digest.blob.length, ok);
        if (!ok) return Refuse(kErrEncoding, "tv_if_PocketkeyApp_SignService, BIN2PEM error");
    }

    ModuleHandle gateway(::LoadLibraryA(kGatewayModule));
    if (!gateway)
        return Refuse(kErrGateway, "tv_if_PocketkeyApp_SignService, tvpcgatewayd.dll LoadLibrary Error");
    auto find = [&](const char* name) {
        return reinterpret_cast<void*>(::GetProcAddress(gateway.get(), name));
    };
    auto remoteAuth = reinterpret_cast<TvRemoteAuthFn>(find("tvRemoteAuth"));
    if (!remoteAuth)
        return Refuse(kErrGateway,
                      "tv_if_PocketkeyApp_SignService, tvpcgatewayd.dll tvRemoteAuth Loard Error");
    if (!find("tvSignature"))
        return Refuse(kErrGateway,
                      "tv_if_PocketkeyApp_SignService, tvpcgatewayd.dll tvSignature Loard Error");
    auto resultBox = reinterpret_cast<TvResultDataBoxFn>(find("tvResultDataBox"));
    if (!resultBox)
        return Refuse(kErrGateway,
                      "tv_if_PocketkeyApp_SignService, tvpcgatewayd.dll tvResultDataBox Loard Error");

    std::wstring path = Wide(FixedText(request.pathPart1, sizeof request.pathPart1) + "/" +
                             FixedText(request.pathPart2, sizeof request.pathPart2) + "/" +
                             FixedText(request.pathPart3, sizeof request.pathPart3));
    std::wstring server = Wide(AppSignServerAddress[request.serverChoice ? 0 : 1]);
    std::wstring text = Wide(toSign);
    std::wstring optional = Wide(FixedText(request.optionalText, sizeof request.optionalText));
    std::wstring optional2 = request.optionalText2 ? Wide(request.optionalText2) : std::wstring();
    int answer = remoteAuth(
        hostWord, path.c_str(), static_cast<uint32_t>(path.size()), server.c_str(),
        static_cast<uint32_t>(server.size()), AppSignServerPort & 0xFFFF, 0, request.opcode, text.c_str(),
        static_cast<uint32_t>(text.size()), optional.empty() ? nullptr : optional.c_str(),
        static_cast<uint32_t>(optional.size()), static_cast<uint32_t>(Settings.language), 2, request.words[0],
        request.words[1], request.words[2], request.optionalText2 ? optional2.c_str() : nullptr,
        static_cast<uint32_t>(optional2.size()), static_cast<uint32_t>(payload.size()));
    if (answer == 1) return Refuse(kErrCancelled, "tv_if_PocketkeyApp_SignService, App cancel");
    if (answer != 0) return Refuse(kErrGateway, "tv_if_PocketkeyApp_SignService, App not Defined error");

    std::int32_t length = 0;
    resultBox(nullptr, &length);
    if (length <= 0)
        return Refuse(kErrGateway,
                      "tv_if_PocketkeyApp_SignService, tvSignature error (signdata length Zero)");
    std::vector<wchar_t> signedWide(static_cast<std::size_t>(length) + 1, L'\0');
    PocketkeyResultBox box;
    std::memset(&box, 0, sizeof box);
    box.signedText = signedWide.data();
    if (resultBox(&box, &length) != 0)
        return Refuse(kErrGateway, "tv_if_PocketkeyApp_SignService, tvSignature error");
    signedWide.back() = L'\0';

    std::string signedText = Narrow(signedWide.data(), signedWide.size());
    std::vector<char> textBuffer(signedText.begin(), signedText.end());
    textBuffer.push_back('\0');
    const std::size_t n = textBuffer.size();
    std::string encoded =
        (request.opcode == 4 || request.opcode == 8) ? MsgGetToken(signedText.c_str(), "$data=") : signedText;
    std::uint8_t* der = nullptr;
    std::uint32_t derLength = 0;
    if (tv_if_PEM2BIN(encoded.c_str(), &der, &derLength) != 1)
        return Refuse(kErrEncoding, "tv_if_PocketkeyApp_SignService, PEM2BIN error", kUndecodable);
    CoreBlob certificate;
    int rc = cert_GetCertFromSign(der, derLength, &certificate.blob);
    tv_if_MemFree(der);
    if (rc != 0)
        return Refuse(0, "tv_if_PocketkeyApp_SignService, certapi_GetCertFromSign error", kUndecodable);
    if (certificate.blob.length > sizeof context->sign.certificate)
        return Refuse(kErrTooLong, "tv_if_PocketkeyApp_SignService, certificate too long", kUndecodable);

    std::memcpy(context->sign.certificate, certificate.blob.data, certificate.blob.length);
    context->sign.certificateLength = certificate.blob.length;
    context->sign.medium = kMediumSmartphoneApp;
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof *info);
    std::string dn;
    if (ReadCertificateInfo(certificate.blob.data, certificate.blob.length, info.get(), kDnOption) == 1)
        dn = FixedText(info->subjectDn, sizeof info->subjectDn);
    PutFixedText(context->sign.subjectDn, dn);
    PutFixedText(context->sign.operationText, dn);

    if (request.opcode == 7 || request.opcode == 8) {
        if (FillSignTemplate(textBuffer.data(), n, reinterpret_cast<const std::uint8_t*>(payload.data()),
                             payload.size(), request.opcode == 8 ? 1 : 0) != 0)
            return Refuse(kErrTooLong, "tv_if_PocketkeyApp_SignService, signed template does not fit",
                          kUndecodable);
    }

    auto* copy = static_cast<char*>(std::malloc(n));
    if (!copy) return Refuse(kErrNoMemory, "tv_if_PocketkeyApp_SignService, memory", kRefused);
    std::memcpy(copy, textBuffer.data(), n);
    result->signedText = copy;
    result->signedLength = static_cast<uint32_t>(n);
    PutFixedText(result->subjectDn, dn);
    PutFixedText(result->text1, Narrow(box.text1, 30));
    PutFixedText(result->text2, Narrow(box.text2, 30));
    result->word1 = box.word1;
    result->word2 = box.word2;
    PutFixedText(result->text3, Narrow(box.text3, 10));
    return 0;
}

} // namespace
} // namespace tarvo::relay

using namespace tarvo;
using namespace tarvo::relay;

int TV_IF_CALL tv_if_PocketkeyApp_SignService(uint32_t hostWord, PocketkeySignRequest request,
                                              uint32_t temporaryKey, SD_API_CONTEXT_NEW* context,
                                              PocketkeySignResult* result) {
    return ExportBarrier("tv_if_PocketkeyApp_SignService", -1,
                         [&] { return SignService(hostWord, request, temporaryKey, context, result); });
}

int TV_IF_CALL tv_if_Set_AppSignServiceSerVerIPNPort(uint32_t which, const char* server, uint32_t port) {
    return ExportBarrier("tv_if_Set_AppSignServiceSerVerIPNPort", -1, [&] {
        if (!server || !server[0] || std::strlen(server) >= kAppSignAddressSize) return -1;
        char(&slot)[kAppSignAddressSize] = AppSignServerAddress[which ? 0 : 1];
        std::memset(slot, 0, sizeof slot);
        std::strcpy(slot, server);
        AppSignServerPort = port;
        return 0;
    });
}

int TV_IF_CALL tv_if_MsgGetToken(const char* message, const char* key, char** out) {
    return ExportBarrier("tv_if_MsgGetToken", 0, [&] {
        if (!out) return 0;
        std::string value = MsgGetToken(message, key);
        auto* copy = static_cast<char*>(std::calloc(value.size() + 1, 1));
        if (copy) std::memcpy(copy, value.data(), value.size());
        *out = copy;
        return 0;
    });
}
