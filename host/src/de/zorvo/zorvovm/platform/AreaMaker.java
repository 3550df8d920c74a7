package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.Arrays;
import java.util.function.BooleanSupplier;

/**
 * Making a storage area's file and filling it to the area's size with erased bytes, whole or not
 * at all: what this run's calls made (its folder, the file) is taken back when the filling fails,
 * and so when the run ends at its start while it fills (the filling looks between its calls and
 * begins no further one). The making is one step of the start's ({@link HeldChanges#making}),
 * so that the take-back of a run stopped at its start never runs beside it.
 */
final class AreaMaker {
    private AreaMaker() {}

    /** Opens an area's file with the options given (reading and writing, and CREATE_NEW to make it). */
    interface Opener {
        FileChannel open(Path file, OpenOption... options) throws IOException;
    }

    /** The bytes of one call of the filling. */
    private static final int FILL_BLOCK = 64 * 1024;

    /** An area's file opened for writing, made whole; or why it could not be. */
    static final class Made {
        /** The channel, locked for this process, or null. */
        final FileChannel channel;
        /** The file's identity, with the channel. */
        final Object fileKey;
        /** Why the area cannot be written in this run ("cannot be made (...)"), without the channel. */
        final String notWritable;

        private Made(FileChannel channel, Object fileKey, String notWritable) {
            this.channel = channel;
            this.fileKey = fileKey;
            this.notWritable = notWritable;
        }
    }

    /**
     * Opens an area's file for reading and writing, made (with its folder) when it is missing, locked
     * against other hosts, and filled to {@code size}: {@code existed} and {@code before} as a
     * look found it, {@code notMade} the words of why it could not be made whole ("cannot be made"),
     * through {@code opener}. Once {@code ended} says that the run is taken back, nothing is made
     * and no further call of the filling is begun. {@code returned} runs as each call of the
     * filling returns: a save that waits for a new area's filling waits while it goes on.
     */
    static Made make(Opener opener, Path file, int size, boolean existed, long before, String notMade,
            BooleanSupplier ended, Runnable returned) throws IOException {
        try {
            return HeldChanges.making(() -> open(opener, file, size, existed, before, notMade, ended, returned));
        } catch (HeldChanges.Stopped e) {
            return new Made(null, null, notMade + " (the host stops at its start)");
        }
    }

    private static Made open(Opener opener, Path file, int size, boolean existed, long before,
            String notMade, BooleanSupplier ended, Runnable returned) throws IOException {
        // What this run's calls made, not what the looks found missing: another process may make
        // either in between.
        boolean folderMade = MadeEntries.makeFolders(file.getParent()).contains(file.getParent());
        MadeEntries.Opened opened = MadeEntries.open(options -> opener.open(file, options), existed,
                StandardOpenOption.READ, StandardOpenOption.WRITE);
        FileChannel channel = opened.channel;
        long was = before;
        if (!opened.made && !existed) {
            // Made by another meanwhile: a take-back puts it back to its size at the open.
            try {
                was = channel.size();
            } catch (IOException e) {
                closeQuietly(channel);
                throw e;
            }
        }
        String held = lockAgainstOthers(channel);
        if (held != null) {
            closeQuietly(channel);
            return new Made(null, null, held);
        }
        try {
            fillToSize(channel, size, ended, returned);
            return new Made(channel, FileGate.readAttributes(file, BasicFileAttributes.class).fileKey(), null);
        } catch (IOException e) {
            takeBack(file, channel, opened.made, was, folderMade);
            return new Made(null, null, notMade + " (" + FileReason.of(e) + ")");
        }
    }

    /**
     * A new (or shorter) file is filled up to the area's size with erased bytes, a block a call;
     * a run taken back meanwhile begins no further call.
     */
    private static void fillToSize(FileChannel channel, int areaSize, BooleanSupplier ended, Runnable returned)
            throws IOException {
        long size = channel.size();
        if (size >= areaSize) {
            return;
        }
        byte[] erased = new byte[FILL_BLOCK];
        Arrays.fill(erased, (byte) 0xFF);
        for (long position = size; position < areaSize; ) {
            if (ended.getAsBoolean()) {
                throw new IOException("the host stops at its start");
            }
            ByteBuffer fill = ByteBuffer.wrap(erased, 0, (int) Math.min(FILL_BLOCK, areaSize - position));
            position += channel.write(fill, position);
            returned.run();
        }
        if (ended.getAsBoolean()) {
            throw new IOException("the host stops at its start");
        }
        channel.force(true);
        returned.run();
    }

    /**
     * A filling that failed is taken back: a file this run made is removed (with its folder, when
     * this run made that and it is empty), another cut to its size.
     */
    private static void takeBack(Path file, FileChannel channel, boolean made, long before, boolean folderMade) {
        try {
            if (!made) {
                channel.truncate(before);
            }
        } catch (IOException e) {
            // What could not be cut off reads as erased, as before.
        }
        closeQuietly(channel);
        try {
            if (made) {
                FileGate.deleteIfExists(file);
            }
            if (folderMade) {
                FileGate.delete(file.getParent());
            }
        } catch (IOException e) {
            // Left as it is: it is read-only for the run all the same.
        }
    }

    /**
     * Locks an area opened for writing for this process while the channel is open; null when it
     * is, else why the area cannot be written (another host holds it, or the file system takes no
     * locks), as the data directory's lock file is taken. A host that starts while this one runs
     * looks at the areas under a shared lock for a moment: a refusal is looked at again a few
     * times before the area is taken as another host's.
     */
    private static String lockAgainstOthers(FileChannel channel) {
        for (int look = 0; ; look++) {
            try {
                if (DataDirectoryLock.tryLock(channel, false) != null) {
                    return null;
                }
            } catch (DataDirectoryLock.NoLocks e) {
                return "cannot be locked: " + e.why();
            }
            if (look == LOCK_LOOKS) {
                return "is held by another host that runs on the data directory";
            }
            try {
                Thread.sleep(LOCK_LOOK_MILLIS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return "is held by another host that runs on the data directory";
            }
        }
    }

    /** How often, and how far apart, a refused lock of an area is looked at again. */
    private static final int LOCK_LOOKS = 5;
    private static final long LOCK_LOOK_MILLIS = 20;

    /** Opens an area's file for reading only (a folder in its place is refused). */
    static FileChannel openForReading(Path file) throws IOException {
        if (FileGate.isDirectory(file)) {
            throw new IOException("it is a folder");
        }
        return FileGate.open(file, StandardOpenOption.READ);
    }

    static void closeQuietly(FileChannel channel) {
        try {
            channel.close();
        } catch (IOException e) {
            // Nothing was written through it.
        }
    }

    /**
     * Null when the process may write a file of the area's size; else, in words, its file size
     * limit (ulimit -f) against that size. The system refuses every write past the limit, one
     * inside a file that is larger already too, so such an area is not written in this run.
     */
    static String fileSizeLimited(long areaSize) {
        long limit = Long.MAX_VALUE;
        try {
            for (String line : FileGate.readAllLines(Paths.get("/proc/self/limits"))) {
                // "Max file size  <soft> <hard> bytes", the soft limit a number or "unlimited"
                // (taken apart by hand: a pattern costs a start more than the rest of this).
                if (line.startsWith("Max file size")) {
                    String soft = line.substring("Max file size".length()).strip();
                    int end = 0;
                    while (end < soft.length() && soft.charAt(end) >= '0' && soft.charAt(end) <= '9') {
                        end++;
                    }
                    if (end > 0 && end < 19 && (end == soft.length() || soft.charAt(end) == ' ')) {
                        limit = Long.parseLong(soft.substring(0, end));
                    }
                }
            }
        } catch (IOException | RuntimeException e) {
            // Not known: a write past the limit tells it.
        }
        if (limit >= areaSize) {
            return null;
        }
        return "needs " + kibibytes(areaSize) + ", and this process may write files only up to " + kibibytes(limit)
                + " (its file size limit, ulimit -f " + limit / 1024 + "): the system refuses a write past that size,"
                + " inside the file as well";
    }

    private static String kibibytes(long bytes) {
        return bytes % 1024 == 0 ? bytes / 1024 + " KiB" : bytes + " bytes";
    }
}
