#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The write-ahead log of a LevelDB store, where the web engine appends what pages put in
// localStorage and IndexedDB: 32 KiB blocks, each a run of records (a 7-byte header, checksum,
// length and type, then the data), and zeros in a block's last 6 bytes at most.
namespace LevelDbLog
{

constexpr qint64 blockSize = 32768;

// Where reading stops in the log's last block: the offset of the first record there that cannot
// be read (cut short, a hole of zeros that a power cut left, a checksum that fails), or -1 when
// the block reads to its end. The engine's reader drops the rest of a block at such a record, and
// the engine goes on appending to the same log: until it reaches the next block, nothing it
// writes is read back, and the pages find what they had before the cut for ever.
qint64 unreadableTailStart(QByteArrayView log);

} // namespace LevelDbLog
