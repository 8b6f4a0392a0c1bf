// Puts sample certificate sets on the hard disk of the current profile, issued
// by the crypto core stand-in's local authority, for the demo.
//   demo_samples.exe
#include <cstdio>

#include "tests/standins/core_fixture.h"

int main() {
    const struct {
        const char* reference;
        const char* dn;
    } samples[] = {
        {"DEMO-0001", "cn=홍길동()D001,ou=personal4IB,o=Kestrelia,c=KR"},
        {"DEMO-0002", "cn=김영희()D002,ou=personal4IB,o=Kestrelia,c=KR"},
    };
    for (const auto& sample : samples) {
        SD_API_CONTEXT_NEW context;
        if (tarvo::test::IssueSet(context, sample.reference, sample.dn) != 1) {
            std::printf("could not issue %s\n", sample.reference);
            return 1;
        }
    }
    std::printf("%u sample sets on the hard disk; their password is %s\n",
                static_cast<unsigned>(sizeof samples / sizeof samples[0]), tarvo::test::kSetPassword);
    return 0;
}
