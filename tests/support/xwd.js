// Reads the screen dumps that `xwd -root` writes (ZPixmap, 24 or 32 bits per pixel, true
// colour) and answers pixel colours as "#rrggbb".

const HEADER_FIELDS = [
    'headerSize', 'fileVersion', 'pixmapFormat', 'pixmapDepth', 'pixmapWidth', 'pixmapHeight',
    'xOffset', 'byteOrder', 'bitmapUnit', 'bitmapBitOrder', 'bitmapPad', 'bitsPerPixel',
    'bytesPerLine', 'visualClass', 'redMask', 'greenMask', 'blueMask', 'bitsPerRgb',
    'colormapEntries', 'numColors', 'windowWidth', 'windowHeight', 'windowX', 'windowY',
    'windowBorderWidth',
];
const Z_PIXMAP = 2;
const COLOR_ENTRY_SIZE = 12;

function readXwd(buffer) {
    const header = {};
    HEADER_FIELDS.forEach((name, index) => { header[name] = buffer.readUInt32BE(index * 4); });
    if (header.fileVersion !== 7 || header.pixmapFormat !== Z_PIXMAP)
        throw new Error(`not a ZPixmap XWD dump (version ${header.fileVersion}, format ${header.pixmapFormat})`);
    if (header.bitsPerPixel !== 24 && header.bitsPerPixel !== 32)
        throw new Error(`unsupported XWD depth: ${header.bitsPerPixel} bits per pixel`);
    const dataStart = header.headerSize + header.numColors * COLOR_ENTRY_SIZE;
    const bytesPerPixel = header.bitsPerPixel / 8;
    const littleEndian = header.byteOrder === 0;
    const channels = [header.redMask, header.greenMask, header.blueMask].map((mask) => {
        let shift = 0;
        while (mask && !((mask >>> shift) & 1))
            ++shift;
        return { mask, shift };
    });

    function pixel(x, y) {
        if (x < 0 || y < 0 || x >= header.pixmapWidth || y >= header.pixmapHeight)
            throw new RangeError(`pixel ${x},${y} outside the ${header.pixmapWidth}x${header.pixmapHeight} dump`);
        const offset = dataStart + y * header.bytesPerLine + x * bytesPerPixel;
        let value = 0;
        for (let i = 0; i < bytesPerPixel; ++i) {
            const byte = buffer[offset + (littleEndian ? i : bytesPerPixel - 1 - i)];
            value += byte * 2 ** (8 * i);
        }
        return '#' + channels.map(({ mask, shift }) =>
            (((value & mask) >>> shift) & 0xff).toString(16).padStart(2, '0')).join('');
    }

    return { width: header.pixmapWidth, height: header.pixmapHeight, pixel };
}

export { readXwd };
