#include "ui/framework/ui_environment.h"

namespace tarvo::ui {

HINSTANCE DialogModule() {
    if (ModuleInstance) return ModuleInstance;
    static HINSTANCE module = [] {
        HMODULE m = nullptr;
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(&DialogModule), &m);
        return m;
    }();
    return module;
}

} // namespace tarvo::ui
