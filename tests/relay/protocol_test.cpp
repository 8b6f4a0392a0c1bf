// The relay's entry points as the phone-transfer exports call them, and
// those exports as a host calls them, over loopback sockets against the
// Python relay server and phone of peers/relay_peer.py, which share no code
// with the library.
#include "relay/protocol/icrp.h"
#include "resources/lifecycle_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/relay/peer_control.h"
#include "tests/support/host.h"

#include "tarvoif.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ExportCertFn = decltype(&tarvo::relay::tv_icrp_ExportCert);
using GenAuthNumFn = decltype(&tarvo::relay::tv_icrp_GenAuthNum);
using ImportCertFn = decltype(&tarvo::relay::tv_icrp_ImportCert);
using ErrorStringFn = decltype(&tarvo::relay::tv_icrp_GetErrorString);
using SetServerFn = decltype(&tv_if_Set_TradeSerVerIPNPort);
using MemFreeFn = decltype(&tv_if_MemFree);
using ExportMobileFn = decltype(&tv_if_cert_export_mobile);
using ImportMobileFn = decltype(&tv_if_cert_import_mobile);
using LastErrorFn = decltype(&tv_if_GetLastErrorCode);

const char kLoopback[] = "127.0.0.1";

// Gives two lowercase digits a byte without separators, the form in which items travel in the
// peer's commands and replies. The loop variable must be unsigned: byte 0xA7 then indexes 10 and 7
// and gives "a7", whereas a signed char would be negative there and index outside the table.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Joins the two sides of each exchange: the relay's entry points called through plain pointers,
// and a control connection that orders the peer about and reads its log. Log replies are "OK "
// followed by the requests seen, such as R1 for a new number, R2 for a fetch, S1 for a signing
// pair and S2 for both pairs. Reading the log also empties it, so a test compares only what came
// since the last read.
class RelayTest : public ::testing::Test {
protected:
    // Winsock must be started before the test process makes socket calls of its own, as
    // NoServerIsAConnectionFailure does. The derived suite inherits this step, and Winsock counts
    // repeated startups.
    static void SetUpTestSuite() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }

    void SetUp() override {
        // A fatal assertion in SetUp keeps GoogleTest from running the test body, so without the
        // peer's ports a test stops here and not in some later call.
        ASSERT_TRUE(tarvo::test::RelayPeerPorts(relayPort_, controlPort_))
            << "run under tests/relay/peers/relay_peer.py";
        ASSERT_TRUE(lib_.loaded());
        memFree_ = lib_.Get<MemFreeFn>("tv_if_MemFree");
        ASSERT_NE(memFree_, nullptr);
        ASSERT_TRUE(control_.Connect(controlPort_));
        Ask("LOG"); // start each test with an empty log
    }

    std::string Ask(const std::string& command) { return control_.Ask(command); }

    // Takes each certificate before its key, the relay's order, which is not the order of the
    // phone-transfer exports. A key-management item left out becomes an empty blob. The blobs
    // point into the arguments, which outlive the call, so even temporaries may be passed.
    int Export(const std::string& number, const std::string& cert, const std::string& key,
               const std::string& kmCert = "", const std::string& kmKey = "") {
        CertBlob blobs[4] = {Blob(cert), Blob(key), Blob(kmCert), Blob(kmKey)};
        return exportCert_(kLoopback, relayPort_, number.c_str(), static_cast<int>(number.size()), &blobs[0],
                           &blobs[1], &blobs[2], &blobs[3]);
    }

    // Borrows the bytes of s, so the string must stay alive and unchanged as long as the blob is
    // used. An empty string becomes length 0 with a null pointer, not a pointer to its terminator,
    // and so stands for an item that is not there.
    static CertBlob Blob(const std::string& s) {
        return CertBlob{static_cast<uint32_t>(s.size()),
                        s.empty() ? nullptr : reinterpret_cast<uint8_t*>(const_cast<char*>(s.data()))};
    }

    // A number the phone shows; the log then holds only what the library sends.
    std::string PhoneNumber() {
        std::string number = Ask("PHONE-NUMBER");
        // The checks in these value-returning helpers are EXPECT because GoogleTest's fatal ones
        // return without a value and compile only in void functions.
        EXPECT_EQ(number.size(), 12u) << number;
        Ask("LOG");
        return number;
    }

    // Registers a fresh number at the relay and so leaves one R1 in the log, which a test that
    // compares the log afterwards must read off or count in.
    std::string NewNumber() {
        char out[13] = {};
        // Goes in as the room in the buffer and comes back as the number's length: 13 in, 12 out.
        int length = 13;
        EXPECT_EQ(genAuthNum_(kLoopback, relayPort_, out, &length), 0);
        EXPECT_EQ(length, 12);
        return std::string(out, 12);
    }

    // Imports and gives the items as the phone's hex words ("-" for none).
    int Import(const std::string& number, std::string& items) {
        // The blobs must start out empty, because the relay refuses an out blob that already holds
        // something. The items are written out whatever the result, so a failed import can be
        // checked for leaving nothing behind: it gives "- - - -".
        CertBlob blobs[4] = {};
        int rc = importCert_(kLoopback, relayPort_, number.c_str(), static_cast<int>(number.size()),
                             &blobs[0], &blobs[1], &blobs[2], &blobs[3]);
        items.clear();
        // The exports' order is certificate, key, KM certificate, KM key.
        for (CertBlob& b : blobs) {
            if (!items.empty()) items += ' ';
            if (b.data) {
                // Reads one byte past the stated length, so the buffer has to be at least length +
                // 1 bytes long while length itself leaves the extra byte out.
                EXPECT_EQ(b.data[b.length], 0) << "each item ends in one extra zero byte";
                // The string is built from pointer and length because the items contain zero
                // bytes, at which a plain C string would end.
                items += Hex(std::string(reinterpret_cast<char*>(b.data), b.length));
            } else {
                EXPECT_EQ(b.length, 0u);
                items += '-';
            }
            // Runs for empty blobs too, so the export is also called with a null pointer here.
            memFree_(b.data);
        }
        return rc;
    }

    tarvo::test::LoadedLibrary lib_;
    int relayPort_ = 0, controlPort_ = 0;
    tarvo::test::PeerControl control_;
    // The relay's entry points are the library's own, not exports.
    ExportCertFn exportCert_ = &tarvo::relay::tv_icrp_ExportCert;
    GenAuthNumFn genAuthNum_ = &tarvo::relay::tv_icrp_GenAuthNum;
    ImportCertFn importCert_ = &tarvo::relay::tv_icrp_ImportCert;
    ErrorStringFn errorString_ = &tarvo::relay::tv_icrp_GetErrorString;
    // Stays null until SetUp has looked the export up in the loaded library; Import needs it for
    // its releases.
    MemFreeFn memFree_ = nullptr;
};

// A certificate of binary bytes of every value, so nothing is taken as text.
std::string BinaryItem(std::size_t n, int salt) {
    // Steps by 7, which has no common factor with 256, so 256 bytes in a row hold each value once
    // and an item needs that many to hold them all. Salt 1 gives 01 08 0f and so on. Different
    // salts make the items of a set differ, so two that changed places would show.
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + salt) & 0xFF);
    return s;
}

// The user's default provider of the platform's random source names one that
// is not installed, as a damaged profile may: the random source fails.
class BrokenRandomSource {
public:
    // Writes the Name value under the current user's key alone, so the change needs no
    // administrator rights and reaches only this user's default provider.
    BrokenRandomSource() {
        HKEY key = nullptr;
        ::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        // An array and not a pointer, so that sizeof counts the text with its terminating zero,
        // which the size of a REG_SZ value has to include.
        const char name[] = "Tarvo Missing Provider";
        ::RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
        ::RegCloseKey(key);
    }
    // Deleting the key ends the override, so the random source fails exactly as long as the object
    // is in scope.
    ~BrokenRandomSource() { ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    // Not copyable: the destructor of a copy would delete the key while the first object still
    // counts on it.
    BrokenRandomSource(const BrokenRandomSource&) = delete;
    BrokenRandomSource& operator=(const BrokenRandomSource&) = delete;

private:
    static constexpr char kKey[] = "Software\\Microsoft\\Cryptography\\Provider Type 001";
};

// Runs first: the relay's generator is seeded once in a process, here.
TEST_F(RelayTest, NoRandomSourceMakesNoNumber) {
    // GoogleTest runs the tests of a suite in the order of their definition unless told to
    // shuffle, so this test has to stay above the others that ask for a number.
    char out[13];
    // Fills all 13 bytes, leaving no terminator. The comparison below therefore builds its string
    // from pointer and size, and a single byte written by the failed call would show.
    std::memset(out, 'x', sizeof out);
    int length = 13;
    {
        // The inner block matters: the override has to be gone before NewNumber below, which needs
        // a working random source.
        BrokenRandomSource broken;
        EXPECT_EQ(genAuthNum_(kLoopback, relayPort_, out, &length), 11007);
        EXPECT_STREQ(errorString_(11007), "[icrp] failure in generating random-number");
    }
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x')) << "no number is handed out";
    // "OK " with nothing after the blank is the reply for an empty log.
    EXPECT_EQ(Ask("LOG"), "OK ") << "nothing is registered without a number";
    // The generator was not left half seeded: with the source back it seeds.
    NewNumber();
    EXPECT_EQ(Ask("LOG"), "OK R1");
}

TEST_F(RelayTest, SetReachesThePhoneByteForByte) {
    std::string number = PhoneNumber();
    // Four lengths and four salts, so an item cut short, padded or put in another's place changes
    // the words the phone returns.
    std::string cert = BinaryItem(1500, 1), key = BinaryItem(1234, 2), kmCert = BinaryItem(700, 3),
                kmKey = BinaryItem(2048, 4);
    ASSERT_EQ(Export(number, cert, key, kmCert, kmKey), 0);
    EXPECT_EQ(Ask("LOG"), "OK S2");
    EXPECT_EQ(Ask("PHONE-FETCH " + number),
              "OK " + Hex(cert) + " " + Hex(key) + " " + Hex(kmCert) + " " + Hex(kmKey));
}

TEST_F(RelayTest, OneKeyManagementBlobSendsTheSigningPairAlone) {
    std::string number = PhoneNumber();
    std::string cert = BinaryItem(40, 5), key = BinaryItem(31, 6);
    // A key-management certificate without its key makes no pair. The library drops it and still
    // succeeds: the log shows S1 in place of S2, and the phone gets two words instead of four.
    ASSERT_EQ(Export(number, cert, key, BinaryItem(10, 7), ""), 0);
    EXPECT_EQ(Ask("LOG"), "OK S1");
    EXPECT_EQ(Ask("PHONE-FETCH " + number), "OK " + Hex(cert) + " " + Hex(key));
}

TEST_F(RelayTest, ServerThatClosesOnBothPairsGetsTheSigningPair) {
    std::string number = PhoneNumber();
    std::string cert = BinaryItem(100, 8), key = BinaryItem(90, 9);
    // Set after PhoneNumber, so the request that meets it is the S2 of the export below.
    Ask("FAULT close-S2");
    // The closed S2 does not show in the result, because the library tries again with the signing
    // pair alone and reports how that went. The log below keeps both tries in order.
    ASSERT_EQ(Export(number, cert, key, BinaryItem(50, 1), BinaryItem(50, 2)), 0);
    EXPECT_EQ(Ask("LOG"), "OK S2 S1");
    EXPECT_EQ(Ask("PHONE-FETCH " + number), "OK " + Hex(cert) + " " + Hex(key));
    Ask("LOG");
    // When the second try fails too, its failure is the result.
    Ask("FAULT close 2");
    EXPECT_EQ(Export(number, cert, key, BinaryItem(50, 1), BinaryItem(50, 2)), 11013);
    EXPECT_EQ(Ask("LOG"), "OK S2 S1");
}

TEST_F(RelayTest, SetComesFromThePhoneByteForByte) {
    // The reverse direction starts at the relay: the library registers a number, the phone uploads
    // under it, and the import then fetches by the same number.
    std::string number = NewNumber();
    EXPECT_EQ(Ask("LOG"), "OK R1");
    std::string cert = BinaryItem(1800, 10), key = BinaryItem(1100, 11), kmCert = BinaryItem(900, 12),
                kmKey = BinaryItem(1000, 13);
    ASSERT_EQ(Ask("PHONE-UPLOAD " + number + " " + Hex(cert) + " " + Hex(key) + " " + Hex(kmCert) + " " +
                  Hex(kmKey)),
              "OK");
    std::string items;
    ASSERT_EQ(Import(number, items), 0);
    EXPECT_EQ(items, Hex(cert) + " " + Hex(key) + " " + Hex(kmCert) + " " + Hex(kmKey));

    // A signing pair alone fills two blobs and leaves two empty.
    number = NewNumber();
    ASSERT_EQ(Ask("PHONE-UPLOAD " + number + " " + Hex(cert) + " " + Hex(key)), "OK");
    ASSERT_EQ(Import(number, items), 0);
    EXPECT_EQ(items, Hex(cert) + " " + Hex(key) + " - -");
}

TEST_F(RelayTest, NothingUploadedKeepsTheServerMessage) {
    std::string number = NewNumber();
    std::string items;
    EXPECT_EQ(Import(number, items), 11017);
    EXPECT_STREQ(errorString_(11017), "[icrp] no certificate in server");
    // A code without a text of its own is answered with what the server last said: its message,
    // then its code in brackets. The server sent no message here, so nothing stands before
    // "(PT115)"; with the message switched on below, the same call gives "nothing waits(PT115)".
    EXPECT_STREQ(errorString_(4242), "[icrp] (PT115)");
    Ask("FAULT pt115-message");
    EXPECT_EQ(Import(number, items), 11017);
    EXPECT_STREQ(errorString_(4242), "[icrp] nothing waits(PT115)");
    EXPECT_EQ(items, "- - - -");
    // An unregistered number is a wrong number.
    EXPECT_EQ(Import("000000000001", items), 11018);
    EXPECT_STREQ(errorString_(0), "no error");
}

TEST_F(RelayTest, PeerFaultsGiveTheirCodesWithinTheTimeout) {
    struct Case {
        const char* fault;
        int code;
    } cases[] = {
        {"stall", 11013},        {"close", 11013},         {"close-after-type", 11014},
        {"wrong-type", 11015},   {"truncate-body", 11016}, {"short-length", 11020},
        {"bad-sid", 11021},      {"status-length", 11020}, {"partial-block", 11009},
        {"empty-cipher", 11001},
    };
    // Each case takes a new number and a small upload of its own, so what one broken exchange
    // leaves behind cannot decide the next.
    for (const Case& c : cases) {
        std::string number = NewNumber();
        ASSERT_EQ(Ask("PHONE-UPLOAD " + number + " aabb ccdd"), "OK");
        // Comes after the registration and the upload, so that the import's fetch is the exchange
        // it spoils. Set earlier, it could meet NewNumber instead.
        Ask(std::string("FAULT ") + c.fault);
        DWORD start = ::GetTickCount();
        std::string items;
        EXPECT_EQ(Import(number, items), c.code) << c.fault;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 milliseconds. The limit matters most for "stall", where no answer ends the
        // wait.
        EXPECT_LT(::GetTickCount() - start, 7000u) << c.fault;
        // An exchange that breaks off must hand out nothing, not even the items read before the
        // break.
        EXPECT_EQ(items, "- - - -") << c.fault;
    }
}

TEST_F(RelayTest, InputRefusedBeforeAnyConnection) {
    Ask("CONNECTIONS"); // the count starts here
    std::string cert = "c", key = "k";
    // Only twelve digits make a number: eleven, thirteen, and twelve characters with a letter
    // among them are refused in turn. The next case has a proper number but no certificate.
    EXPECT_EQ(Export("12345678901", cert, key), 11001);
    EXPECT_EQ(Export("1234567890123", cert, key), 11001);
    EXPECT_EQ(Export("12345678901a", cert, key), 11001);
    EXPECT_EQ(Export("123456789012", "", key), 11001);
    CertBlob blobs[4] = {};
    EXPECT_EQ(exportCert_(kLoopback, relayPort_, nullptr, 12, &blobs[0], &blobs[1], &blobs[2], &blobs[3]),
              11001);
    // A letter, a blank in the middle and a missing digit. Import also shows that the refused call
    // left its four blobs empty.
    for (const char* number : {"12345678901a", "1234567890 2", "12345678901"}) {
        std::string items;
        EXPECT_EQ(Import(number, items), 11001) << number;
        EXPECT_EQ(items, "- - - -");
    }
    EXPECT_EQ(importCert_(kLoopback, relayPort_, nullptr, 12, &blobs[0], &blobs[1], &blobs[2], &blobs[3]),
              11001);
    EXPECT_EQ(
        exportCert_("127.0.1", relayPort_, "123456789012", 12, &blobs[0], &blobs[1], &blobs[2], &blobs[3]),
        11001);
    EXPECT_EQ(exportCert_("127.0.0.256", relayPort_, "123456789012", 12, &blobs[0], &blobs[1], &blobs[2],
                          &blobs[3]),
              11001);
    EXPECT_EQ(Ask("LOG"), "OK ");
    // An out blob that is not empty.
    uint8_t byte = 0;
    // Out blobs must come in empty, so that the library never replaces a pointer the caller still
    // holds. One filled blob of the four is enough for a refusal, even with a proper number and
    // address.
    blobs[2] = CertBlob{1, &byte};
    EXPECT_EQ(
        importCert_(kLoopback, relayPort_, "123456789012", 12, &blobs[0], &blobs[1], &blobs[2], &blobs[3]),
        11001);
    char out[12];
    // One byte short of the twelve digits. A length of exactly 12 is enough, as the tests below
    // show, so the caller need not leave room for a terminator.
    int small = 11;
    EXPECT_EQ(genAuthNum_(kLoopback, relayPort_, out, &small), 11001);
    EXPECT_EQ(genAuthNum_(kLoopback, 0, out, &small), 11001);
    // Not even a bare connection reached the server.
    EXPECT_EQ(Ask("CONNECTIONS"), "OK 0");
}

TEST_F(RelayTest, NoServerIsAConnectionFailure) {
    // A port nobody listens on: the relay's own port once its listener is gone
    // is not to be had, so take a freshly closed one.
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port is left at 0, which makes bind choose a free one, and getsockname then tells which.
    // The socket never listens, and closing it gives the port back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::inet_addr(kLoopback);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::closesocket(s);
    char out[12];
    int length = 12;
    // getsockname gives the port in network byte order while the relay takes an ordinary integer,
    // hence the ntohs.
    EXPECT_EQ(genAuthNum_(kLoopback, ::ntohs(address.sin_port), out, &length), 11010);
    EXPECT_STREQ(errorString_(11010), "[icrp] failure in connecting to relay-server");
}

TEST_F(RelayTest, LeadingZerosKeepTheAddressDecimal) {
    // Read as octal, 0127 would be another host.
    char out[12];
    int length = 12;
    EXPECT_EQ(genAuthNum_("0127.000.000.001", relayPort_, out, &length), 0);
    EXPECT_EQ(length, 12);
}

TEST_F(RelayTest, ServerAddressSetting) {
    auto setServer = lib_.Get<SetServerFn>("tv_if_Set_TradeSerVerIPNPort");
    ASSERT_NE(setServer, nullptr);
    EXPECT_EQ(setServer(nullptr, 1), -1);
    EXPECT_EQ(setServer("", 1), -1);
    // The length limit from both sides: 1024 characters are refused and 1023 accepted. Accepting
    // 1023 ones also shows that the setter does not check whether the text is an address; the
    // relay judges that on use.
    EXPECT_EQ(setServer(std::string(1024, '1').c_str(), 1), -1);
    EXPECT_EQ(setServer(std::string(1023, '1').c_str(), 1), 0);
    EXPECT_EQ(setServer(kLoopback, 10500), 0);
}

// The whole road as a user takes it: the approval-number dialog, then the
// relay, against the Python phone.
class MobileTransferTest : public RelayTest {
protected:
    void SetUp() override {
        // Has to come first: it loads the library the exports are looked up in and fills
        // relayPort_, which the server setting below passes on.
        RelayTest::SetUp();
        exportMobile_ = lib_.Get<ExportMobileFn>("tv_if_cert_export_mobile");
        importMobile_ = lib_.Get<ImportMobileFn>("tv_if_cert_import_mobile");
        lastError_ = lib_.Get<LastErrorFn>("tv_if_GetLastErrorCode");
        auto setServer = lib_.Get<SetServerFn>("tv_if_Set_TradeSerVerIPNPort");
        ASSERT_TRUE(exportMobile_ && importMobile_ && lastError_ && setServer);
        // The mobile exports take no address, so the library keeps this one between calls. Setting
        // it for each test also undoes what ServerAddressSetting left there.
        ASSERT_EQ(setServer(kLoopback, static_cast<uint32_t>(relayPort_)), 0);
    }

    ExportMobileFn exportMobile_ = nullptr;
    ImportMobileFn importMobile_ = nullptr;
    LastErrorFn lastError_ = nullptr;
};

TEST_F(MobileTransferTest, SetGoesToThePhoneThroughTheDialog) {
    std::string number = PhoneNumber();
    std::string cert = BinaryItem(1200, 21), key = BinaryItem(900, 22), kmCert = BinaryItem(800, 23),
                kmKey = BinaryItem(700, 24);
    // The exports take the key before the certificate in each pair, the reverse of the relay's
    // order. The fetch below lists the certificate first again, so it also checks that the export
    // turns the pairs round.
    CertBlob blobs[4] = {Blob(key), Blob(cert), Blob(kmKey), Blob(kmCert)};
    // The first callable makes the call that blocks while its dialog is open, the second works
    // that dialog, and rc is what the first returned.
    INT_PTR rc = tarvo::test::DialogDriver::Run(
        [&] { return exportMobile_(0, &blobs[0], &blobs[1], &blobs[2], &blobs[3]); },
        [&](tarvo::test::DialogDriver& d) {
            HWND dialog = d.WaitForDialog("내보내기");
            // Ends only the lambda when it fails, not the test, so the checks after Run are still
            // made.
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(d.IsEnabled(dialog, IDOK));
            // The twelve digits go into the three fields by fours: 123456789012 would be typed as
            // 1234, 5678 and 9012.
            d.Type(dialog, IDC_AUTH_PART1, number.substr(0, 4));
            d.Type(dialog, IDC_AUTH_PART2, number.substr(4, 4));
            d.Type(dialog, IDC_AUTH_PART3, number.substr(8, 4));
            d.Screenshot(dialog, "relay_export_dialog");
            d.Click(dialog, IDOK);
        });
    ASSERT_EQ(rc, 0) << lastError_();
    EXPECT_EQ(Ask("LOG"), "OK S2");
    EXPECT_EQ(Ask("PHONE-FETCH " + number),
              "OK " + Hex(cert) + " " + Hex(key) + " " + Hex(kmCert) + " " + Hex(kmKey));
}

TEST_F(MobileTransferTest, SetComesFromThePhoneThroughTheDialog) {
    std::string cert = BinaryItem(1300, 31), key = BinaryItem(1000, 32);
    CertBlob blobs[4] = {};
    // Declared outside the lambda so that the phone's reply can be checked once the dialog has
    // closed.
    std::string upload;
    INT_PTR rc = tarvo::test::DialogDriver::Run(
        [&] { return importMobile_(0, &blobs[0], &blobs[1], &blobs[2], &blobs[3]); },
        [&](tarvo::test::DialogDriver& d) {
            HWND dialog = d.WaitForDialog("가져오기");
            ASSERT_NE(dialog, nullptr);
            // The dialog already shows a registered number when it opens, so the library has been
            // to the relay before the user does anything.
            std::string number = d.Text(dialog, IDC_AUTH_PART1) + d.Text(dialog, IDC_AUTH_PART2) +
                                 d.Text(dialog, IDC_AUTH_PART3);
            EXPECT_EQ(number.size(), 12u);
            d.Screenshot(dialog, "relay_import_dialog");
            // The user types the number into the phone, which uploads.
            upload = Ask("PHONE-UPLOAD " + number + " " + Hex(cert) + " " + Hex(key));
            // OK starts the fetch, so it may only be clicked after the upload has been answered.
            // The other order gives 11017, as CancelAndNothingUploaded shows.
            d.Click(dialog, IDOK);
        });
    EXPECT_EQ(upload, "OK");
    ASSERT_EQ(rc, 0) << lastError_();
    // Key first, then certificate, as in the export. The two empty blobs after them are the
    // key-management pair the phone did not send.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blobs[0].data), blobs[0].length), key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blobs[1].data), blobs[1].length), cert);
    EXPECT_EQ(blobs[2].data, nullptr);
    EXPECT_EQ(blobs[3].data, nullptr);
    for (CertBlob& b : blobs) memFree_(b.data);
}

TEST_F(MobileTransferTest, CancelAndNothingUploaded) {
    CertBlob blobs[4] = {};
    INT_PTR rc = tarvo::test::DialogDriver::Run(
        [&] { return importMobile_(0, &blobs[0], &blobs[1], &blobs[2], &blobs[3]); },
        [&](tarvo::test::DialogDriver& d) { d.Click(d.WaitForDialog("가져오기"), IDCANCEL); });
    // Cancelling returns -1 and leaves the reason to the last-error call, whereas a relay failure
    // such as the 11017 below is returned as it is.
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lastError_(), 2501);
    // Confirming before the phone uploaded.
    rc = tarvo::test::DialogDriver::Run(
        [&] { return importMobile_(0, &blobs[0], &blobs[1], &blobs[2], &blobs[3]); },
        [&](tarvo::test::DialogDriver& d) { d.Click(d.WaitForDialog("가져오기"), IDOK); });
    EXPECT_EQ(rc, 11017);
    std::string cert = "c", key = "k";
    CertBlob out[4] = {Blob(key), Blob(cert), {}, {}};
    rc = tarvo::test::DialogDriver::Run(
        [&] { return exportMobile_(0, &out[0], &out[1], &out[2], &out[3]); },
        [&](tarvo::test::DialogDriver& d) { d.Click(d.WaitForDialog("내보내기"), IDCANCEL); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lastError_(), 2501);
    // Accounts for all three dialogs: the cancelled import had already registered its number (R1),
    // the confirmed one registered and then fetched (R1 R2), and the cancelled export sent
    // nothing.
    EXPECT_EQ(Ask("LOG"), "OK R1 R1 R2");
}

TEST_F(MobileTransferTest, ALetterTypedInTheNumberIsRefusedBeforeAnyConnection) {
    // The dialog takes any four characters a part; the relay judges them.
    Ask("CONNECTIONS"); // the count starts here
    std::string cert = "c", key = "k";
    CertBlob blobs[4] = {Blob(key), Blob(cert), {}, {}};
    INT_PTR rc = tarvo::test::DialogDriver::Run(
        [&] { return exportMobile_(0, &blobs[0], &blobs[1], &blobs[2], &blobs[3]); },
        [&](tarvo::test::DialogDriver& d) {
            HWND dialog = d.WaitForDialog("내보내기");
            ASSERT_NE(dialog, nullptr);
            d.Type(dialog, IDC_AUTH_PART1, "1234");
            d.Type(dialog, IDC_AUTH_PART2, "5678");
            // Twelve characters in all, so only the letter can be the reason for the refusal.
            d.Type(dialog, IDC_AUTH_PART3, "90a2");
            d.Click(dialog, IDOK);
        });
    EXPECT_EQ(rc, 11001);
    // The relay's code appears both as the result and as the last error, unlike a cancel, where
    // the two differ.
    EXPECT_EQ(lastError_(), 11001);
    EXPECT_EQ(Ask("CONNECTIONS"), "OK 0") << "not even a bare connection";
    EXPECT_EQ(Ask("LOG"), "OK ");
}

} // namespace
