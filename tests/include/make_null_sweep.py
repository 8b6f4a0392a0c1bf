#!/usr/bin/env python3
"""Writes the host sweep's table of exports from the public header.

    make_null_sweep.py tarvoif.h OUTPUT.inc

For every tv_if_ export it emits one entry: the name, how its result reads
(which values are failures), one descriptor per argument (what a host hands
there and how large it is) and a caller that takes the arguments as words.
Sizes the header gives only in words are in the tables below; every other
pointer argument is the record its type names.
"""
import re
import sys

# Buffers the header sizes in its text: (export, argument) -> bytes.
TEXT_OUT = {
    ("tv_if_GetRemovableList", "out"): 105,
    ("tv_if_Cloud_GetCurrentUserID", "out"): 128,
    ("tv_if_cert_GetCaNameFromDn", "name"): 64,
    ("tv_if_DnExtract", "out"): 256,
    ("tv_if_GetEncryptedPasswordB64", "out"): 64,
    ("tv_if_GetMacAddress", "out"): 64,
}
OPAQUE_RECORD = {
    "tv_if_SessionCreate": 1024,
    "tv_if_SessionDelete": 1024,
    "tv_if_SessionPutData": 1024,
    "tv_if_SessionGetData": 1024,
    "tv_if_cert_CMSVerifySignedDataInfo": 2316,
    "tv_if_cert_VerifySignedData_ExtV2": 2316,
}
# A byte buffer the host fills, with the argument that gives its capacity.
BYTES_OUT = {("tv_if_EncryptPrivateKey_Ext", "out"), ("tv_if_DecryptPrivateKey_Ext", "out")}
# A text the export overwrites.
TEXT_INOUT = {("tv_if_GetEncryptedPasswordB64", "password")}
# Word lists ended by 0.
WORD_LIST = {("tv_if_SetDeviceOrder", "codes"), ("tv_if_SetDeviceViewOrder", "codes")}

# How results read. Default: 0 success, anything else a failure that leaves
# its code. The sets below differ.
ONE_IS_SUCCESS = {
    "tv_if_VerifyPassword", "tv_if_Identify", "tv_if_EncryptPrivateKey_Ext", "tv_if_DecryptPrivateKey_Ext",
    "tv_if_GetSignCert", "tv_if_GetSignKey", "tv_if_CertExtract", "tv_if_DownloadSignCert",
    "tv_if_DownloadCRLs", "tv_if_PEM2BIN", "tv_if_BIN2PEM", "tv_if_DnExtract", "tv_if_PublicKeyExtract",
    "tv_if_CertSetSelect", "tv_if_CertSetSelectV2", "tv_if_CertSetListing", "tv_if_CertSetListingV2",
    "tv_if_CertManager_Issue", "tv_if_CertManager_KeyNew", "tv_if_CertManager_CertNew",
    "tv_if_CertManager_Suspend", "tv_if_CertManager_Revoke", "tv_if_CertManager_Backup",
    "tv_if_CertManager_Recover", "tv_if_CertManager_ChangePWD", "tv_if_ChangePasswd", "tv_if_ChangePasswdV2",
    "tv_if_CertSetSelectExt", "tv_if_CertManager", "tv_if_CertNew_DirectCM_NoSave", "tv_if_GetPkcs12Ptr",
    "tv_if_CurrentCertSetRead", "tv_if_RemoveFromMedia", "tv_if_RemoveFromMediaExt",
    "tv_if_ChangeStorageMedia", "tv_if_ChangeStorageMediaExt", "tv_if_UpdateSignCert",
    "tv_if_RestoreCertificateInfo", "tv_if_SetLogoURL", "tv_if_GetMacAddress", "tv_if_EncryptPrivateKey",
    "tv_if_DecryptPrivateKey", "tv_if_VerifySignCert", "tv_if_ValidateCert", "tv_if_VerifySignCertV2",
    "tv_if_SelectStorageCheck",
}
MINUS_ONE_IS_FAILURE = {
    "tv_if_cert_checkexpire", "tv_if_CertificateStatus", "tv_if_Connected_CloudUser_Confirm",
    "tv_if_Cloud_AutoConnected_Device", "tv_if_CloudUser_DeleteAccount",
}
# Results that are values, not success or failure: settings, counts and the
# retired exports that fail without a code by their contract.
NOT_JUDGED = {
    "tv_if_GetLanguageMode", "tv_if_CountCertSet", "tv_if_GetRemovableList", "tv_if_cert_GetCaNameFromDn",
    "tv_if_GetLastErrorCode", "tv_if_cert_PathValidationOnOff", "tv_if_SetWrongPasswordLimit",
    "tv_if_SetApiCompatibleMode", "tv_if_ViewCertificate", "tv_if_SessionDelete", "tv_if_ClearSessionService",
    "tv_if_DialogModalMode", "tv_if_ShowMsg", "tv_if_SetOldCertUpdateMode", "tv_if_cert_set_static_context",
    "tv_if_cert_static_context", "tv_if_cert_static_contextV2", "tv_if_cert_static_context_release",
    "tv_if_set_static_context", "tv_if_SetSessionServicePort", "tv_if_CertSetResultFree",
    "tv_if_SetCmpPort80", "tv_if_SetDisketteDrive", "tv_if_SetMiscMedia", "tv_if_SetEnvPath",
}
SETTING_PREFIXES = ("tv_if_Set", "tv_if_Cloud_KeyPadUse", "tv_if_NotCloudConnect", "tv_if_Cloud_Auto",
                    "tv_if_Cloud_Abroad")
SETTING_EXCEPTIONS = {"tv_if_SetLogoURL"}

RECORD_TYPES = {
    "CertKeySetBlock": "kBlock", "SD_API_CONTEXT_NEW": "kContext", "CryptoCoreContext": "kCoreContext",
    "CertSetNode": "kNode", "PocketkeySignRequest": "kSignRequest", "PocketkeySignResult": "kSignResult",
    "KeyRandomInfo": "kRandom",
}


def parameters(text):
    text = " ".join(text.split())
    if text in ("", "void"):
        return []
    out = []
    for p in text.split(","):
        p = p.strip()
        m = re.match(r"(.*?)(\w+)$", p)
        out.append((m.group(1).strip(), m.group(2)))
    return out


def judgement(name):
    if name in NOT_JUDGED:
        return "Judge::kNone"
    if name.startswith(SETTING_PREFIXES) and name not in SETTING_EXCEPTIONS:
        return "Judge::kNone"
    if name in ONE_IS_SUCCESS:
        return "Judge::kOneIsSuccess"
    if name in MINUS_ONE_IS_FAILURE:
        return "Judge::kMinusOneFails"
    return "Judge::kZeroIsSuccess"


def describe(name, kind, arg, args):
    """The descriptor of one argument: {Kind, size, record type}."""
    bare = kind.replace("const", "").replace("struct", "").strip()
    if (name, arg) in TEXT_OUT:
        return f"{{Kind::kOutText, {TEXT_OUT[(name, arg)]}}}"
    if (name, arg) in TEXT_INOUT:
        return "{Kind::kMutableText, 0}"
    if (name, arg) in WORD_LIST:
        return "{Kind::kWordList, 0}"
    if (name, arg) in BYTES_OUT:
        return "{Kind::kOutBytes, 2048}"
    if "*" not in bare:
        if bare == "PocketkeySignRequest":
            return "{Kind::kByValue, sizeof(PocketkeySignRequest), RecordType::kSignRequest}"
        if bare == "uint8_t":
            return "{Kind::kByte, 1}"
        if arg in ("length", "numberLength"):
            return "{Kind::kLength, 4}"
        return "{Kind::kInteger, 4}"
    pointee = bare.rstrip("*").strip()
    depth = bare.count("*")
    if depth == 2:
        return "{Kind::kOutPointer, 4}"
    if pointee == "char":
        return "{Kind::kText, 0}" if "const" in kind else "{Kind::kOutText, 64}"
    if pointee == "uint8_t":
        if "const" in kind:
            return "{Kind::kData, 64}"
        return "{Kind::kOutByte, 1}"
    if pointee == "CertBlob":
        return "{Kind::kInBlob, 8}" if "const" in kind else "{Kind::kOutBlob, 8}"
    if pointee in ("uint32_t", "int", "int32_t"):
        return "{Kind::kWord, 4}"
    if pointee == "void":
        if name in ("tv_if_MemFree", "tv_if_cert_MemFree"):
            return "{Kind::kReleased, 0}"
        if name == "tv_if_DialogModalMode":
            return "{Kind::kWindow, 0}"
        return f"{{Kind::kRecord, {OPAQUE_RECORD[name]}}}"
    record = RECORD_TYPES.get(pointee, "kPlain")
    return f"{{Kind::kRecord, sizeof({pointee}), RecordType::{record}}}"


def argument(kind, index):
    bare = kind.replace("const", "").replace("struct", "").strip()
    if bare == "PocketkeySignRequest":
        return f"*reinterpret_cast<const PocketkeySignRequest*>(a[{index}])"
    if "*" in bare:
        return f"reinterpret_cast<{kind}>(a[{index}])"
    return f"static_cast<{kind}>(a[{index}])"


def main():
    header, output = sys.argv[1], sys.argv[2]
    source = open(header, encoding="utf-8").read()
    source = re.sub(r"/\*.*?\*/", "", source, flags=re.S)
    protos = re.findall(r"([\w\*]+[\w\s\*]*?)\s*TV_IF_CALL\s+(tv_if_\w+)\s*\(([^)]*)\)\s*;", source)
    lines = ["// Made from the public header by make_null_sweep.py; do not edit."]
    for result, name, args in protos:
        result = result.split(";")[-1].split("}")[-1].strip().split("\n")[-1].strip()
        params = parameters(args)
        descriptors = ", ".join(describe(name, k, a, params) for k, a in params)
        call_args = ", ".join(argument(k, i) for i, (k, _) in enumerate(params))
        f = f"reinterpret_cast<decltype(&{name})>(reinterpret_cast<void*>(f))"
        if result == "void":
            body = f"{f}({call_args}); return 0;"
        elif "*" in result:
            body = f"return reinterpret_cast<std::intptr_t>({f}({call_args}));"
        else:
            body = f"return static_cast<std::intptr_t>({f}({call_args}));"
        lines.append(
            f'{{"{name}", {judgement(name) if result not in ("void",) and "*" not in result else "Judge::kNone"}, '
            f"{{{descriptors}}}, [](FARPROC f, const std::uintptr_t* a) -> std::intptr_t {{ (void)a; {body} }}}},")
    open(output, "w", encoding="utf-8").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
