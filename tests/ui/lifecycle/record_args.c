/* A stand-in browser: writes the command line it was started with to the
 * file named by TARVO_RECORD_ARGS, so that a test can see what it was given. */
#include <windows.h>

int main(void) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TARVO_RECORD_ARGS", path, sizeof(path));
    if (n == 0 || n >= sizeof(path)) return 1;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(f, line, (DWORD)lstrlenA(line), &written, NULL);
    CloseHandle(f);
    return 0;
}
