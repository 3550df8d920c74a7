package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.concurrent.ThreadLocalRandom;

/**
 * A file kept whole: the data directory's small files (the clock's offset, the inputs) and the
 * files the user names (an export, a picture). It is written under a temporary name beside it,
 * forced to disk, then moved over the old one, so that a reader finds the old content or the new.
 * A write that fails (a full disk, say) leaves the old file as it was, no new one where there was
 * none, and no temporary one behind. Such files, and the ones the user hands the host, are read
 * up to their limit.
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

    /**
     * Writes a file the user named whole. A device or a pipe is written into (there is nothing to
     * tear, and it must not be replaced by a file); a symbolic link stays, and the file it leads to
     * is replaced. No folder is made.
     */
    public static void replace(Path target, byte[] content) throws IOException {
        if (Files.exists(target) && !Files.isRegularFile(target)) {
            Files.write(target, content);
            return;
        }
        write(EntryKind.end(target), content);
    }

    /**
     * A file of the data directory, which is made again when it was removed while the host runs;
     * whatever is in its place is replaced (a pipe there would hold the host up).
     */
    static void replace(Path target, String content) throws IOException {
        Files.createDirectories(target.getParent());
        write(target, content.getBytes(StandardCharsets.US_ASCII));
    }

    /** The content under a temporary name beside the file, forced, then moved over it. */
    private static void write(Path file, byte[] content) throws IOException {
        Path temporary = null;
        try {
            temporary = beside(file);
            try (FileChannel channel = FileChannel.open(temporary, StandardOpenOption.WRITE)) {
                ByteBuffer bytes = ByteBuffer.wrap(content);
                while (bytes.hasRemaining()) {
                    channel.write(bytes);
                }
                channel.force(true);
            }
            keepPermissions(file, temporary);
            try {
                Files.move(temporary, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, file, StandardCopyOption.REPLACE_EXISTING);
            }
        } catch (IOException e) {
            if (temporary != null) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException again) {
                    // Nothing more to do: the failure is the first one.
                }
            }
            throw e;
        }
    }

    /**
     * A new empty file beside the target, under a hidden name of its own: never a file that is
     * there already (the user's folder may hold one of any name).
     */
    private static Path beside(Path file) throws IOException {
        for (;;) {
            Path temporary = file.resolveSibling("." + file.getFileName() + "."
                    + Long.toHexString(ThreadLocalRandom.current().nextLong() >>> 16) + ".tmp");
            try {
                Files.newByteChannel(temporary, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE).close();
                return temporary;
            } catch (FileAlreadyExistsException e) {
                // Taken: another name.
            }
        }
    }

    /** The file that replaces an old one keeps its permissions; a new one gets a new file's. */
    private static void keepPermissions(Path file, Path temporary) {
        try {
            if (Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
                Files.setPosixFilePermissions(temporary, Files.getPosixFilePermissions(file));
            }
        } catch (UnsupportedOperationException | IOException e) {
            // It keeps a new file's.
        }
    }

    /**
     * What could not be kept, told as one line per kind of trouble: a file whose write failed is
     * kept once a later write succeeds (then told too), or told as lost when the host ends. In a
     * read-only data directory nothing is written (that is told with the directory at the start).
     */
    static final class Keeper {
        private final String what;
        private String told;
        private boolean pending;
        /** Why the content given last is not kept, or null when it is. */
        private String notKept;
        /** A failure is told here; else the one who waits for the write tells it. */
        private boolean telling = true;

        Keeper(String what) {
            this.what = what;
        }

        /** Writes content to the file; whether it is kept now. */
        synchronized boolean keep(Path file, String content) {
            String readOnly = DataDirectoryLock.readOnlyReason();
            if (readOnly != null) {
                notKept = "the data directory is read-only (" + readOnly + ")";
                return false;
            }
            try {
                replace(file, content);
            } catch (IOException e) {
                pending = true;
                String problem = Storage.reason(e);
                notKept = "the data directory does not take " + file + " (" + problem + ")";
                if (telling && !problem.equals(told)) {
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
            notKept = null;
            return true;
        }

        /**
         * Puts back what the file held before (null: there was none). A file that holds it still
         * is not written again: on a full disk that write would fail as the one it takes back.
         */
        synchronized void putBack(Path file, String content) {
            if (DataDirectoryLock.readOnlyReason() != null) {
                // Nothing was written.
                notKept = null;
                return;
            }
            try {
                if (content == null) {
                    Files.deleteIfExists(file);
                } else if (!content.equals(Files.readString(file, StandardCharsets.US_ASCII))) {
                    keep(file, content);
                    return;
                }
                pending = false;
                notKept = null;
            } catch (IOException e) {
                if (content != null) {
                    keep(file, content);
                    return;
                }
                System.out.println(what + " could not be taken back in " + file + " (" + Storage.reason(e)
                        + "); delete that file while the host is stopped.");
            }
        }

        synchronized boolean isPending() {
            return pending;
        }

        /** Whether the content given last is kept in its file. */
        synchronized boolean isKept() {
            return notKept == null;
        }

        /** Why the content given last is not kept (one part of a line), or null when it is. */
        synchronized String whyNotKept() {
            return notKept;
        }

        /** Whether a write that fails is told here (the default), or by the one who waits for it. */
        synchronized void setTelling(boolean telling) {
            this.telling = telling;
        }

        /** At the host's end: one more try, else one line that says what is lost. */
        synchronized void finish(Path file, String content, String lost) {
            if (!pending) {
                return;
            }
            try {
                replace(file, content);
                pending = false;
                notKept = null;
                told = null;
                System.out.println(what + ": kept now in " + file + ".");
            } catch (IOException e) {
                System.out.println(what + ": not kept (" + Storage.reason(e) + "); " + lost);
            }
        }
    }
}
