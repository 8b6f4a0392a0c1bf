// Stands in for the configuration tool in tests: records how it was started
// in "invoked.txt" beside itself.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string record(self);
    record = record.substr(0, record.rfind('\\')) + "\\invoked.txt";
    if (FILE* f = std::fopen(record.c_str(), "wb")) {
        std::fputs(::GetCommandLineA(), f);
        std::fclose(f);
    }
    return 0;
}
