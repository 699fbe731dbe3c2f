// Known answers for the crypto interface, the same on every system: the
// digests of FIPS 180-2, the AES-256-CBC vectors of NIST SP 800-38A (F.2.5,
// F.2.6), and a signature, a ciphertext and a fingerprint made with the
// OpenSSL command line from res/keys/development.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/Crypto.h"
#include "package/Package.h"

namespace crypto = tvx::crypto;

namespace {

std::vector<uint8_t> Bytes(const std::string &hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Hex(const uint8_t *bytes, size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i)
        hex += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    return hex;
}

std::string Sha256Hex(const std::vector<uint8_t> &bytes)
{
    uint8_t digest[crypto::kSha256Length];
    EXPECT_EQ(crypto::Digest(crypto::HashKind::Sha256, bytes.data(), bytes.size(), digest), 0);
    return Hex(digest, sizeof digest);
}

std::string DevelopmentKey(const char *name)
{
    std::ifstream file(std::string(TVX_DEV_KEYS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t> kAesKey =
    Bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<uint8_t> kAesIv = Bytes("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kAesPlain = Bytes(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kAesCipher = Bytes(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

} // namespace

TEST(CryptoHash, GivesTheKnownDigestsWholeAndInPieces)
{
    struct Case {
        crypto::HashKind kind;
        std::vector<std::string> pieces;
        const char *digest;
    };
    const Case cases[] = {
        {crypto::HashKind::Sha256,
         {"abc"},
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {crypto::HashKind::Sha512,
         {"a", "", "bc"},
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {crypto::HashKind::Sha512,
         {},
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    };
    for (const Case &c : cases) {
        crypto::Hash hash(c.kind);
        std::string whole;
        for (const std::string &piece : c.pieces) {
            EXPECT_EQ(hash.Add(piece.data(), piece.size()), 0);
            whole += piece;
        }
        uint8_t digest[crypto::kSha512Length];
        ASSERT_EQ(hash.Finish(digest), 0);
        EXPECT_EQ(Hex(digest, crypto::DigestLength(c.kind)), c.digest) << whole;
        ASSERT_EQ(crypto::Digest(c.kind, whole.data(), whole.size(), digest), 0);
        EXPECT_EQ(Hex(digest, crypto::DigestLength(c.kind)), c.digest) << whole;
    }
}

TEST(CryptoAes, EncryptsAndDecryptsTheKnownBlocksInPlace)
{
    std::vector<uint8_t> bytes = kAesPlain;
    ASSERT_EQ(crypto::Aes256Cbc(crypto::AesDirection::Encrypt, kAesKey.data(), kAesIv.data(), bytes.data(),
                                bytes.size(), bytes.data()),
              0);
    EXPECT_EQ(bytes, kAesCipher);
    ASSERT_EQ(crypto::Aes256Cbc(crypto::AesDirection::Decrypt, kAesKey.data(), kAesIv.data(), bytes.data(),
                                bytes.size(), bytes.data()),
              0);
    EXPECT_EQ(bytes, kAesPlain);
    EXPECT_EQ(crypto::Aes256Cbc(crypto::AesDirection::Decrypt, kAesKey.data(), kAesIv.data(), bytes.data(),
                                20, bytes.data()),
              -1)
        << "a partial block";
}

// The cipher library leaves the padding alone; the content reader checks it.
TEST(CryptoContent, DecryptsTheKnownCiphertextAndRefusesBadPadding)
{
    std::vector<uint8_t> abc = Bytes("83286afe49594ce405a251bdb203750f"); // "abc" with its padding
    bool complete = false;
    ASSERT_EQ(DecryptContent(abc.data(), 16, kAesKey.data(), kAesIv.data(), abc.data(), &complete), 3);
    EXPECT_TRUE(complete);
    EXPECT_EQ(std::string(abc.begin(), abc.begin() + 3), "abc");

    struct Case {
        const char *lastBytes; // the end of the last plaintext block
        int32_t length;        // -1: refused
    };
    const Case cases[] = {
        {"01", 15},       {"10101010101010101010101010101010", 0},
        {"0303", -1}, // says three, holds two
        {"00", -1},       {"11", -1},
        {"e66c3710", -1}, // the NIST plaintext: ends in 0x10 without sixteen of them
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block(16, 0x00);
        const std::vector<uint8_t> last = Bytes(c.lastBytes);
        std::copy(last.begin(), last.end(), block.end() - static_cast<ptrdiff_t>(last.size()));
        ASSERT_EQ(crypto::Aes256Cbc(crypto::AesDirection::Encrypt, kAesKey.data(), kAesIv.data(),
                                    block.data(), 16, block.data()),
                  0);
        complete = c.length < 0;
        const int32_t length =
            DecryptContent(block.data(), 16, kAesKey.data(), kAesIv.data(), block.data(), &complete);
        EXPECT_EQ(complete, c.length >= 0) << c.lastBytes;
        EXPECT_EQ(length, c.length < 0 ? 0 : c.length) << c.lastBytes;
    }
}

TEST(CryptoSignature, SignsTheFixedMessageAsOpenSslDoesAndVerifiesOnlyThat)
{
    const std::string message = "TVXUpgrade known answer";
    uint8_t digest[crypto::kSha512Length];
    ASSERT_EQ(crypto::Digest(crypto::HashKind::Sha512, message.data(), message.size(), digest), 0);
    std::vector<uint8_t> signature;
    ASSERT_EQ(crypto::SignSha512Digest(DevelopmentKey("package-signing.pem"), digest, &signature), 0);
    ASSERT_EQ(signature.size(), 512u);
    // PKCS#1 v1.5 signatures are deterministic: `openssl dgst -sha512 -sign`.
    EXPECT_EQ(Sha256Hex(signature), "f102fcfd4d81437e78e95ef6d17e3b1010d16efb75bcd24f395e78ccfa3a0dd2");
    // The same key in its PKCS#1 form signs the same.
    std::ifstream pkcs1File(TVX_PKCS1_SIGNING_KEY, std::ios::binary);
    const std::string pkcs1{std::istreambuf_iterator<char>(pkcs1File), std::istreambuf_iterator<char>()};
    ASSERT_NE(pkcs1.find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos) << pkcs1.substr(0, 40);
    std::vector<uint8_t> pkcs1Signature;
    ASSERT_EQ(crypto::SignSha512Digest(pkcs1, digest, &pkcs1Signature), 0);
    EXPECT_EQ(pkcs1Signature, signature);

    const std::string verifyKey = DevelopmentKey("package-verify.pem");
    EXPECT_EQ(crypto::VerifySha512Signature(verifyKey, digest, signature.data(), signature.size()), 0);
    std::vector<uint8_t> tampered = signature;
    tampered[200] ^= 0x01;
    EXPECT_EQ(crypto::VerifySha512Signature(verifyKey, digest, tampered.data(), tampered.size()), 1);
    uint8_t otherDigest[crypto::kSha512Length];
    std::copy(digest, digest + sizeof digest, otherDigest);
    otherDigest[63] ^= 0x01;
    EXPECT_EQ(crypto::VerifySha512Signature(verifyKey, otherDigest, signature.data(), signature.size()), 1);
    EXPECT_EQ(crypto::VerifySha512Signature("no key", digest, signature.data(), signature.size()), -1);
    EXPECT_EQ(crypto::SignSha512Digest(verifyKey, digest, &signature), -1) << "a public key cannot sign";

    // The early look at a signature's shape needs a raw RSA operation, which
    // CNG does not have: Windows leaves it to the full check.
#ifdef _WIN32
    EXPECT_EQ(crypto::ShapeOfSignature(verifyKey, tampered.data(), 512), crypto::SignatureShape::Unknown);
#else
    const std::vector<uint8_t> zeros(512, 0);
    EXPECT_EQ(crypto::ShapeOfSignature(verifyKey, signature.data(), 512),
              crypto::SignatureShape::Sha512Digest);
    EXPECT_EQ(crypto::ShapeOfSignature(verifyKey, zeros.data(), 512), crypto::SignatureShape::Other);
    EXPECT_EQ(crypto::ShapeOfSignature(verifyKey, tampered.data(), 512), crypto::SignatureShape::Other);
#endif
}

TEST(CryptoKey, FingerprintOfTheDevelopmentVerifyKey)
{
    // `openssl pkey -pubin -outform DER | sha256sum` of package-verify.pem
    std::vector<uint8_t> der;
    ASSERT_EQ(crypto::PublicKeyDer(DevelopmentKey("package-verify.pem"), &der), 0);
    EXPECT_EQ(Sha256Hex(der), "20e44fbaf167f36b92c269851775321ed92abd427d081e0ea8dc53cd9ecf078f");
    EXPECT_EQ(crypto::PublicKeyDer("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", &der), -1);
}
