// The relay's own primitives against the standards' published vectors, and
// the relay formats as bytes.
#include "relay/primitives/base64.h"
#include "relay/primitives/des.h"
#include "relay/primitives/random.h"
#include "relay/primitives/seed.h"
#include "relay/primitives/sha1.h"
#include "relay/protocol/icrp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tarvo::relay;
using tarvo::SecretBytes;

namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string ToHex(const std::uint8_t* p, std::size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

std::string Sha1Hex(const std::string& text) {
    std::uint8_t d[kSha1Length];
    Sha1Digest(text.data(), text.size(), d);
    return ToHex(d, sizeof d);
}

} // namespace

TEST(Sha1, PublishedVectors) {
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A million "a", fed in uneven pieces across block boundaries.
    Sha1 hash;
    std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left) {
        std::size_t n = left < piece.size() ? left : piece.size();
        hash.Update(piece.data(), n);
        left -= n;
    }
    std::uint8_t d[kSha1Length];
    hash.Final(d);
    EXPECT_EQ(ToHex(d, sizeof d), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Seed, Rfc4269Vectors) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f",
         "5ebac6e0054e166819aff1cc6d346cdb"},
        {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
         "c11f22f20140505084483597e4370f43"},
        {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d",
         "ee54d13ebcae706d226bc3142cd40d4a"},
        {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7",
         "9b9b7bfcd1813cb95d0b3618f40f5122"},
    };
    for (const Case& c : cases) {
        Seed128 seed(Hex(c.key).data());
        std::uint8_t out[16], back[16];
        seed.EncryptBlock(Hex(c.plain).data(), out);
        EXPECT_EQ(ToHex(out, 16), c.cipher) << c.key;
        seed.DecryptBlock(out, back);
        EXPECT_EQ(ToHex(back, 16), c.plain) << c.key;
    }
}

TEST(Seed, CbcPaddingRules) {
    std::uint8_t key[16] = {1, 2, 3}, iv[16] = {9, 8, 7};
    // An aligned plaintext gains a whole block of sixteen 16s.
    std::vector<std::uint8_t> plain(32, 0x5A);
    auto cipher = SeedCbcEncrypt(key, iv, plain.data(), plain.size());
    ASSERT_EQ(cipher.size(), 48u);
    Seed128 seed(key);
    std::uint8_t last[16];
    seed.DecryptBlock(cipher.data() + 32, last);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(last[i] ^ cipher.data()[16 + i], 16);
    SecretBytes back;
    ASSERT_TRUE(SeedCbcDecrypt(key, iv, cipher.data(), cipher.size(), back));
    EXPECT_EQ(std::vector<std::uint8_t>(back.data(), back.data() + back.size()), plain);
    // Partial blocks and an empty cipher are refused; so is a count above 16.
    EXPECT_FALSE(SeedCbcDecrypt(key, iv, cipher.data(), 47, back));
    EXPECT_FALSE(SeedCbcDecrypt(key, iv, cipher.data(), 0, back));
    std::vector<std::uint8_t> bad(16, 17);
    auto badCipher = SeedCbcEncrypt(key, iv, bad.data(), bad.size());
    EXPECT_FALSE(SeedCbcDecrypt(key, iv, badCipher.data(), 16, back));
    // A count of 0 drops nothing.
    std::vector<std::uint8_t> zero(16, 0);
    auto zeroCipher = SeedCbcEncrypt(key, iv, zero.data(), zero.size());
    ASSERT_TRUE(SeedCbcDecrypt(key, iv, zeroCipher.data(), 16, back));
    EXPECT_EQ(back.size(), 16u);
}

TEST(Des, Fips46Vectors) {
    struct Case {
        std::uint64_t key, plain, cipher;
    } cases[] = {
        {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
        {0x0E329232EA6D0D73ull, 0x8787878787878787ull, 0x0000000000000000ull},
        {0x0000000000000000ull, 0x0000000000000000ull, 0x8CA64DE9C1B123A7ull},
    };
    for (const Case& c : cases) {
        Des des(c.key);
        EXPECT_EQ(des.Encrypt(c.plain), c.cipher);
        EXPECT_EQ(des.Decrypt(c.cipher), c.plain);
    }
}

TEST(Base64, AlphabetPaddingAndLines) {
    EXPECT_EQ(Base64Encode("", 0), "");
    EXPECT_EQ(Base64Encode("f", 1), "Zg==");
    EXPECT_EQ(Base64Encode("fo", 2), "Zm8=");
    EXPECT_EQ(Base64Encode("foobar", 6), "Zm9vYmFy");
    const std::uint8_t high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64Encode(high, 3), "+/+/");
    std::string input(49, 'x');
    std::string out = Base64Encode(input.data(), input.size());
    ASSERT_EQ(out.size(), 64u + 1 + 4);
    EXPECT_EQ(out[64], '\n');
    EXPECT_EQ(Base64Encode(input.data(), 48).find('\n'), std::string::npos);
}

TEST(RelayRandom, NumbersAreDigitsAndDiffer) {
    char a[12], b[12];
    ASSERT_TRUE(MakeIcrpNumber(a));
    ASSERT_TRUE(MakeIcrpNumber(b));
    for (char c : a) EXPECT_TRUE(c >= '0' && c <= '9');
    EXPECT_NE(std::string(a, 12), std::string(b, 12));
}

TEST(RelayKeys, DerivedFromTheNumber) {
    IcrpKeys keys;
    DeriveIcrpKeys("123456789012", keys);
    EXPECT_EQ(ToHex(keys.key, 16), "d74a611ec2fefcf5129ebe3d9d2f0234");
    EXPECT_EQ(ToHex(keys.iv, 16), "c2fefcf5129ebe3d9d2f0234aab86371");
    EXPECT_STREQ(keys.sessionId, "eb8be4d35ed2766cc6931816858a35c06ca55c36");
    EXPECT_EQ(0, std::memcmp(keys.key + 4, keys.iv, 12));
}

TEST(RelayWire, DottedQuads) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"127.0.0.1", true},  {"255.255.255.255", true}, {"0.0.0.0", true},
                 {"1.2.3", false},     {"1.2.3.256", false},      {"1.2.3.4.5", false},
                 {"1..2.3", false},    {"1.2.3.4 ", false},       {"a.b.c.d", false},
                 {"", false},          {".1.2.3", false},         {"1.2.3.4.", false},
                 {"0001.2.3.4", true}, {"1.2.3.0256", false}};
    for (const Case& c : cases) EXPECT_EQ(IsDottedQuad(c.text), c.ok) << c.text;
    EXPECT_FALSE(IsDottedQuad(nullptr));
    // Leading zeros keep a group decimal.
    std::uint8_t address[4];
    ASSERT_TRUE(ParseDottedQuad("010.0.0.0255", address));
    EXPECT_EQ(address[0], 10);
    EXPECT_EQ(address[3], 255);
}

TEST(RelayWire, RequestsByType) {
    const char* sid = "0123456789012345678901234567890123456789";
    SecretBytes out, cipher(std::string(32, 'c').data(), 32);
    ASSERT_TRUE(BuildIcrpRequest("R1", sid, nullptr, out));
    EXPECT_EQ(out.size(), 2u + 41);
    EXPECT_EQ(out.data()[1], 41);
    ASSERT_TRUE(BuildIcrpRequest("S1", sid, &cipher, out));
    EXPECT_EQ(out.data()[1], 42 + 32);
    EXPECT_EQ(out.data()[2 + 40], 0);
    EXPECT_EQ(out.data()[2 + 41], 32);
    ASSERT_TRUE(BuildIcrpRequest("S2", sid, &cipher, out));
    EXPECT_EQ(out.data()[1], 45 + 32);
    const std::uint8_t tail[] = {0, 1, 0, 0, 32};
    EXPECT_EQ(0, std::memcmp(out.data() + 2 + 40, tail, sizeof tail));
}

namespace {

std::vector<std::uint8_t> Response(const std::string& sid, const std::string& status,
                                   const std::string& message,
                                   const std::vector<std::uint8_t>* cipher = nullptr) {
    std::vector<std::uint8_t> body(sid.begin(), sid.end());
    body.push_back(static_cast<std::uint8_t>(status.size()));
    body.insert(body.end(), status.begin(), status.end());
    body.push_back(static_cast<std::uint8_t>(message.size() >> 8));
    body.push_back(static_cast<std::uint8_t>(message.size()));
    body.insert(body.end(), message.begin(), message.end());
    if (cipher) {
        body.push_back(static_cast<std::uint8_t>(cipher->size() >> 8));
        body.push_back(static_cast<std::uint8_t>(cipher->size()));
        body.insert(body.end(), cipher->begin(), cipher->end());
    }
    return body;
}

} // namespace

TEST(RelayWire, ResponseJudgement) {
    const std::string sid(40, 'a');
    std::vector<std::uint8_t> blocks(16, 7);
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::uint8_t> body;
        int code;
    } cases[] = {
        {"success", "R1", Response(sid, "SC200", ""), kIcrpOk},
        {"SC203 is success", "S2", Response(sid, "SC203", "fine"), kIcrpOk},
        {"no certificate", "R2", Response(sid, "PT115", "none"), kIcrpNoCertificate},
        {"wrong number", "R2", Response(sid, "ER301", ""), kIcrpWrongNumber},
        {"four-letter status", "R1", Response(sid, "SC20", ""), kIcrpInvalidResponse},
        {"other session id", "R1", Response(std::string(40, 'b'), "SC200", ""), kIcrpWrongSessionId},
        {"only the session id", "R1", std::vector<std::uint8_t>(sid.begin(), sid.end()),
         kIcrpInvalidResponse},
        {"R2 without its cipher", "R2", Response(sid, "SC202", ""), kIcrpInvalidResponse},
        {"R2 with its cipher", "R2", Response(sid, "SC202", "", &blocks), kIcrpOk},
    };
    for (const Case& c : cases) {
        IcrpResponse r;
        EXPECT_EQ(ParseIcrpResponse(c.type, sid.c_str(), c.body.data(), c.body.size(), r), c.code) << c.name;
    }
    // A message length past the end, and a cipher length past the end.
    auto cut = Response(sid, "SC200", "hello");
    IcrpResponse r;
    EXPECT_EQ(ParseIcrpResponse("R1", sid.c_str(), cut.data(), cut.size() - 1, r), kIcrpInvalidResponse);
    auto r2 = Response(sid, "SC202", "", &blocks);
    EXPECT_EQ(ParseIcrpResponse("R2", sid.c_str(), r2.data(), r2.size() - 1, r), kIcrpInvalidResponse);
    // The message of a failed status is kept, an empty one included.
    auto pt = Response(sid, "PT115", "");
    EXPECT_EQ(ParseIcrpResponse("R2", sid.c_str(), pt.data(), pt.size(), r), kIcrpNoCertificate);
    EXPECT_TRUE(r.hasServerMessage);
    EXPECT_EQ(r.status, "PT115");
}

TEST(RelayWire, PayloadItems) {
    IcrpCertSet set;
    set.certificate.Assign("CERT", 4);
    set.key.Assign("KEY", 3);
    set.kmCertificate.Assign("KMC", 3);
    set.kmKey.Assign("KMK!", 4);
    SecretBytes two, four;
    ASSERT_TRUE(BuildIcrpPayload(set, false, two));
    ASSERT_TRUE(BuildIcrpPayload(set, true, four));
    EXPECT_EQ(two.size(), 2u + 4 + 2 + 3);
    IcrpCertSet back;
    ASSERT_EQ(ParseIcrpPayload(four.data(), four.size(), back), kIcrpOk);
    EXPECT_TRUE(back.hasKm);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.kmKey.data()), back.kmKey.size()), "KMK!");
    IcrpCertSet signOnly;
    ASSERT_EQ(ParseIcrpPayload(two.data(), two.size(), signOnly), kIcrpOk);
    EXPECT_FALSE(signOnly.hasKm);
    // Item lengths that run past the plaintext.
    IcrpCertSet cut;
    EXPECT_EQ(ParseIcrpPayload(two.data(), two.size() - 1, cut), kIcrpInvalidResponse);
    EXPECT_EQ(ParseIcrpPayload(four.data(), four.size() - 2, cut), kIcrpInvalidResponse);
    EXPECT_EQ(ParseIcrpPayload(four.data(), 1, cut), kIcrpInvalidResponse);
}
