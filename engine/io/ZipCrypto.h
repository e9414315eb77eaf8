// The traditional PKWARE zip encryption ("ZipCrypto"): the three-key stream
// cipher and its 12-byte entry header. We carry our own because Debian's
// minizip is built with it compiled out; entries are moved through minizip
// in raw mode and encrypted or decrypted here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quor::io {

class ZipCrypto {
public:
    // Every encrypted entry starts with this many encrypted header bytes.
    static constexpr std::size_t kHeaderSize = 12;

    // Keys initialised from the password; one object per entry.
    explicit ZipCrypto(const std::string& password);

    void Encrypt(unsigned char* bytes, std::size_t count);
    void Decrypt(unsigned char* bytes, std::size_t count);

    // Builds and encrypts an entry header: ten random bytes, then the two top
    // bytes of the entry's CRC, the last of which readers check.
    void MakeHeader(unsigned char header[kHeaderSize], std::uint32_t crc);

    // Decrypts a header in place and tells whether its last byte is `check`.
    // A wrong password fails here with odds 255 in 256; the CRC of the
    // content catches the rest.
    bool ReadHeader(unsigned char header[kHeaderSize], unsigned char check);

private:
    void UpdateKeys(unsigned char plain);
    unsigned char KeyByte() const;

    std::uint32_t keys[3];
};

}  // namespace quor::io
