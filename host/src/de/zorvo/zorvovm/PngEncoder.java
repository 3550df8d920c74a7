package de.zorvo.zorvovm;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

/**
 * A PNG image of 8-bit RGB pixels, made with the JDK's zlib alone: the console's pictures need
 * no image classes (loading them set up AWT and the image readers' registry, some 60 ms of a core
 * at every start of the console).
 */
final class PngEncoder {
    private static final byte[] SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    private PngEncoder() {}

    /** The image of {@code width} x {@code height} pixels, 0xRRGGBB each, row by row from the top. */
    static byte[] encode(int width, int height, int[] pixels) {
        if (width < 1 || height < 1 || pixels.length != (long) width * height) {
            throw new IllegalArgumentException("a PNG image of " + width + " x " + height + " pixels from "
                    + pixels.length);
        }
        int stride = 1 + 3 * width;
        byte[] rows = new byte[Math.multiplyExact(stride, height)];
        for (int y = 0; y < height; y++) {
            // Each row starts with its filter type, 0: its bytes as they are.
            int at = y * stride + 1;
            for (int x = 0; x < width; x++) {
                int rgb = pixels[y * width + x];
                rows[at++] = (byte) (rgb >>> 16);
                rows[at++] = (byte) (rgb >>> 8);
                rows[at++] = (byte) rgb;
            }
        }
        ByteArrayOutputStream png = new ByteArrayOutputStream();
        png.writeBytes(SIGNATURE);
        byte[] header = new byte[13];
        putInt(header, 0, width);
        putInt(header, 4, height);
        header[8] = 8; // bits a sample
        header[9] = 2; // RGB
        // Compression, filter method and interlace stay 0: deflate, adaptive filters, none.
        chunk(png, "IHDR", header, header.length);
        Deflater deflater = new Deflater(Deflater.DEFAULT_COMPRESSION);
        try {
            deflater.setInput(rows);
            deflater.finish();
            ByteArrayOutputStream data = new ByteArrayOutputStream(rows.length / 8 + 64);
            byte[] block = new byte[16384];
            while (!deflater.finished()) {
                data.write(block, 0, deflater.deflate(block));
            }
            byte[] compressed = data.toByteArray();
            chunk(png, "IDAT", compressed, compressed.length);
        } finally {
            deflater.end();
        }
        chunk(png, "IEND", new byte[0], 0);
        return png.toByteArray();
    }

    private static void chunk(ByteArrayOutputStream png, String type, byte[] data, int length) {
        byte[] word = new byte[4];
        putInt(word, 0, length);
        png.write(word, 0, 4);
        byte[] name = type.getBytes(StandardCharsets.US_ASCII);
        png.write(name, 0, 4);
        png.write(data, 0, length);
        CRC32 crc = new CRC32();
        crc.update(name);
        crc.update(data, 0, length);
        putInt(word, 0, (int) crc.getValue());
        png.write(word, 0, 4);
    }

    private static void putInt(byte[] bytes, int at, int value) {
        bytes[at] = (byte) (value >>> 24);
        bytes[at + 1] = (byte) (value >>> 16);
        bytes[at + 2] = (byte) (value >>> 8);
        bytes[at + 3] = (byte) value;
    }
}
