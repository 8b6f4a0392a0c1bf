/*
 * A small host of TarvoIF.dll, written to be copied: it uses only the public
 * header and the import library.
 *
 *   sample_host.exe [en]
 *
 * It chooses the language of the library's texts, sets a device order and
 * prints what the library reports back.
 */
#include <stdio.h>
#include <string.h>

#include "tarvoif.h"

int main(int argc, char** argv) {
    const int english = argc > 1 && strcmp(argv[1], "en") == 0;
    const uint32_t order[] = {TV_MEDIUM_HARDDISK, TV_MEDIUM_REMOVABLE, TV_MEDIUM_SMARTCARD, 0};

    tv_if_SetLanguageMode(english);
    printf("language: %s\n", tv_if_GetLanguageMode() ? "English" : "Korean");

    if (tv_if_SetDeviceOrder(order) != 0) {
        printf("the device order was refused\n");
        return 1;
    }
    printf("device order: hard disk, removable drives, smart card\n");
    printf("expiry check skipped: %d\n", tv_if_SetExipreCheckSkip(-1));
    return 0;
}
