/* The crypto core TarvoCM.dll: key pairs, signatures, ciphers, certificate
 * parsing and path validation, PKCS#12, security tokens and the protocol with
 * the certification authority (CA). The library does no cryptography of its
 * own: everything below is reached through this module's imports.
 *
 * Conventions shared by every call:
 *   - cdecl; results are 0 for success and a non-zero code for failure, except
 *     where a call says otherwise (the certificate-information extractions
 *     return 1 for success; the CA calls return a result handle or 0);
 *   - every failure is also written, with its code and a message, to the
 *     shared Error Report key (read back with ReadLastErrorReport);
 *   - blobs, texts and nodes the core allocates are released with
 *     cert_MemFree; a CertBlob the core fills owns its data;
 *   - a password argument (const char*) is either a PasswordValue (its first
 *     byte 0, 2, 3, 4 or 6 tells the form) or plain NUL-terminated text (any
 *     other first byte); the core tells them apart itself;
 *   - DN texts are CP949, most specific part first, with lower-case keys:
 *     "cn=...,ou=...,o=...,c=KR";
 *   - every length the caller gives for a buffer is its capacity; the core
 *     never writes past it and fails with TV_CORE_ERR_TOO_LONG instead.
 */
#ifndef TARVO_OUTSIDE_TARVOCM_H
#define TARVO_OUTSIDE_TARVOCM_H

#include "tarvoif.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* ---------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------- */

/* Request of the token calls (324 bytes), zero-filled by its maker. */
typedef struct TokenLibRequest {
    char driver[260];     /* PKCS#11 or USIM driver module name */
    uint32_t resultFlags; /* TV_TOKEN_PIN_FROM_CORE when the core took the PIN itself */
    PasswordValue pin;
    uint8_t reserved1[7];
    uint32_t tokenId; /* listing */
    int32_t setCount; /* listing */
    uint32_t reserved2;
    uint32_t option; /* TV_TOKEN_OPTION_BIO for a biometric driver */
    uint32_t site;   /* site word (USIM login) */
} TokenLibRequest;
TV_IF_ASSERT(sizeof(TokenLibRequest) == 324, "TokenLibRequest is 324 bytes");
TV_IF_ASSERT(offsetof(TokenLibRequest, resultFlags) == 260, "resultFlags");
TV_IF_ASSERT(offsetof(TokenLibRequest, pin) == 264, "pin");
TV_IF_ASSERT(offsetof(TokenLibRequest, tokenId) == 304, "tokenId");
TV_IF_ASSERT(offsetof(TokenLibRequest, setCount) == 308, "setCount");
TV_IF_ASSERT(offsetof(TokenLibRequest, option) == 316, "option");
TV_IF_ASSERT(offsetof(TokenLibRequest, site) == 320, "site");
#define TV_TOKEN_PIN_FROM_CORE 0x10000u
#define TV_TOKEN_OPTION_BIO 16u

/* Operations of cert_HSM_LibManager and cert_USIM_LibManager. */
#define TV_TOKEN_LOGIN 0
#define TV_TOKEN_LIST 1
#define TV_TOKEN_END_SESSION 9
#define TV_TOKEN_SPACE_CHECK 0x4000000 /* answers TV_P11_DEVICE_MEMORY when no set fits */
/* Each item buffer of cert_HSM_read / cert_USIM_read holds this many bytes
 * when its length is 0 on entry. */
#define TV_TOKEN_ITEM_SIZE 2048u

/* Work record of the extended verification (2,316 bytes). */
typedef struct SignerVerifyRecord {
    uint32_t word;              /* the host's input word */
    uint8_t signerResult[260];  /* out: the signer's subject DN, NUL-terminated */
    uint32_t certificateLength; /* out */
    uint8_t certificate[2048];  /* out: the signer's certificate (DER) */
} SignerVerifyRecord;
TV_IF_ASSERT(sizeof(SignerVerifyRecord) == 2316, "SignerVerifyRecord is 2,316 bytes");
TV_IF_ASSERT(offsetof(SignerVerifyRecord, certificateLength) == 264, "certificateLength");

/* One certificate policy with its qualifiers; the first node is the
 * caller's, further nodes are the core's (each released with cert_MemFree). */
typedef struct PolicyQualifierNode {
    uint32_t hasQualifiers;
    char oid[64];
    char notice[512]; /* user notice explicit text, CP949 */
    char cps[260];    /* CPS address */
    struct PolicyQualifierNode* next;
} PolicyQualifierNode;
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4
TV_IF_ASSERT(sizeof(PolicyQualifierNode) == 844, "PolicyQualifierNode is 844 bytes");
#endif

/* CA ids of cert_CaHomeDirectory and cert_GetCaNameFromDn (the own CA is
 * TV_CA_OWN = 0; others are its sibling folders). */
#define TV_CA_ANY 0x20000000u     /* the folder shared by every CA (root certificates) */
#define TV_CA_UNKNOWN 0xFFFFFFFFu /* cert_GetCaNameFromDn: no CA of ours */
/* Positions of cert_CaHomeDirectory: 0 standard, 1 older layout, 3 the CA's
 * own files (its "Pubs" folder lies below), 4 a further folder. */

/* Options of cert_CheckCertificateValidation (bits). Callers name what they
 * care about; every validation checks the chain up to a root installed in
 * the shared roots folder (cert_CaHomeDirectory(TV_CA_ANY, 3, 3)), the
 * validity period and, for the CA's own certificates, revocation. */
#define TV_VALIDATE_CHAIN 0x2u      /* chain up to an installed root */
#define TV_VALIDATE_DATES 0x4u      /* validity period */
#define TV_VALIDATE_REVOCATION 0x8u /* the CA's revocation list */
#define TV_VALIDATE_KM 0x80000000u  /* a key-management certificate */

/* Token results: those of PKCS#11, and the core's own. */
enum {
    TV_P11_OK = 0,
    TV_P11_USIM_CANCELLED = 1,
    TV_P11_ARGUMENTS_BAD = 7,
    TV_P11_DEVICE_MEMORY = 49,
    TV_P11_PIN_INCORRECT = 160,
    TV_P11_PIN_LEN_RANGE = 162,
    TV_P11_PIN_EXPIRED = 163,
    TV_P11_PIN_LOCKED = 164,
    TV_P11_TOKEN_NOT_PRESENT = 224,
    TV_P11_USER_ALREADY_LOGGED_IN = 256,
    TV_P11_USER_NOT_LOGGED_IN = 257,
    TV_P11_TWO_TOKENS = 7101
};

/* The core's error codes (also in the Error Report key). */
enum {
    TV_CORE_ERR_ARGUMENT = 3,
    TV_CORE_ERR_TOO_LONG = 1008,
    TV_CORE_ERR_CERT_EXPIRED = 2001,
    TV_CORE_ERR_CERT_NOT_YET_VALID = 2002,
    TV_CORE_ERR_FILE_MISSING = 2019,
    TV_CORE_ERR_FILE_READ = 2021,
    TV_CORE_ERR_FILE_WRITE = 2022,
    TV_CORE_ERR_NO_MEMORY = 2024,
    TV_CORE_ERR_WRONG_PASSWORD = 2032,
    TV_CORE_ERR_BAD_DATA = 2040,  /* unreadable certificate, key, message or file */
    TV_CORE_ERR_CRYPTO = 2050,    /* a cryptographic operation failed */
    TV_CORE_ERR_SIGNATURE = 2060, /* the signature does not verify */
    TV_CORE_ERR_CERT_REVOKED = 2071,
    TV_CORE_ERR_CERT_SUSPENDED = 2072,
    TV_CORE_ERR_CHAIN = 2073,           /* the chain does not verify up to a root */
    TV_CORE_ERR_NO_CRL = 2074,          /* no usable revocation list */
    TV_CORE_ERR_PUBS_STALE = 2075,      /* the CA certificates held locally are stale */
    TV_CORE_ERR_CA_CERT_MISSING = 2076, /* the issuer's certificate is not held locally */
    TV_CORE_ERR_KEY_USAGE = 2077,
    TV_CORE_ERR_NOT_FOUND = 2078, /* the directory holds no such entry */
    TV_CORE_ERR_IDENTITY = 2082,  /* the identity value does not match */
    TV_CORE_ERR_NO_SET = 2083,    /* the context names no usable set */
    TV_CORE_ERR_ALGORITHM = 2208,
    TV_CORE_ERR_PASSWORD_LIMIT = 2417,
    TV_CORE_ERR_CA_REFUSED = 2601,    /* reference number, authorisation code or state refused */
    TV_CORE_ERR_CA_HANDLE = 2602,     /* unknown or finished CA result handle */
    TV_CORE_ERR_CA_UNREACHABLE = 2603 /* no CA answers at the configured address */
};

#pragma pack(pop)

/* ---------------------------------------------------------------------------
 * Memory and encodings
 * ------------------------------------------------------------------------- */

/* Releases anything the core allocated (blob data, texts, policy nodes). */
void __cdecl cert_MemFree(void* p);
/* PEM (with or without header lines) or bare Base64 to bytes. */
int __cdecl cert_Pem2Bin(const char* pem, CertBlob* out);
/* Bytes to a Base64 text without line breaks or header lines; null on failure. */
char* __cdecl cert_Bin2Pem(const CertBlob* in);
/* CP949 text to UTF-8 and back; out receives the text and its length (without
 * the terminator, which follows the data). */
int __cdecl cert_encode_utf8(const char* text, CertBlob* out);
int __cdecl cert_decode_utf8(const char* utf8, CertBlob* out);
/* Digest of data into out (TV_HASH_*). */
int __cdecl cert_Hash(int algorithm, const CertBlob* data, CertBlob* out);

/* ---------------------------------------------------------------------------
 * Set-up
 * ------------------------------------------------------------------------- */

/* Sets up a zero-filled context; application and options are kept. */
int __cdecl cert_InitContextApp(CryptoCoreContext* context, uint32_t application, uint32_t options);
/* Compatibility mode: 1 lists only the own CA's certificates. */
int __cdecl cert_setApiCompMode(int mode);
int __cdecl cert_getApiCompMode(void);
/* Folder of the core's companion files; null or "" resets it. */
int __cdecl cert_SetEnvPath(const char* path);
/* Wrong-password limit per process: a limit of 0 means none; -1 queries and
 * returns the limit, any other value sets it and returns 0. */
int __cdecl cert_SetPasswdCheckCount(int limit);
/* Records a billing line ("/setdata=&opc=...") for the CA. */
int __cdecl cert_BillSetData(const char* text, int flags);
/* Language of the core's messages: 0 Korean, 1 English. */
int __cdecl CMP_SetLanguage(int language);
/* Address of the CA service ("host" or "host:port"); null or "" restores the
 * default (loopback). */
int __cdecl CMP_SetCmpConfig(const char* address, int port);
/* Path validation of signers in the verify calls: 1 on (default), 0 off. */
int __cdecl cert_PathValidationOnOff(int on);

/* ---------------------------------------------------------------------------
 * Keys and passwords
 * ------------------------------------------------------------------------- */

/* Decrypts an encrypted PKCS#8 key. *plainLength is out's capacity on entry
 * and the key's length on return; r (optional) receives R. Wrong passwords
 * count against the limit (TV_CORE_ERR_WRONG_PASSWORD, then
 * TV_CORE_ERR_PASSWORD_LIMIT). */
int __cdecl cert_DecryptPriKey(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                               uint32_t* plainLength, KeyRandomInfo* r);
/* The same with an explicit password length (the password is raw bytes). */
int __cdecl cert_DecryptPriKeyWithPassLen(const uint8_t* key, uint32_t keyLength, const char* password,
                                          uint32_t passwordLength, uint8_t* plain, uint32_t* plainLength,
                                          KeyRandomInfo* r);
/* Encrypts a plain key (PKCS#8 DER) under password with R as an attribute
 * (r may be null or of kind TV_R_NONE: no attribute). *outLength is out's
 * capacity on entry. */
int __cdecl cert_EncryptPriKey(const uint8_t* plain, uint32_t plainLength, const KeyRandomInfo* r,
                               const char* password, uint8_t* out, uint32_t* outLength);
/* The older form without R (reserved must be 0). */
int __cdecl cert_EncryptPriKeyV15(const uint8_t* plain, uint32_t plainLength, int reserved,
                                  const char* password, uint8_t* out, uint32_t* outLength);
/* A password text (at most 32 bytes) into its encrypted PasswordValue
 * (TV_PASSWORD_ENC16 for texts up to 15 bytes, else TV_PASSWORD_ENC32); the
 * form is only good for this user. */
int __cdecl cert_GetEncryptedPassword(const char* plain, PasswordValue* out);
/* Any PasswordValue back into text; size is out's capacity. */
int __cdecl cert_GetDecryptedPassword(const PasswordValue* value, char* out, uint32_t size);
/* Makes an RSA-2048 key pair: the private key encrypted under password
 * (a random password is made and stored there when it is empty), the public
 * key as DER SubjectPublicKeyInfo. Lengths are capacities on entry. */
int __cdecl cert_GenKeyPair(int kind, PasswordValue* password, uint8_t* key, uint32_t* keyLength,
                            uint8_t* publicKey, uint32_t* publicKeyLength);

/* ---------------------------------------------------------------------------
 * Certificates
 * ------------------------------------------------------------------------- */

/* Parse a DER certificate into info (cleared first); 1 success, 0 failure. */
int __cdecl cert_ExtractSignCertificateInfo(const uint8_t* der, uint32_t length, CertificateInfo* info);
int __cdecl cert_ExtractSignCertificateInfo_Option(const uint8_t* der, uint32_t length, CertificateInfo* info,
                                                   int option);
/* Adds the extension texts chosen by flags (TV_CERTEXT_*) to info without
 * clearing the rest; mode 1. 1 success, 0 failure. */
int __cdecl cert_ExtractSignCertificateInfoExtensionFlag(const uint8_t* der, uint32_t length,
                                                         CertificateInfo* info, int mode, int flags);
/* Home folder of a CA's certificate sets on a medium (MediumCode), or null
 * when there is none; the text is the core's. */
char* __cdecl cert_CaHomeDirectory(uint32_t caId, int medium, int position);
/* CA id of a DN (by its "o=" part); name (64 bytes, optional) receives the
 * CA's name. TV_CA_UNKNOWN when no CA of ours issued it. */
uint32_t __cdecl cert_GetCaNameFromDn(const char* dn, char* name);
/* Validates a certificate (TV_VALIDATE_*): 0 valid, else the code. */
int __cdecl cert_CheckCertificateValidation(const CertBlob* certificate, uint32_t options);
/* Fetches a certificate by subject DN from the CA's directory (id 0 the
 * signing certificate, 1 the key-management one). */
int __cdecl cert_GetCertificateFromDS(const char* dn, int id, CertBlob* out);
/* The certificates of a certificate's chain, issuer first, as concatenated
 * DER (for PKCS#12). */
int __cdecl cert_GetCaPubs(const CertBlob* certificate, CertBlob* caCertificates);
/* The issuing CA's certificate and the root's, fetched and held locally. */
int __cdecl cert_GetCaCertififcates(const CertBlob* certificate, CertBlob* caCertificate,
                                    CertBlob* rootCertificate);
/* The certificate's policies: first is filled, further nodes are chained. */
int __cdecl cert_GetPolicyQualifierInfo(const CertBlob* certificate, PolicyQualifierNode* first);
/* The signer's certificate of a CMS SignedData. */
int __cdecl cert_GetCertFromSign(const uint8_t* signedData, uint32_t length, CertBlob* certificate);
/* Revocation lists of a CA (null: the own CA): first the list of revoked CA
 * certificates, second the list of revoked user certificates (DER). */
int __cdecl cert_GetCertificateCRLs(const CertBlob* caCertificate, CertBlob* authorityList,
                                    CertBlob* userList);
/* The revocation list that covers a certificate (DER). */
int __cdecl cert_download_crl(const CertBlob* certificate, CertBlob* crl);
/* Judges a token driver: the SignatureToken file must be a CMS signature over
 * the driver file by a certificate that chains to root. */
int __cdecl cert_verifyTrustedToken(const CertBlob* root, const char* driver, const char* signatureFile,
                                    const char* programs);

/* ---------------------------------------------------------------------------
 * Signing, verification, ciphers
 * ------------------------------------------------------------------------- */

/* DER CMS SignedData (SHA-256) over data with the content and the signer's
 * certificate inside, signed with the context's set. A non-zero withR adds R
 * as an unsigned attribute. */
int __cdecl cert_SignData(CryptoCoreContext* context, const CertBlob* data, CertBlob* out, int withR);
/* Bare PKCS#1 v1.5 signature with SHA-256 (flags 0). */
int __cdecl cert_SignData_notEncode(CryptoCoreContext* context, const CertBlob* data, CertBlob* signature,
                                    int flags);
/* CMS SignedData with options (TV_CMS_*); extraCertificates (concatenated
 * DER, may be null) go into the certificate set. */
int __cdecl cert_CMSSignDataInfo(CryptoCoreContext* context, const CertBlob* data, CertBlob* out,
                                 uint32_t flags, const CertBlob* extraCertificates);
#define TV_CMS_DETACHED 0x1u
/* Signs a file into a file of DER CMS SignedData (flags: TV_CMS_*). */
int __cdecl cert_SignFile(CryptoCoreContext* context, const char* inFile, const char* outFile,
                          uint32_t flags);

/* Verifies a SignedData and gives its content. */
int __cdecl cert_VerifySignedData(CryptoCoreContext* context, const CertBlob* in, CertBlob* content);
/* The same; record (optional) receives the signer. */
int __cdecl cert_VerifySignedData_Ext(CryptoCoreContext* context, const CertBlob* in, CertBlob* content,
                                      SignerVerifyRecord* record);
/* CMS verification (mode 1: content inside; 2: detached, content in
 * content); record (optional) receives the signer. */
int __cdecl cert_CMSVerifySignedDataInfo(CryptoCoreContext* context, int mode, const CertBlob* in,
                                         CertBlob* content, uint32_t flags, SignerVerifyRecord* record);
/* Verifies and gives the signer's public key (DER SubjectPublicKeyInfo). */
int __cdecl cert_VerifySignedDataAndGetPubKey(CryptoCoreContext* context, const CertBlob* in,
                                              CertBlob* content, CertBlob* publicKey);
/* Verifies with a given public key (DER SubjectPublicKeyInfo), ignoring the
 * certificates inside. */
int __cdecl cert_VerifySignedDataUsingPubKey(CryptoCoreContext* context, const CertBlob* in,
                                             CertBlob* content, const CertBlob* publicKey);
/* Verifies a bare signature (cert_SignData_notEncode) over data with a
 * certificate (null: the context's set's). */
int __cdecl cert_VerifyData_notDecode(CryptoCoreContext* context, const CertBlob* data,
                                      const CertBlob* signature, const CertBlob* certificate);
/* Verifies a signed file; content (optional) receives the content. */
int __cdecl cert_VerifySignedFile(CryptoCoreContext* context, const char* signedFile, uint32_t flags,
                                  CertBlob* content);
/* Verifies a detached signature over a file. */
int __cdecl cert_VerifySignedFileWithSignature(CryptoCoreContext* context, const CertBlob* signature,
                                               const char* file, uint32_t flags);

/* CMS EnvelopedData (AES-256-CBC) for the certificate of the context's set,
 * and back. */
int __cdecl cert_EncryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
int __cdecl cert_DecryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
/* CMS EnvelopedData for a given certificate. */
int __cdecl cert_EncryptDataByCert(const CertBlob* certificate, const CertBlob* in, CertBlob* out);
/* Opens EnvelopedData with a given encrypted key and its password. */
int __cdecl cert_DecryptDataByKey(const CertBlob* key, const char* password, const CertBlob* in,
                                  CertBlob* out);
/* A fresh SEED session key in the context; then cert_Encrypt and
 * cert_Decrypt cipher with it (SEED-CBC, PKCS#7 padding). */
int __cdecl cert_GetSessionKey(CryptoCoreContext* context);
int __cdecl cert_Encrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
int __cdecl cert_Decrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
/* Files of CMS EnvelopedData: with a password, for a password recipient
 * (PBKDF2); without one, for the context's set. */
int __cdecl cert_EncryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                             const char* outFile);
int __cdecl cert_DecryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                             const char* outFile);

/* ---------------------------------------------------------------------------
 * Identity values (the holder's registration number bound to a certificate
 * through R)
 * ------------------------------------------------------------------------- */

/* present := 1 when the certificate carries an identity value. */
int __cdecl cert_Get_VID_Information(const CertBlob* certificate, int* present);
/* R of a set (decrypting the key with password) and, optionally, the
 * identity's details. */
int __cdecl cert_Get_R_Information(const CertBlob* certificate, const CertBlob* key, const char* password,
                                   KeyRandomInfo* r, IdentityInfo* info);
/* The holder's one-time hash H(number, R) with algorithm (TV_HASH_*); rounds 1. */
int __cdecl cert_R_idn_Hash(uint32_t algorithm, int rounds, const KeyRandomInfo* r, const char* number,
                            CertBlob* hash);
/* 0 when number and R give the certificate's identity value. */
int __cdecl cert_VerifyECertWithR(const KeyRandomInfo* r, const char* number, const CertBlob* certificate);
/* 0 when a one-time hash of cert_R_idn_Hash gives the identity value. */
int __cdecl cert_VerifyECertWith1Hash(const CertBlob* certificate, const CertBlob* hash);
/* 0 when number belongs to the set (key decrypted with password). */
int __cdecl cert_IdentifyCertificate(const CertBlob* certificate, const CertBlob* key, const char* password,
                                     const char* number);

/* ---------------------------------------------------------------------------
 * PKCS#12
 * ------------------------------------------------------------------------- */

/* Reads a PKCS#12 file (macPassword opens it, keyPassword protects the keys
 * handed out as encrypted PKCS#8). kind: 0 signing pair, 1 key-management
 * pair only, 5 both. */
int __cdecl cert_importV2_p12(const char* macPassword, const char* keyPassword, const char* file,
                              CertBlob* signKey, CertBlob* signCertificate, CertBlob* kmKey,
                              CertBlob* kmCertificate, int* kind);
/* The same from memory, one pair; caCertificates (optional) receives the rest. */
int __cdecl cert_import_p12(const char* password, const CertBlob* pkcs12, CertBlob* key,
                            CertBlob* certificate, int flags, CertBlob* caCertificates);
/* Standard PKCS#12 (AES-256, PBKDF2, SHA-256 MAC) of a pair whose key is
 * encrypted under password; caCertificates may be null. */
int __cdecl cert_export_p12(const char* password, const char* friendlyName, const CertBlob* key,
                            const CertBlob* certificate, const CertBlob* caCertificates, CertBlob* out);
/* The same with a second pair (kmKey and kmCertificate may be null). */
int __cdecl cert_exportV2_p12(const char* macPassword, const char* keyPassword, const char* friendlyName,
                              const CertBlob* key, const CertBlob* certificate, const CertBlob* kmKey,
                              const CertBlob* kmCertificate, const CertBlob* caCertificates, CertBlob* out);

/* ---------------------------------------------------------------------------
 * Security tokens and USIMs (results: TV_P11_*)
 * ------------------------------------------------------------------------- */

int __cdecl cert_HSM_LibManager(int operation, TokenLibRequest* request, uint32_t flags);
int __cdecl cert_USIM_LibManager(int operation, TokenLibRequest* request, uint32_t flags);
/* Reads the items of set tokenIndex of the logged-in token; lengths are
 * capacities on entry (0: TV_TOKEN_ITEM_SIZE) and item lengths on return;
 * names is ended by a null. */
int __cdecl cert_HSM_read(TokenLibRequest* request, int tokenIndex, const char* const* names,
                          uint8_t** buffers, uint32_t* lengths);
int __cdecl cert_USIM_read(TokenLibRequest* request, int slot, const char* const* names, uint8_t** buffers,
                           uint32_t* lengths);
/* Acts on a set's objects by its key reference: "D" deletes them, "ER" reads
 * R into *data (the core's). */
int __cdecl cert_HSM_ObjectManager(const uint8_t* keyReference, uint32_t referenceLength, const char* command,
                                   uint32_t* length, uint8_t** data);
/* Writes a pair onto the logged-in token (km 1: the key-management pair);
 * the key is decrypted with password. */
int __cdecl cert_export_HSM(const char* password, const CertBlob* key, const CertBlob* certificate, int km);

/* ---------------------------------------------------------------------------
 * The certification authority
 * ------------------------------------------------------------------------- */

/* Each takes the result context (its signing block names the set, and for an
 * issue the reference number, authorisation code and new password), writes
 * the new set to the hard disk and into the context, and returns a result
 * handle, or 0 with the code in the Error Report key. */
uint32_t __cdecl CMP_CertManager_Issue(SD_API_CONTEXT_NEW* context, void* parentWindow);
uint32_t __cdecl CMP_CertManager_KeyNew(SD_API_CONTEXT_NEW* context, void* parentWindow);
uint32_t __cdecl CMP_CertManager_CertNew(SD_API_CONTEXT_NEW* context, void* parentWindow);
uint32_t __cdecl CMP_CertManager_Suspend(SD_API_CONTEXT_NEW* context, void* parentWindow);
uint32_t __cdecl CMP_CertManager_Revoke(SD_API_CONTEXT_NEW* context, void* parentWindow);
/* Ends a result and frees its handle. Issue, key renewal and certificate
 * renewal are made final with commit 1 (the CA's records change only now) and
 * abandoned with 0; suspension and revocation took effect at once and are
 * ended with (handle, 0, 0). Non-zero on success. */
int __cdecl CMP_CertManagerConfirm(uint32_t handle, int commit, int release);

#ifdef __cplusplus
}
#endif

#endif
