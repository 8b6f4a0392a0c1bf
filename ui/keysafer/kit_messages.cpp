#include "ui/keysafer/kit_messages.h"

namespace tarvo {

const KitMessages kPromptKitMessages = {
    "AN Lab : Get object or  Initialize  Error(0x%x)     ",
    "AhnLab ASTX : Get object or  Initialize  Error(0x%x)     ",
    "AN Lab : ProtectEditControl handle[0x%x] Error(0x%x)     ",
    "AhnLab ASTX : ProtectEditControl handle[0x%x] Error(0x%x)     ",
    "AhnLab : Uninitialize  Error(0x%x)     ",
    "AhnLab ASTX : Uninitialize  Error(0x%x)     ",
    "기능을 지원 않습니다..",
};

const KitMessages kCloudPinKitMessages = {
    kPromptKitMessages.kit3Init,    kPromptKitMessages.kit9Init,
    kPromptKitMessages.kit3Protect, kPromptKitMessages.kit9Protect,
    kPromptKitMessages.kit3Uninit,  "AhnLabb ASTX : Uninitialize  Error(0x%x)     ",
    kPromptKitMessages.kit4Missing,
};

const KitMessages kPasswordChangeKitMessages = {
    "AN Lab : Get object or  Initialize  Error(0x%x)     ",
    "AhnLab ASTX : Get object or  Initialize  Error(0x%x)     ",
    "AN Lab : ProtectEditControl handle Passwd change Error(0x%x) ",
    "AN Lab ASTX : ProtectEditControl handle Passwd change Error(0x%x) ",
    "AN Lab : Uninitialize  Error(0x%x)     ",
    "AN Lab : Uninitialize  Error(0x%x)     ",
    "기능을 지원하지 않습니다..",
};

const KitMessages kSelectionKitMessages = {
    "AhnLab : Get object or  Initialize  Error(0x%x)     ",
    "AhnLab ASTX : Get object or  Initialize  Error(0x%x)     ",
    "AhnLab : ProtectEditControl handle[0x%x] Error(0x%x)     ",
    "AhnLab ASTX : ProtectEditControl handle[0x%x] Error(0x%x)     ",
    "AhnLab : Uninitialize  Error(0x%x)     ",
    "AhnLabb ASTX : Uninitialize  Error(0x%x)     ",
    "기능을 지원않습니다..",
};

} // namespace tarvo
