package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;

/**
 * One host per data directory: the host holds a lock on the directory's {@code lock} file for as
 * long as it runs (the system drops it when the process ends, however it ends), so that a second
 * host cannot write the same storage areas. A lock file can be removed from under a running host,
 * and the next host then takes a new one: so a host also holds a lock on each storage area file it
 * writes ({@link Storage}), and a host starts only when no other process holds one of the
 * directory's area files. Whatever is done to the lock file, a second host never writes beside
 * the first.
 *
 * <p>A lock file that cannot be written (a read-only directory or mount, an unwritable or
 * immutable lock file) does not mean that another host runs: the host then uses the directory
 * read-only for the run ({@link #readOnlyReason}), under a shared lock that a writing host would
 * need to break; so is a directory whose file system takes no locks at all ({@link NoLocks}): no
 * host can keep another off it, so none writes it. While the host runs, the lock file is watched: one removed, with its directory or
 * alone, is made and taken again, so that the lock stays with the directory it was taken on.
 */
public final class DataDirectoryLock {
    /** How often the lock file is looked at. */
    private static final long WATCH_MILLIS = 1000;

    private static FileChannel channel;
    private static FileLock lock;
    private static Path lockFile;
    private static Object lockKey;
    private static String readOnly;
    private static Thread watcher;
    /** The lock file was made by this process's open of it, not found there (a take-back removes it then). */
    private static boolean made;

    private DataDirectoryLock() {}

    /**
     * Takes the lock of the directory, whose storage areas are in {@code storage}, before this
     * process opens them; null when this process may use it (with the lock, or read-only), else
     * why not (one line).
     */
    public static synchronized String acquire(Path data, Path storage) {
        if (lock != null) {
            return null;
        }
        Path file = data.resolve("lock");
        try {
            if (!take(file)) {
                return another(data, file);
            }
            Path held = areaHeld(storage);
            if (held != null) {
                // Its host runs on, and its lock file was taken away: this one is not the lock.
                closeQuietly(channel);
                channel = null;
                lock = null;
                return another(data, held);
            }
        } catch (NoLocks e) {
            // No host can hold the directory: this one only reads it.
            readOnly = e.why();
            return null;
        } catch (IOException | SecurityException e) {
            // Not writable here. Another host holds the file only if a shared lock is refused.
            if (!takeShared(file)) {
                return another(data, file);
            }
            readOnly = "its lock file cannot be written (" + FileReason.of(e) + ")";
            return null;
        }
        watcher = new Thread(() -> watch(data), "zvm-lock-watch");
        watcher.setDaemon(true);
        watcher.start();
        return null;
    }

    /**
     * Lets the directory go as the end of the process would: for one JVM that checks one command
     * line after another and starts no controller (the tests' table of refusals).
     */
    public static synchronized void release() {
        if (watcher != null) {
            watcher.interrupt();
            watcher = null;
        }
        if (channel != null) {
            closeQuietly(channel);
        }
        channel = null;
        lock = null;
        lockFile = null;
        lockKey = null;
        readOnly = null;
        made = false;
    }

    /**
     * Whether this process made the lock file it took (its open made it): one another process
     * made, however shortly before, is not this run's to remove.
     */
    public static synchronized boolean lockFileMade() {
        return made;
    }

    /** Whether this process holds the directory for writing (its lock taken, not read-only). */
    public static synchronized boolean held() {
        return lock != null;
    }

    /**
     * Removes the lock file {@code file}, which this run made, and lets the directory go: the
     * file goes while its lock is still held, so that no other host takes it in between (one that
     * opens the name later makes a new file and holds that). Null when it is gone, else why not.
     */
    public static synchronized String removeMade(Path file) {
        // The watch would make it again.
        if (watcher != null) {
            watcher.interrupt();
            watcher = null;
        }
        String failure = null;
        try {
            FileGate.deleteIfExists(file);
        } catch (IOException | SecurityException e) {
            failure = FileReason.of(e);
        }
        release();
        return failure;
    }

    /**
     * Why nothing of the data directory is written in this run ("its lock file cannot be
     * written (...)"), or null.
     */
    public static synchronized String readOnlyReason() {
        return readOnly;
    }

    private static String another(Path data, Path file) {
        return "another host uses the data directory " + data + " (it holds " + file
                + "); stop it first, or give this one another directory with --data.";
    }

    /** The lock file opened for writing (made when missing) and locked; false when another process holds it. */
    private static boolean take(Path file) throws IOException {
        // Mostly there: opened as it is first, made only where it is missing.
        MadeEntries.Opened open = MadeEntries.open(options -> FileGate.open(file, options), true,
                StandardOpenOption.WRITE);
        FileChannel opened = open.channel;
        // Whatever becomes of the lock: the file there now is this open's, or another process's.
        made = open.made;
        FileLock taken;
        try {
            taken = tryLock(opened, false);
        } catch (NoLocks e) {
            closeQuietly(opened);
            throw e;
        }
        if (taken == null) {
            closeQuietly(opened);
            return false;
        }
        if (channel != null) {
            closeQuietly(channel);
        }
        channel = opened;
        lock = taken;
        lockFile = file;
        lockKey = keyOf(file);
        return true;
    }

    /**
     * The file system takes no locks (NFS without its lock service, say): no host can keep
     * another off the directory, so none writes it.
     */
    static final class NoLocks extends IOException {
        private static final long serialVersionUID = 1L;

        NoLocks(IOException cause) {
            super(cause.getMessage(), cause);
        }

        /** Why the data directory is read-only, in the words of {@link #readOnlyReason}. */
        String why() {
            return "its file system takes no locks (" + FileReason.of(this) + "), and without one the host cannot"
                    + " keep a second host from writing beside it";
        }
    }

    /** The system's refusals that say the file system takes no locks at all (ENOLCK, ENOSYS, EOPNOTSUPP). */
    private static final java.util.Set<String> NO_LOCKS = java.util.Set.of("No locks available",
            "Function not implemented", "Operation not supported");

    /**
     * The lock of a whole file for this process (exclusive, or shared), the one probe of every
     * lock the host takes or looks at: null when another process holds one that excludes it
     * (another host); {@link NoLocks} when the file system takes none.
     */
    static FileLock tryLock(FileChannel opened, boolean shared) throws NoLocks {
        try {
            return opened.tryLock(0, Long.MAX_VALUE, shared);
        } catch (OverlappingFileLockException e) {
            return null;
        } catch (IOException e) {
            if (e.getMessage() != null && NO_LOCKS.contains(e.getMessage())) {
                throw new NoLocks(e);
            }
            return null;
        }
    }

    /**
     * The first storage area file in {@code storage} that another process holds locked (a host
     * that writes it), or null. Looked at before this process opens the areas: a channel closed
     * here would drop this process's own locks on the file.
     */
    private static Path areaHeld(Path storage) {
        try {
            for (Path area : FileGate.list(storage, HostSettings.AREA_FILES)) {
                if (heldByAnother(area)) {
                    return area;
                }
            }
        } catch (IOException | SecurityException e) {
            // No folder yet, or none that can be read: no host writes areas there.
        }
        return null;
    }

    /** Whether another process holds a lock on the file (a shared one is refused then). */
    private static boolean heldByAnother(Path file) {
        try (FileChannel opened = FileGate.open(file, StandardOpenOption.READ)) {
            return tryLock(opened, true) == null;
        } catch (IOException | SecurityException e) {
            // Not a file that can be read, or no locks here: the storage tells what it is when it opens it.
            return false;
        }
    }

    /** A shared lock on a lock file that cannot be written; false when another host holds it. */
    private static boolean takeShared(Path file) {
        try {
            FileChannel opened = FileGate.open(file, StandardOpenOption.READ);
            FileLock taken;
            try {
                taken = tryLock(opened, true);
            } catch (NoLocks e) {
                // Read-only all the same: no host writes where no lock can be taken.
                channel = opened;
                return true;
            }
            if (taken == null) {
                closeQuietly(opened);
                return false;
            }
            channel = opened;
            return true;
        } catch (IOException | SecurityException e) {
            // No lock file, and none can be made: no host writes here either.
            return true;
        }
    }

    private static Object keyOf(Path file) throws IOException {
        return FileGate.readAttributes(file, BasicFileAttributes.class).fileKey();
    }

    /**
     * Looks at the lock file while the host runs: gone with its directory, both are made again at
     * once; gone alone (twice in a row, so that a removal of the whole directory is not held up),
     * it is made again; either way the lock is taken on the new file. A new one that another host
     * holds is taken once that host let go: it finds the storage areas held by this one and ends.
     */
    private static void watch(Path data) {
        boolean goneBefore = false;
        for (;;) {
            try {
                Thread.sleep(WATCH_MILLIS);
            } catch (InterruptedException e) {
                return;
            }
            synchronized (DataDirectoryLock.class) {
                if (watcher != Thread.currentThread()) {
                    return;  // let go (release)
                }
                boolean gone;
                try {
                    Object key = keyOf(lockFile);
                    gone = key != null && !key.equals(lockKey);
                } catch (IOException e) {
                    gone = true;
                }
                if (!gone) {
                    goneBefore = false;
                    continue;
                }
                if (FileGate.isDirectory(data) && !goneBefore) {
                    goneBefore = true;
                    continue;
                }
                goneBefore = false;
                try {
                    FileGate.createDirectories(data);
                    if (take(lockFile)) {
                        System.out.println("The data directory's lock file " + lockFile + " was removed while the host "
                                + "runs; it is taken again, so that no second host starts on the directory.");
                    }
                } catch (IOException | SecurityException e) {
                    if (!(e instanceof NoSuchFileException)) {
                        System.out.println("The data directory's lock file " + lockFile + " was removed while the host "
                                + "runs and cannot be made again (" + FileReason.of(e) + ").");
                        return;
                    }
                }
            }
        }
    }

    private static void closeQuietly(FileChannel opened) {
        try {
            opened.close();
        } catch (IOException e) {
            // Nothing was written.
        }
    }
}
