// Opens a web page in the user's browser for the certificate dialogs.
#pragma once

namespace tarvo {

// Only addresses of IsOpenableWebAddress are opened. Windows Vista and later
// hand them to the shell; older systems start the registered browser command
// with the address as its one quoted argument. A shell failure is logged with
// failureLog (component 0, code 0). True when a start was attempted and did
// not fail.
bool OpenWebPage(const char* address, const char* failureLog);

} // namespace tarvo
