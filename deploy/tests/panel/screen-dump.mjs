// QEMU's screen dumps: the binary PPM (P6, 8 bits a channel) that QMP's screendump writes, with
// pixel colours as "#rrggbb" (as tests/support/xwd.js answers them), and any such picture as a
// PNG file to keep.
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

export function readPpm(file) {
    const buffer = readFileSync(file);
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(buffer.subarray(0, 64).toString('latin1'));
    if (!header)
        throw new Error(`${file}: not a binary PPM of 8 bits a channel`);
    const [text, width, height] = [header[0], Number(header[1]), Number(header[2])];
    const pixels = buffer.subarray(text.length);
    if (pixels.length < width * height * 3)
        throw new Error(`${file}: ${pixels.length} bytes of pixels for ${width}x${height}`);

    function pixel(x, y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            throw new RangeError(`pixel ${x},${y} outside the ${width}x${height} dump`);
        const offset = (y * width + x) * 3;
        return '#' + [...pixels.subarray(offset, offset + 3)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
    }

    return { width, height, pixel };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes)
        c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}

// Writes a picture ({ width, height, pixel(x, y) }: readPpm's, readXwd's) as an 8-bit RGB PNG.
export function writePng(file, { width, height, pixel }) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, no filter method, no interlace
    const rows = Buffer.alloc(height * (1 + width * 3));
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x)
            rows.write(pixel(x, y).slice(1), y * (1 + width * 3) + 1 + x * 3, 'hex');
    writeFileSync(file, Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0)),
    ]));
}
