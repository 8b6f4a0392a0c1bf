// Crypto core stand-in: development only, not shipped.
#include "outside/TarvoCM.h"

extern "C" {
void __cdecl cert_MemFree(void*) {}
int __cdecl cert_Pem2Bin(const char*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
char* __cdecl cert_Bin2Pem(const CertBlob*) {
    return nullptr;
}
int __cdecl cert_encode_utf8(const char*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_decode_utf8(const char*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_Hash(int, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_InitContextApp(CryptoCoreContext*, uint32_t, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_setApiCompMode(int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_getApiCompMode(void) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_SetEnvPath(const char*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_SetPasswdCheckCount(int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_BillSetData(const char*, int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl CMP_SetLanguage(int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl CMP_SetCmpConfig(const char*, int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_PathValidationOnOff(int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_DecryptPriKey(const uint8_t*, uint32_t, const char*, uint8_t*, uint32_t*, KeyRandomInfo*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_DecryptPriKeyWithPassLen(const uint8_t*, uint32_t, const char*, uint32_t, uint8_t*,
                                          uint32_t*, KeyRandomInfo*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_EncryptPriKey(const uint8_t*, uint32_t, const KeyRandomInfo*, const char*, uint8_t*,
                               uint32_t*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_EncryptPriKeyV15(const uint8_t*, uint32_t, int, const char*, uint8_t*, uint32_t*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetEncryptedPassword(const char*, PasswordValue*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetDecryptedPassword(const PasswordValue*, char*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GenKeyPair(int, PasswordValue*, uint8_t*, uint32_t*, uint8_t*, uint32_t*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_ExtractSignCertificateInfo(const uint8_t*, uint32_t, CertificateInfo*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_ExtractSignCertificateInfo_Option(const uint8_t*, uint32_t, CertificateInfo*, int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_ExtractSignCertificateInfoExtensionFlag(const uint8_t*, uint32_t, CertificateInfo*, int,
                                                         int) {
    return TV_CORE_ERR_CRYPTO;
}
char* __cdecl cert_CaHomeDirectory(uint32_t, int, int) {
    return nullptr;
}
uint32_t __cdecl cert_GetCaNameFromDn(const char*, char*) {
    return TV_CA_UNKNOWN;
}
int __cdecl cert_CheckCertificateValidation(const CertBlob*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetCertificateFromDS(const char*, int, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetCaPubs(const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetCaCertififcates(const CertBlob*, CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetPolicyQualifierInfo(const CertBlob*, PolicyQualifierNode*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetCertFromSign(const uint8_t*, uint32_t, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetCertificateCRLs(const CertBlob*, CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_download_crl(const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_verifyTrustedToken(const CertBlob*, const char*, const char*, const char*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_SignData(CryptoCoreContext*, const CertBlob*, CertBlob*, int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_SignData_notEncode(CryptoCoreContext*, const CertBlob*, CertBlob*, int) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_CMSSignDataInfo(CryptoCoreContext*, const CertBlob*, CertBlob*, uint32_t, const CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_SignFile(CryptoCoreContext*, const char*, const char*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedData(CryptoCoreContext*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedData_Ext(CryptoCoreContext*, const CertBlob*, CertBlob*, SignerVerifyRecord*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_CMSVerifySignedDataInfo(CryptoCoreContext*, int, const CertBlob*, CertBlob*, uint32_t,
                                         SignerVerifyRecord*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedDataAndGetPubKey(CryptoCoreContext*, const CertBlob*, CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedDataUsingPubKey(CryptoCoreContext*, const CertBlob*, CertBlob*,
                                             const CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifyData_notDecode(CryptoCoreContext*, const CertBlob*, const CertBlob*, const CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedFile(CryptoCoreContext*, const char*, uint32_t, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifySignedFileWithSignature(CryptoCoreContext*, const CertBlob*, const char*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_EncryptData(CryptoCoreContext*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_DecryptData(CryptoCoreContext*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_EncryptDataByCert(const CertBlob*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_DecryptDataByKey(const CertBlob*, const char*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_GetSessionKey(CryptoCoreContext*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_Encrypt(CryptoCoreContext*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_Decrypt(CryptoCoreContext*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_EncryptFile(CryptoCoreContext*, const char*, const char*, const char*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_DecryptFile(CryptoCoreContext*, const char*, const char*, const char*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_Get_VID_Information(const CertBlob*, int*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_Get_R_Information(const CertBlob*, const CertBlob*, const char*, KeyRandomInfo*,
                                   IdentityInfo*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_R_idn_Hash(uint32_t, int, const KeyRandomInfo*, const char*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifyECertWithR(const KeyRandomInfo*, const char*, const CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_VerifyECertWith1Hash(const CertBlob*, const CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_IdentifyCertificate(const CertBlob*, const CertBlob*, const char*, const char*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_importV2_p12(const char*, const char*, const char*, CertBlob*, CertBlob*, CertBlob*,
                              CertBlob*, int*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_import_p12(const char*, const CertBlob*, CertBlob*, CertBlob*, int, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_export_p12(const char*, const char*, const CertBlob*, const CertBlob*, const CertBlob*,
                            CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_exportV2_p12(const char*, const char*, const char*, const CertBlob*, const CertBlob*,
                              const CertBlob*, const CertBlob*, const CertBlob*, CertBlob*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_HSM_LibManager(int, TokenLibRequest*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_USIM_LibManager(int, TokenLibRequest*, uint32_t) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_HSM_read(TokenLibRequest*, int, const char* const*, uint8_t**, uint32_t*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_USIM_read(TokenLibRequest*, int, const char* const*, uint8_t**, uint32_t*) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_HSM_ObjectManager(const uint8_t*, uint32_t, const char*, uint32_t*, uint8_t**) {
    return TV_CORE_ERR_CRYPTO;
}
int __cdecl cert_export_HSM(const char*, const CertBlob*, const CertBlob*, int) {
    return TV_CORE_ERR_CRYPTO;
}
uint32_t __cdecl CMP_CertManager_Issue(SD_API_CONTEXT_NEW*, void*) {
    return 0;
}
uint32_t __cdecl CMP_CertManager_KeyNew(SD_API_CONTEXT_NEW*, void*) {
    return 0;
}
uint32_t __cdecl CMP_CertManager_CertNew(SD_API_CONTEXT_NEW*, void*) {
    return 0;
}
uint32_t __cdecl CMP_CertManager_Suspend(SD_API_CONTEXT_NEW*, void*) {
    return 0;
}
uint32_t __cdecl CMP_CertManager_Revoke(SD_API_CONTEXT_NEW*, void*) {
    return 0;
}
int __cdecl CMP_CertManagerConfirm(uint32_t, int, int) {
    return TV_CORE_ERR_CRYPTO;
}
}
