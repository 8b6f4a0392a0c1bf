/*
 * A small host of TarvoIF.dll, written to be copied: it uses only the public
 * header and the import library.
 *
 *   sample_host.exe [en] [OUT.der]
 *
 * It lets the user choose a certificate set, signs a message with it (the
 * library asks for the certificate password), verifies the signature and
 * prints the signer. With OUT.der it also saves the signature there.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tarvoif.h"

static int fail(const char* step) {
    printf("%s failed: %d %s\n", step, tv_if_GetLastErrorCode(), tv_if_GetLastErrorMsg());
    return 1;
}

int main(int argc, char** argv) {
    const char message[] = "Hello from the sample host";
    const char* out = NULL;
    int english = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "en") == 0)
            english = 1;
        else
            out = argv[i];
    }
    tv_if_SetLanguageMode(english);

    /* The host owns the block: zero-filled, and it outlives every use. */
    CertKeySetBlock* set = calloc(1, sizeof *set);
    CryptoCoreContext* core = calloc(1, sizeof *core);
    if (!set || !core) return 1;

    if (tv_if_CertSetSelect(set) != 1) return fail("selection");
    printf("chosen: %s\n", set->subjectDn);

    if (tv_if_cert_InitContextApp(core, 0, 0) != 0) return fail("core context");
    if (tv_if_cert_preset_context(core, set) != 0) return fail("preset");

    CertBlob data = {(uint32_t)(sizeof message - 1), (uint8_t*)message};
    CertBlob signature = {0, NULL};
    if (tv_if_cert_SignData(core, NULL, &data, &signature) != 0) return fail("signing");
    printf("signed: %u bytes of SignedData\n", signature.length);

    CertBlob content = {0, NULL};
    if (tv_if_cert_VerifySignedData(core, &signature, &content) != 0) return fail("verification");
    printf("verified: \"%.*s\"\n", (int)content.length, (const char*)content.data);

    char signer[512] = {0};
    if (tv_if_DnExtract(set->certificate, set->certificateLength, signer) == 1)
        printf("signer: %s\n", signer);

    if (out) {
        FILE* f = fopen(out, "wb");
        if (!f || fwrite(signature.data, 1, signature.length, f) != signature.length) return fail("saving");
        fclose(f);
    }
    tv_if_cert_MemFree(content.data);
    tv_if_cert_MemFree(signature.data);
    free(core);
    memset(set, 0, sizeof *set); /* the set holds the password that worked */
    free(set);
    return 0;
}
