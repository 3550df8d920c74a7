package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Arrays;
import java.util.Objects;

/**
 * The non-volatile storage areas, one file each in the data directory ({@code storage/area-N.bin}),
 * opened on first use. Unwritten bytes read as 0xFF, as erased flash does. A write is on disk when
 * {@link #writeStorage} returns, so a restart or a killed process loses nothing reported written.
 */
public class Storage extends PlatformComponent {
    private static final int FILL_BLOCK = 64 * 1024;

    private final int[] sizes;
    private final FileChannel[] channels;
    private long writeCount;
    private long lastWriteNanos;

    public Storage(int[] sizes) {
        super(sizes);
        this.sizes = sizes.clone();
        channels = new FileChannel[sizes.length];
    }

    public int getAreaCount() {
        return sizes.length;
    }

    public int getAreaSize(int area) {
        return sizes[checkedArea(area)];
    }

    /** The file that holds the area. */
    public Path getAreaFile(int area) {
        return settings().getStorageDirectory().resolve("area-" + checkedArea(area) + ".bin");
    }

    public synchronized void readStorage(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        checkAccess(area, offset, buffer, bufferOffset, length);
        try {
            FileChannel channel = channel(area);
            ByteBuffer target = ByteBuffer.wrap(buffer, bufferOffset, length);
            long position = offset;
            while (target.hasRemaining()) {
                int read = channel.read(target, position);
                if (read < 0) {
                    // A file cut short by hand reads as erased.
                    Arrays.fill(buffer, target.position(), bufferOffset + length, (byte) 0xFF);
                    break;
                }
                position += read;
            }
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read storage area " + area, e);
        }
    }

    public synchronized void writeStorage(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        checkAccess(area, offset, buffer, bufferOffset, length);
        try {
            FileChannel channel = channel(area);
            ByteBuffer source = ByteBuffer.wrap(buffer, bufferOffset, length);
            long position = offset;
            while (source.hasRemaining()) {
                position += channel.write(source, position);
            }
            channel.force(false);
        } catch (IOException e) {
            throw new UncheckedIOException("cannot write storage area " + area, e);
        }
        writeCount++;
        lastWriteNanos = System.nanoTime();
    }

    /** Writes so far. */
    public synchronized long getWriteCount() {
        return writeCount;
    }

    /**
     * Waits until the storage has been written since {@code writesBefore} writes and then no write
     * came for {@code quietMillis}; false when that did not happen within {@code timeoutMillis}.
     */
    public boolean awaitWritesSettled(long writesBefore, long quietMillis, long timeoutMillis)
            throws InterruptedException {
        long end = System.nanoTime() + timeoutMillis * 1_000_000L;
        while (System.nanoTime() < end) {
            synchronized (this) {
                if (writeCount > writesBefore && System.nanoTime() - lastWriteNanos >= quietMillis * 1_000_000L) {
                    return true;
                }
            }
            Thread.sleep(50);
        }
        return false;
    }

    @Override
    public synchronized void close() {
        for (int area = 0; area < channels.length; area++) {
            if (channels[area] != null) {
                try {
                    channels[area].close();
                } catch (IOException e) {
                    // Every write was forced already.
                }
                channels[area] = null;
            }
        }
    }

    private int checkedArea(int area) {
        if (area < 0 || area >= sizes.length) {
            throw new IllegalArgumentException("no storage area " + area);
        }
        return area;
    }

    private void checkAccess(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        Objects.checkFromIndexSize(offset, length, getAreaSize(area));
        Objects.checkFromIndexSize(bufferOffset, length, buffer.length);
    }

    private FileChannel channel(int area) throws IOException {
        if (channels[area] == null) {
            Path file = getAreaFile(area);
            Files.createDirectories(file.getParent());
            FileChannel channel = FileChannel.open(file, StandardOpenOption.CREATE, StandardOpenOption.READ,
                    StandardOpenOption.WRITE);
            // A new (or shorter) file is filled up to the area's size with erased bytes.
            long size = channel.size();
            if (size < sizes[area]) {
                byte[] erased = new byte[FILL_BLOCK];
                Arrays.fill(erased, (byte) 0xFF);
                for (long position = size; position < sizes[area]; ) {
                    ByteBuffer fill = ByteBuffer.wrap(erased, 0, (int) Math.min(FILL_BLOCK, sizes[area] - position));
                    position += channel.write(fill, position);
                }
                channel.force(true);
            }
            channels[area] = channel;
        }
        return channels[area];
    }
}
