package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;

/**
 * A small file of the data directory (the clock's offset, the inputs) kept whole: written under a
 * temporary name, forced to disk, then moved over the old one, so that a reader finds the old
 * content or the new. A write that fails (a full disk, say) leaves the old file and no temporary
 * one behind. Such files, and the ones the user hands the host, are read up to their limit.
 */
public final class DataFile {
    private DataFile() {}

    /**
     * The file's bytes up to one past {@code most}: a device or a pipe tells no size, and a file
     * may have grown since its size was looked at, so a file is read no further than that (more
     * than {@code most} bytes say it is larger than it may be; an endless stream ends there).
     */
    public static byte[] readAtMost(Path file, int most) throws IOException {
        try (InputStream in = Files.newInputStream(file)) {
            return in.readNBytes(most + 1);
        }
    }

    static void replace(Path target, String content) throws IOException {
        Path temporary = target.resolveSibling(target.getFileName() + ".tmp");
        try {
            Files.createDirectories(target.getParent());
            try (FileChannel channel = FileChannel.open(temporary, StandardOpenOption.CREATE,
                    StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE)) {
                ByteBuffer bytes = ByteBuffer.wrap(content.getBytes(StandardCharsets.US_ASCII));
                while (bytes.hasRemaining()) {
                    channel.write(bytes);
                }
                channel.force(true);
            }
            try {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
            }
        } catch (IOException e) {
            try {
                Files.deleteIfExists(temporary);
            } catch (IOException again) {
                // Nothing more to do: the failure is the first one.
            }
            throw e;
        }
    }

    /**
     * What could not be kept, told as one line per kind of trouble: a file whose write failed is
     * kept once a later write succeeds (then told too), or told as lost when the host ends.
     */
    static final class Keeper {
        private final String what;
        private String told;
        private boolean pending;

        Keeper(String what) {
            this.what = what;
        }

        /** Writes content to the file; whether it is kept now. */
        synchronized boolean keep(Path file, String content) {
            try {
                replace(file, content);
            } catch (IOException e) {
                pending = true;
                String problem = Storage.reason(e);
                if (!problem.equals(told)) {
                    told = problem;
                    System.out.println(what + ": not kept in " + file + " (" + problem + "); held for this run,"
                            + " kept once the data directory takes it.");
                }
                return false;
            }
            if (told != null) {
                System.out.println(what + ": kept now in " + file + ".");
            }
            told = null;
            pending = false;
            return true;
        }

        synchronized boolean isPending() {
            return pending;
        }

        /** At the host's end: one more try, else one line that says what is lost. */
        synchronized void finish(Path file, String content, String lost) {
            if (!pending) {
                return;
            }
            try {
                replace(file, content);
                pending = false;
                told = null;
                System.out.println(what + ": kept now in " + file + ".");
            } catch (IOException e) {
                System.out.println(what + ": not kept (" + Storage.reason(e) + "); " + lost);
            }
        }
    }
}
