#include "operations/settings/config_registry.h"

#include "foundation/registry.h"

namespace tarvo {

namespace {

// The configuration key for one access, closed on every path.
class ConfigKey {
public:
    ConfigKey() { opened_ = RegOpenConfigKey(&key_, kConfigKeyPath, kConfigSubkey); }
    ~ConfigKey() { RegCloseKeyPair(&key_); }
    ConfigKey(const ConfigKey&) = delete;
    ConfigKey& operator=(const ConfigKey&) = delete;
    HKEY get() const { return key_; }
    LONG opened() const { return opened_; }

private:
    HKEY key_ = nullptr;
    LONG opened_;
};

constexpr DWORD kSwitchTextMax = 10;

} // namespace

LONG WriteConfigText(const char* name, const char* text) {
    ConfigKey key;
    return key.opened() != ERROR_SUCCESS ? key.opened() : RegSetString(key.get(), name, text);
}

LONG WriteConfigDword(const char* name, DWORD value) {
    ConfigKey key;
    return key.opened() != ERROR_SUCCESS ? key.opened() : RegSetDword(key.get(), name, value);
}

} // namespace tarvo
