#include "leveldblog.h"

#include <array>
#include <cstdint>

namespace
{

constexpr qint64 headerSize = 7;

// CRC-32C (Castagnoli), as LevelDB checks its records.
std::uint32_t crc32c(QByteArrayView data)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) ? 0x82f63b78u : 0u);
            entries[i] = crc;
        }
        return entries;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ std::uint8_t(byte)) & 0xffu] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// LevelDB stores its checksums masked, so that a checksum of data holding checksums differs.
std::uint32_t masked(std::uint32_t crc)
{
    return ((crc >> 15) | (crc << 17)) + 0xa282ead8u;
}

std::uint32_t littleEndian32(QByteArrayView bytes)
{
    return std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[3])) << 24;
}

} // namespace

qint64 LevelDbLog::unreadableTailStart(QByteArrayView log)
{
    const qint64 size = log.size();
    // A log that ends at a block's end gets its next record in a new block.
    if (size % blockSize == 0)
        return -1;
    const qint64 blockEnd = (size / blockSize + 1) * blockSize;
    for (qint64 at = size / blockSize * blockSize; at < size;) {
        // The writer fills a block's last bytes with zeros, and completes them if it was cut off.
        if (blockEnd - at < headerSize)
            return -1;
        if (size - at < headerSize)
            return at;
        const QByteArrayView header = log.sliced(at, headerSize);
        const qint64 length = std::uint8_t(header[4]) | std::uint8_t(header[5]) << 8;
        const qint64 end = at + headerSize + length;
        if (end > size || end > blockEnd ||
            masked(crc32c(log.sliced(at + headerSize - 1, length + 1))) != littleEndian32(header))
            return at;
        at = end;
    }
    return -1;
}
