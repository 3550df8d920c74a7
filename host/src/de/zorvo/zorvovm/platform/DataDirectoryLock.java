package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * One host per data directory: the host holds a lock on the directory's {@code lock} file for as
 * long as it runs (the system drops it when the process ends, however it ends), so that a second
 * host cannot write the same storage areas.
 */
public final class DataDirectoryLock {
    private static FileChannel channel;
    private static FileLock lock;

    private DataDirectoryLock() {}

    /** Takes the lock of the directory; null when this process holds it, else why not (one line). */
    public static synchronized String acquire(Path data) {
        if (lock != null) {
            return null;
        }
        Path file = data.resolve("lock");
        try {
            channel = FileChannel.open(file, StandardOpenOption.CREATE, StandardOpenOption.WRITE);
            lock = channel.tryLock();
        } catch (IOException | OverlappingFileLockException e) {
            lock = null;
        }
        if (lock == null) {
            if (channel != null) {
                try {
                    channel.close();
                } catch (IOException e) {
                    // Nothing was written.
                }
                channel = null;
            }
            return "Another host uses the data directory " + data + " (it holds " + file
                    + "); stop it first, or give this one another directory with --data.";
        }
        return null;
    }
}
