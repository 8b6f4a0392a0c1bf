// Loading the client module, making its one client object ready, and the
// configuration block and switches the client and the cloud paths read.
#include "cloud/account/registered_dialogs.h"
#include "cloud/client/cloud_client.h"
#include "cloud/client/cloud_config.h"
#include "cloud/client/cloud_text.h"
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "ui/framework/host_window.h"
#include "ui/framework/ui_environment.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

HMODULE g_module = nullptr; // never released once loaded
ICCWClient* g_client = nullptr;
CloudConfigBlock g_config{};
char g_customerId[kCustomerIdBytes] = {};
CloudSwitches g_switches;

// The file LoadLibrary would take for a bare name, so that a module that is
// present but does not load is told apart from one that is missing.
bool ModuleFileExists(const std::string& file, bool bareName) {
    if (!bareName) return ::GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    char found[MAX_PATH] = {};
    return ::SearchPathA(nullptr, file.c_str(), nullptr, MAX_PATH, found, nullptr) != 0;
}

int LoadClientModule() {
    if (g_module) return 0;
    const char* folder = Settings.environmentPath.GetBuffer();
    const bool bare = !folder || !*folder;
    const std::string file =
        bare ? std::string(TV_CCW_MODULE_NAME) : std::string(folder) + "\\" + TV_CCW_MODULE_NAME;
    g_module = ::LoadLibraryA(file.c_str());
    if (g_module) return 0;
    return ModuleFileExists(file, bare) ? kErrCloudModuleUnusable : kErrCloudModuleMissing;
}

HWND OwnerWindow() {
    HWND owner = FindHostWindow(1);
    return owner ? owner : ::GetDesktopWindow();
}

} // namespace

CloudSwitches& Switches() {
    return g_switches;
}

ICCWClient* Client() {
    return g_client;
}

const char* CustomerId() {
    return g_customerId;
}

const CloudConfigBlock& ConfigBlock() {
    return g_config;
}

int InitCloudClient() {
    if (const int loaded = LoadClientModule()) return loaded;
    auto getClient = reinterpret_cast<TvCcwGetClient>(
        reinterpret_cast<void*>(::GetProcAddress(g_module, TV_CCW_ENTRY_NAME)));
    if (!getClient) return kErrCloudModuleUnusable;
    ICCWClient* client = nullptr;
    getClient(&client);
    if (!client || !client->vtbl) return kErrCloudModuleUnusable;

    client->vtbl->SetSecureDataProvider(client, GetSecureData());
    const int result = client->vtbl->Init(
        client, ui::DialogModule(), OwnerWindow(), kUserInfoInputTemplate, UserInfoInputDlgProc,
        kMoAuthenticationTemplate, MoAuthenticationDlgProc, kHomeLandArsAuthenticationTemplate,
        HomeLandArsAuthenticationDlgProc, kArsAuthenticationTemplate, ArsAuthenticationDlgProc,
        kAgreementConfirmTemplate, AgreementConfirmDlgProc, &g_config);
    if (result == TV_CCW_INIT_OK || result == TV_CCW_INIT_ALREADY) g_client = client;
    return result;
}

void SetCloudOwnerWindow() {
    if (g_client) g_client->vtbl->SetOwnerWindow(g_client, OwnerWindow());
}

int MakeCloudClientReady() {
    LastErrorCode = 0;
    if (g_client) {
        SetCloudOwnerWindow();
        return 0;
    }
    const int result = InitCloudClient();
    if (result == TV_CCW_INIT_OK || result == TV_CCW_INIT_ALREADY) return 0;
    ReportFailure(kCompInterface, result, "cloudDll init Fail ");
    ReleaseSecureData();
    g_client = nullptr;
    return result;
}

// ---- configuration ----------------------------------------------------------

namespace {

struct TextSlot {
    wchar_t** slot;
    std::size_t bytes;    // the buffer's size
    std::size_t maxChars; // characters it takes besides the zero character
};

// The UTF-16 form of a text, or false when it does not fit its slot.
bool Fits(const char* text, std::size_t maxChars) {
    return ToWide(text).size() <= maxChars;
}

// The buffer is made once and afterwards only zeroed and refilled: the
// client keeps the block's pointers from Init on.
void Fill(const TextSlot& s, const char* text) {
    if (!text || !*text) {
        std::free(*s.slot);
        *s.slot = nullptr;
        return;
    }
    if (!*s.slot) *s.slot = static_cast<wchar_t*>(std::calloc(1, s.bytes));
    if (!*s.slot) return;
    std::memset(*s.slot, 0, s.bytes);
    const std::wstring wide = ToWide(text);
    std::memcpy(*s.slot, wide.data(), wide.size() * sizeof(wchar_t));
}

std::uint32_t ClampTimeout(std::uint32_t timeout) {
    if (timeout < kTimeoutMinimum) return kTimeoutDefault;
    if (timeout > kTimeoutMaximum) return kTimeoutMaximum;
    return timeout;
}

} // namespace

int SetCloudConfig(const CloudConfigTexts& t, std::uint32_t option, std::uint32_t timeout) {
    const char* required[] = {t.texts[0], t.customerId, t.text12, t.text13, t.text14};
    for (const char* text : required)
        if (!text || !*text) return -1;

    TextSlot slots[10];
    for (int i = 0; i < 10; ++i) slots[i] = {&g_config.texts[i], kConfigTextBytes, kConfigTextChars};
    const TextSlot customer{&g_config.customerId, kConfigTextBytes, kConfigTextChars};
    const TextSlot slot12{&g_config.text12, kLongTextBytes, kLongTextChars};
    const TextSlot slot14{&g_config.text14, kShortTextBytes, kShortTextChars};
    const TextSlot slot13{&g_config.text13, kLongTextBytes, kLongTextChars};

    // A text that does not fit is refused as a whole, before anything changes.
    bool fits = std::strlen(t.customerId) < kCustomerIdBytes && Fits(t.customerId, customer.maxChars) &&
                Fits(t.text12, slot12.maxChars) && Fits(t.text13, slot13.maxChars) &&
                Fits(t.text14, slot14.maxChars);
    for (int i = 0; i < 10; ++i) fits = fits && Fits(t.texts[i], slots[i].maxChars);
    if (!fits) {
        ReportFailure(kCompInterface, kErrTooLong, "tv_if_Set_CloudConfig / text too long");
        return -1;
    }

    g_config.reserved08 = g_config.reserved10 = g_config.reserved18 = 0;
    for (int i = 0; i < 10; ++i) Fill(slots[i], t.texts[i]);
    std::memset(g_customerId, 0, sizeof(g_customerId));
    std::memcpy(g_customerId, t.customerId, std::strlen(t.customerId));
    Fill(customer, t.customerId);
    Fill(slot12, t.text12);
    Fill(slot14, t.text14);
    Fill(slot13, t.text13);
    g_config.option = option;
    g_config.timeoutMs = ClampTimeout(timeout);
    g_config.reserved24 = 0;
    g_config.reserved28 = nullptr;
    g_config.configured = 1;
    g_config.reserved5C = 0;

    // The next cloud call makes the client ready again with the new block;
    // the client object itself belongs to the module and is not released.
    ReleaseSecureData();
    g_client = nullptr;
    return 0;
}

} // namespace tarvo::cloud
