package de.zorvo.zorvovm.platform;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.Objects;

/**
 * The standard streams where they are files on a disk (a script given as standard input, output
 * sent to a file), not a terminal, a pipe or a device: their reads and writes are the disk's calls
 * and are stamped as every file call ({@link FileStamps}), so that a disk that does not answer
 * ends the host at its limit there too. A terminal, a pipe or a device waits by nature for a
 * person or a program and is not stamped.
 */
public final class StandardFiles {
    private StandardFiles() {}

    /** The path the system gives a stream's descriptor (0, 1 or 2), or null where it has none. */
    public static Path named(int descriptor) {
        try {
            // The link's target is the system's own record: reading it asks no disk.
            Path target = Files.readSymbolicLink(descriptorLink(descriptor));
            return target.isAbsolute() ? target : null;
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /**
     * Whether the stream's descriptor (0, 1 or 2) is a terminal, by the name the system gives it
     * (which stays once the terminal hung up).
     */
    public static boolean terminal(int descriptor) {
        Path target = named(descriptor);
        String name = target != null ? target.toString() : "";
        return name.startsWith("/dev/pts/") || name.startsWith("/dev/tty") || name.equals("/dev/console");
    }

    /**
     * What is behind the stream's descriptor, looked at as a look at {@code named} (the disk
     * answers it; a regular file is a file on a disk, anything else a terminal, a pipe or a
     * device), or null where the system shows nothing.
     */
    public static BasicFileAttributes look(int descriptor, Path named) {
        try {
            return FileStamps.call(FileStamps.Call.LOOK, named,
                    () -> Files.readAttributes(descriptorLink(descriptor), BasicFileAttributes.class));
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /** Standard input read from the file {@code file}, each call stamped as its own. */
    public static InputStream input(Path file) {
        InputStream in = new FileInputStream(FileDescriptor.in);
        return new InputStream() {
            @Override
            public int read() throws IOException {
                return FileStamps.call(FileStamps.Call.READ, file, in::read);
            }

            @Override
            public int read(byte[] buffer, int offset, int length) throws IOException {
                return FileStamps.call(FileStamps.Call.READ, file, () -> in.read(buffer, offset, length));
            }

            @Override
            public long skip(long count) throws IOException {
                return FileStamps.call(FileStamps.Call.READ, file, () -> in.skip(count));
            }

            @Override
            public int available() throws IOException {
                // The file's size and the position read: a look the disk answers.
                return FileStamps.call(FileStamps.Call.LOOK, file, in::available);
            }

            @Override
            public void close() throws IOException {
                FileStamps.run(FileStamps.Call.CLOSE, file, in::close);
            }
        };
    }

    /** Writes to a stream that is the file {@code file} (null: no file), stamped as a write of it. */
    public static void write(Path file, OutputStream target, byte[] bytes) throws IOException {
        if (file == null) {
            target.write(bytes);
            return;
        }
        FileStamps.run(FileStamps.Call.WRITE, file, () -> target.write(bytes));
    }

    private static Path descriptorLink(int descriptor) {
        Objects.checkIndex(descriptor, 3);
        return Path.of("/proc/self/fd/" + descriptor);
    }
}
