// Exports that can show a window run DPI-unaware: the library's dialogs are
// laid out in dialog units of the system DPI. The context a bracket replaces
// belongs to the calling thread; the outermost bracket of a thread gives the
// thread back what it had, nested ones leave it as they found it.
#pragma once

namespace tarvo {

void EnterDpiUnaware();
void LeaveDpiUnaware();

// Enter on construction, leave on every path out.
class DpiUnawareScope {
public:
    DpiUnawareScope() { EnterDpiUnaware(); }
    ~DpiUnawareScope() { LeaveDpiUnaware(); }
    DpiUnawareScope(const DpiUnawareScope&) = delete;
    DpiUnawareScope& operator=(const DpiUnawareScope&) = delete;
};

} // namespace tarvo
