package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.file.CopyOption;
import java.nio.file.DirectoryStream;
import java.nio.file.FileStore;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;

import de.zorvo.zorvovm.platform.FileStamps.Call;

import static de.zorvo.zorvovm.platform.FileStamps.call;
import static de.zorvo.zorvovm.platform.FileStamps.run;
import static de.zorvo.zorvovm.platform.FileStamps.transfer;

/**
 * The one gate of the host's calls into the file system, as {@link Files} has them: every open,
 * read, write, flush, look, rename, lock, close, folder made, file removed and listing of the host
 * goes through it, for the library's requests and the host's own, and is stamped on its way
 * ({@link FileStamps}); a file's channel is opened gated, so that its reads, writes, flushes,
 * locks and close are too.
 */
public final class FileGate {
    private FileGate() {}

    public static FileChannel open(Path file, OpenOption... options) throws IOException {
        return GatedChannel.of(file, call(Call.OPEN, file, () -> FileChannel.open(file, options)), false);
    }

    public static FileChannel open(Path file, Set<? extends OpenOption> options) throws IOException {
        return GatedChannel.of(file, call(Call.OPEN, file, () -> FileChannel.open(file, options)), false);
    }

    /** Opens a pipe or a device for its transfer: the open and the channel's calls are bounded by their own watch. */
    static FileChannel openTransfer(Path file, OpenOption... options) throws IOException {
        return GatedChannel.of(file, transfer(Call.OPEN, file, () -> FileChannel.open(file, options)), true);
    }

    public static boolean exists(Path file, LinkOption... options) {
        return look(file, () -> Files.exists(file, options));
    }

    public static boolean notExists(Path file, LinkOption... options) {
        return look(file, () -> Files.notExists(file, options));
    }

    public static boolean isDirectory(Path file, LinkOption... options) {
        return look(file, () -> Files.isDirectory(file, options));
    }

    public static boolean isRegularFile(Path file, LinkOption... options) {
        return look(file, () -> Files.isRegularFile(file, options));
    }

    public static boolean isSymbolicLink(Path file) {
        return look(file, () -> Files.isSymbolicLink(file));
    }

    public static boolean isWritable(Path file) {
        return look(file, () -> Files.isWritable(file));
    }

    public static boolean isSameFile(Path file, Path other) throws IOException {
        return call(Call.LOOK, file, () -> Files.isSameFile(file, other));
    }

    public static long size(Path file) throws IOException {
        return call(Call.LOOK, file, () -> Files.size(file));
    }

    public static <A extends BasicFileAttributes> A readAttributes(Path file, Class<A> type, LinkOption... options)
            throws IOException {
        return call(Call.LOOK, file, () -> Files.readAttributes(file, type, options));
    }

    public static Map<String, Object> readAttributes(Path file, String attributes, LinkOption... options)
            throws IOException {
        return call(Call.LOOK, file, () -> Files.readAttributes(file, attributes, options));
    }

    public static Object getAttribute(Path file, String attribute, LinkOption... options) throws IOException {
        return call(Call.LOOK, file, () -> Files.getAttribute(file, attribute, options));
    }

    public static Path readSymbolicLink(Path link) throws IOException {
        return call(Call.LOOK, link, () -> Files.readSymbolicLink(link));
    }

    public static Set<PosixFilePermission> getPosixFilePermissions(Path file, LinkOption... options)
            throws IOException {
        return call(Call.LOOK, file, () -> Files.getPosixFilePermissions(file, options));
    }

    public static void setPosixFilePermissions(Path file, Set<PosixFilePermission> permissions) throws IOException {
        run(Call.WRITE, file, () -> Files.setPosixFilePermissions(file, permissions));
    }

    /** The file system's free space for the process at the path, in bytes. */
    public static long usableSpace(Path file) throws IOException {
        return call(Call.LOOK, file, () -> Files.getFileStore(file).getUsableSpace());
    }

    /** The file system that holds the path; its own calls ({@link #usableSpace(FileStore, Path)}) are gated apart. */
    public static FileStore fileStore(Path file) throws IOException {
        return call(Call.LOOK, file, () -> Files.getFileStore(file));
    }

    /** The free space of a file system found before, at the path named for the watch. */
    public static long usableSpace(FileStore store, Path file) throws IOException {
        return call(Call.LOOK, file, store::getUsableSpace);
    }

    /** Whether the file system at the path is mounted read-only. */
    public static boolean readOnlyStore(Path file) throws IOException {
        return call(Call.LOOK, file, () -> Files.getFileStore(file).isReadOnly());
    }

    public static Path createDirectories(Path folder) throws IOException {
        return call(Call.MAKE, folder, () -> Files.createDirectories(folder));
    }

    public static Path createDirectory(Path folder) throws IOException {
        return call(Call.MAKE, folder, () -> Files.createDirectory(folder));
    }

    public static void delete(Path file) throws IOException {
        run(Call.REMOVE, file, () -> Files.delete(file));
    }

    public static boolean deleteIfExists(Path file) throws IOException {
        return call(Call.REMOVE, file, () -> Files.deleteIfExists(file));
    }

    /** Moves a file; stamped as a rename of the file it moves. */
    public static Path move(Path file, Path target, CopyOption... options) throws IOException {
        return FileStamps.rename(file, target, () -> Files.move(file, target, options));
    }

    public static byte[] readAllBytes(Path file) throws IOException {
        return call(Call.READ, file, () -> Files.readAllBytes(file));
    }

    public static List<String> readAllLines(Path file) throws IOException {
        return call(Call.READ, file, () -> Files.readAllLines(file));
    }

    /** A stream of the file's bytes, each read gated. */
    public static InputStream newInputStream(Path file) throws IOException {
        InputStream in = call(Call.OPEN, file, () -> Files.newInputStream(file));
        return new InputStream() {
            @Override
            public int read() throws IOException {
                return call(Call.READ, file, in::read);
            }

            @Override
            public int read(byte[] buffer, int offset, int length) throws IOException {
                return call(Call.READ, file, () -> in.read(buffer, offset, length));
            }

            @Override
            public void close() throws IOException {
                run(Call.CLOSE, file, in::close);
            }
        };
    }

    /** The entries of a folder that pass the filter, read whole in one call. */
    public static List<Path> list(Path folder, DirectoryStream.Filter<? super Path> filter) throws IOException {
        return call(Call.LIST, folder, () -> {
            List<Path> entries = new ArrayList<>();
            try (DirectoryStream<Path> stream = Files.newDirectoryStream(folder, filter)) {
                for (Path entry : stream) {
                    entries.add(entry);
                }
            }
            return entries;
        });
    }

    /** The entries of a folder, read whole in one call. */
    public static List<Path> list(Path folder) throws IOException {
        return list(folder, entry -> true);
    }

    /** The entries of a folder whose names match a glob, read whole in one call. */
    public static List<Path> list(Path folder, String glob) throws IOException {
        return call(Call.LIST, folder, () -> {
            List<Path> entries = new ArrayList<>();
            try (DirectoryStream<Path> stream = Files.newDirectoryStream(folder, glob)) {
                for (Path entry : stream) {
                    entries.add(entry);
                }
            }
            return entries;
        });
    }

    private static boolean look(Path file, java.util.function.BooleanSupplier body) {
        return FileStamps.look(file, body);
    }
}
