// The traditional PKWARE cipher: key schedule, stream bytes and entry header.
#include "io/ZipCrypto.h"

#include <array>
#include <random>

namespace quor::io {
namespace {

// The CRC-32 table (polynomial 0xEDB88320) that drives the key schedule.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t CrcStep(std::uint32_t crc, unsigned char byte) {
    return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipCrypto::ZipCrypto(const std::string& password) : keys{0x12345678u, 0x23456789u, 0x34567890u} {
    for (char c : password) {
        UpdateKeys(static_cast<unsigned char>(c));
    }
}

void ZipCrypto::UpdateKeys(unsigned char plain) {
    keys[0] = CrcStep(keys[0], plain);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = CrcStep(keys[2], static_cast<unsigned char>(keys[1] >> 24));
}

unsigned char ZipCrypto::KeyByte() const {
    const std::uint32_t temp = (keys[2] & 0xFFFF) | 2;
    return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
}

void ZipCrypto::Encrypt(unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char plain = bytes[i];
        bytes[i] = plain ^ KeyByte();
        UpdateKeys(plain);
    }
}

void ZipCrypto::Decrypt(unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char plain = bytes[i] ^ KeyByte();
        bytes[i] = plain;
        UpdateKeys(plain);
    }
}

void ZipCrypto::MakeHeader(unsigned char header[kHeaderSize], std::uint32_t crc) {
    // The random bytes keep equal entries under one password from looking
    // alike; they need not be secret-grade, but random_device costs nothing here.
    std::random_device random;
    for (std::size_t i = 0; i < kHeaderSize - 2; ++i) {
        header[i] = static_cast<unsigned char>(random());
    }
    header[kHeaderSize - 2] = static_cast<unsigned char>(crc >> 16);
    header[kHeaderSize - 1] = static_cast<unsigned char>(crc >> 24);
    Encrypt(header, kHeaderSize);
}

bool ZipCrypto::ReadHeader(unsigned char header[kHeaderSize], unsigned char check) {
    Decrypt(header, kHeaderSize);
    return header[kHeaderSize - 1] == check;
}

}  // namespace quor::io
