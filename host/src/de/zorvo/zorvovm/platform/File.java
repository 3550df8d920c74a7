package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.DirectoryStream;
import java.nio.file.FileStore;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Set;
import java.util.stream.Stream;

/**
 * The memory card: a directory of the data directory ({@code card/}) that behaves like a FAT card
 * as the controller's file utilities use it.
 *
 * <p>Paths: an optional drive {@code 0:}, components separated by {@code /} (or {@code \}), a
 * leading separator or none both mean the card's root. Names are found without regard to case and
 * created as given. No path leaves the card: {@code ..}, another drive, a link and the characters
 * {@code " * : < > ? |} or control characters are refused ({@link #INVALID_NAME}).
 *
 * <p>Methods that answer a number answer a negative failure code instead (the constants below,
 * numbered after the usual FAT results); methods without an answer throw a {@link CardException}
 * carrying the code, which the library reports as a failure. Making a directory that exists is
 * not a failure: every caller wants the directory to be there.
 */
public class File extends PlatformComponent {
    public static final int MODE_READ = 0x01;
    public static final int MODE_WRITE = 0x02;
    /** Fails for a missing file. */
    public static final int MODE_OPEN_EXISTING = 0x04;
    /** Creates a missing file; a writer starts at the end of the file (appends). */
    public static final int MODE_OPEN_ALWAYS = 0x08;
    /** Fails for an existing file. */
    public static final int MODE_CREATE_NEW = 0x10;

    public static final int STATE_INSERTED = 0x01;
    public static final int STATE_WRITE_PROTECTED = 0x02;

    public static final int SEEK_SET = 0;
    public static final int SEEK_CUR = 1;
    public static final int SEEK_END = 2;

    public static final int DISK_ERROR = -2001;
    /** No card, or the card is not mounted. */
    public static final int NOT_READY = -2003;
    public static final int NO_FILE = -2004;
    public static final int NO_PATH = -2005;
    public static final int INVALID_NAME = -2006;
    /** A directory opened as a file, a non-empty directory removed, a file used against its mode. */
    public static final int DENIED = -2007;
    public static final int EXIST = -2008;
    /** An unknown file or directory number. */
    public static final int INVALID_OBJECT = -2009;
    public static final int WRITE_PROTECTED = -2010;
    public static final int TOO_MANY_OPEN_FILES = -2018;
    public static final int INVALID_PARAMETER = -2019;

    public static final int MAX_OPEN_FILES = 8;
    public static final int MAX_OPEN_DIRS = 4;

    private static final String BAD_CHARACTERS = "\"*:<>?|";

    /** A failure of a card operation, with its code. */
    public static final class CardException extends RuntimeException {
        private static final long serialVersionUID = 1L;
        private final int code;

        public CardException(int code, String message) {
            super(message + " (" + code + ")");
            this.code = code;
        }

        public int getCode() {
            return code;
        }
    }

    private static final class OpenFile {
        final FileChannel channel;
        final int mode;
        final Path path;
        long position;

        OpenFile(FileChannel channel, int mode, Path path, long position) {
            this.channel = channel;
            this.mode = mode;
            this.path = path;
            this.position = position;
        }
    }

    private static final class OpenDir {
        final List<String> names;
        int next;

        OpenDir(List<String> names) {
            this.names = names;
        }
    }

    /** A directory's names (sorted) as listed, and what told then whether it changed since. */
    private static final class Listing {
        final Object key;
        final FileTime modified;
        /**
         * Whether a change would show in the modification time: a listing made while the folder's
         * time was recent may have missed a change made within the file system's time grain.
         */
        final boolean settled;
        final List<String> names;

        Listing(Object key, FileTime modified, boolean settled, List<String> names) {
            this.key = key;
            this.modified = modified;
            this.settled = settled;
            this.names = names;
        }
    }

    /** How old a folder's modification time must be before a listing of it is trusted again. */
    private static final long SETTLED_MILLIS = 2000;

    /** A path on the card: where it is and what is there. */
    private static final class Resolved {
        Path path;
        boolean parentExists = true;
        boolean exists = true;
        boolean directory = true;
    }

    private final OpenFile[] files = new OpenFile[MAX_OPEN_FILES];
    private final OpenDir[] dirs = new OpenDir[MAX_OPEN_DIRS];
    private Path root;
    private int state = STATE_INSERTED;
    private boolean mounted;
    /** Played full: no free space, files do not grow. */
    private boolean full;
    /**
     * The names of the card's directories as last listed, by path. The controller looks at its
     * folders every second (the settings files, the log's folders, the free space): a folder whose
     * modification time and identity are what they were when it was listed is not listed again.
     */
    private final Map<Path, Listing> listings = new HashMap<>();
    /** Directories read so far (not answered from {@link #listings}). */
    private long listingsRead;
    /** The file system that holds the card's directory, for its free space; null until asked. */
    private FileStore store;
    private Path storeRoot;
    /** Files renamed so far, and the name the last one took (a settings file takes its name so). */
    private long renames;
    private String lastRenamed;

    public File(int first, int second) {
        super(new int[] {first, second});
    }

    @Override
    protected synchronized void attached(PlatformHost host) {
        root = host.getSettings().getCardDirectory();
    }

    /** The card's directory. */
    public synchronized Path getRoot() {
        if (root == null) {
            root = settings().getCardDirectory();
        }
        return root;
    }

    /** Bit 0 card inserted, bit 1 write-protected. */
    public synchronized int getState() {
        return state;
    }

    /** Inserts, pulls or write-protects the card (a person or a test); a pulled card is unmounted. */
    public synchronized void setState(int bits) {
        state = bits;
        if ((bits & STATE_INSERTED) == 0) {
            unmount();
        }
    }

    /** Makes the card full (no free space; a write takes only what fits in the file as it is) or gives it room. */
    public synchronized void setFull(boolean full) {
        this.full = full;
    }

    public synchronized boolean isFull() {
        return full;
    }

    /** How many files were renamed on the card so far. */
    public synchronized long getRenameCount() {
        return renames;
    }

    /** The name the last file renamed took, or null. */
    public synchronized String getLastRenamed() {
        return lastRenamed;
    }

    public synchronized void mount() {
        if ((state & STATE_INSERTED) == 0) {
            throw new CardException(NOT_READY, "no card");
        }
        try {
            Files.createDirectories(getRoot());
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "cannot make the card's directory " + root + ": " + e.getMessage());
        }
        mounted = true;
    }

    public synchronized void unmount() {
        closeAll();
        mounted = false;
    }

    public synchronized int open(String path, int mode) {
        return answer(() -> {
            ready();
            boolean write = (mode & MODE_WRITE) != 0;
            if ((mode & (MODE_READ | MODE_WRITE)) == 0) {
                return INVALID_PARAMETER;
            }
            Resolved target = resolve(path);
            if (!target.parentExists) {
                return NO_PATH;
            }
            if (target.exists && target.directory) {
                return DENIED;
            }
            boolean creates = (mode & (MODE_CREATE_NEW | MODE_OPEN_ALWAYS)) != 0;
            if ((mode & MODE_CREATE_NEW) != 0 && target.exists) {
                return EXIST;
            }
            if (!target.exists && !creates) {
                return NO_FILE;
            }
            if ((write || !target.exists) && writeProtected()) {
                return WRITE_PROTECTED;
            }
            int slot = freeSlot(files);
            if (slot < 0) {
                return TOO_MANY_OPEN_FILES;
            }
            Set<StandardOpenOption> options = EnumSet.of(StandardOpenOption.READ);
            if (write) {
                options.add(StandardOpenOption.WRITE);
            }
            if (!target.exists) {
                options.add(StandardOpenOption.WRITE);
                options.add(StandardOpenOption.CREATE_NEW);
            }
            FileChannel channel = FileChannel.open(target.path, options.toArray(new StandardOpenOption[0]));
            // Records accumulate: a writer that may find the file already there starts at its end.
            long position = write && (mode & MODE_OPEN_ALWAYS) != 0 ? channel.size() : 0;
            files[slot] = new OpenFile(channel, mode, target.path, position);
            return slot;
        });
    }

    public synchronized void close(int fileNr) {
        OpenFile file = file(fileNr);
        files[fileNr] = null;
        try {
            file.channel.close();
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "close: " + e.getMessage());
        }
    }

    public synchronized int seek(int fileNr, int offset, int whence) {
        return answer(() -> {
            OpenFile file = file(fileNr);
            long base;
            switch (whence) {
                case SEEK_SET:
                    base = 0;
                    break;
                case SEEK_CUR:
                    base = file.position;
                    break;
                case SEEK_END:
                    base = file.channel.size();
                    break;
                default:
                    return INVALID_PARAMETER;
            }
            long target = base + offset;
            if (target < 0 || target > Integer.MAX_VALUE) {
                return INVALID_PARAMETER;
            }
            file.position = target;
            return (int) target;
        });
    }

    /** Reads up to {@code length} bytes at the file's position; 0 at the end. */
    public synchronized int read(int fileNr, byte[] buffer, int offset, int length) {
        return answer(() -> {
            OpenFile file = transferable(fileNr, MODE_READ, buffer, offset, length);
            ByteBuffer target = ByteBuffer.wrap(buffer, offset, length);
            int total = 0;
            while (target.hasRemaining()) {
                int count = file.channel.read(target, file.position + total);
                if (count < 0) {
                    break;
                }
                total += count;
            }
            file.position += total;
            return total;
        });
    }

    /** Writes at the file's position; answers the bytes written. */
    public synchronized int write(int fileNr, byte[] buffer, int offset, int length) {
        return answer(() -> {
            OpenFile file = transferable(fileNr, MODE_WRITE, buffer, offset, length);
            if (writeProtected()) {
                return WRITE_PROTECTED;
            }
            // A full card takes what fits: nothing beyond the file's end.
            int fits = full ? (int) Math.max(0, Math.min(length, file.channel.size() - file.position)) : length;
            ByteBuffer source = ByteBuffer.wrap(buffer, offset, fits);
            int total = 0;
            while (source.hasRemaining()) {
                total += file.channel.write(source, file.position + total);
            }
            file.position += total;
            return total;
        });
    }

    public synchronized void sync(int fileNr) {
        try {
            file(fileNr).channel.force(true);
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "sync: " + e.getMessage());
        }
    }

    /** Cuts the file at its position. */
    public synchronized void truncate(int fileNr) {
        OpenFile file = file(fileNr);
        if ((file.mode & MODE_WRITE) == 0) {
            throw new CardException(DENIED, "truncate: file " + fileNr + " is not open for writing");
        }
        try {
            file.channel.truncate(file.position);
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "truncate: " + e.getMessage());
        }
    }

    /** Removes a file or an empty directory. */
    public synchronized void unlink(String path) {
        ready();
        Resolved target = resolve(path);
        if (!target.parentExists) {
            throw new CardException(NO_PATH, "unlink " + path);
        }
        if (!target.exists) {
            throw new CardException(NO_FILE, "unlink " + path);
        }
        if (target.path.equals(getRoot())) {
            throw new CardException(DENIED, "unlink: the card's root");
        }
        if (writeProtected()) {
            throw new CardException(WRITE_PROTECTED, "unlink " + path);
        }
        for (OpenFile file : files) {
            if (file != null && file.path.equals(target.path)) {
                throw new CardException(DENIED, "unlink " + path + ": the file is open");
            }
        }
        try {
            Files.delete(target.path);
        } catch (IOException e) {
            throw new CardException(DENIED, "unlink " + path + ": " + e.getMessage());
        }
    }

    /**
     * Gives a closed file (or a directory) a new name, in one step: a name that exists fails
     * ({@link #EXIST}), as do a file that is gone ({@link #NO_FILE}) and a folder that is gone
     * ({@link #NO_PATH}).
     */
    public synchronized void rename(String from, String to) {
        ready();
        Resolved source = resolve(from);
        Resolved target = resolve(to);
        if (!source.parentExists || !target.parentExists) {
            throw new CardException(NO_PATH, "rename " + from + " to " + to);
        }
        if (!source.exists) {
            throw new CardException(NO_FILE, "rename " + from);
        }
        if (target.exists) {
            throw new CardException(EXIST, "rename to " + to);
        }
        if (source.path.equals(getRoot())) {
            throw new CardException(DENIED, "rename: the card's root");
        }
        if (writeProtected()) {
            throw new CardException(WRITE_PROTECTED, "rename " + from);
        }
        for (OpenFile file : files) {
            if (file != null && file.path.equals(source.path)) {
                throw new CardException(DENIED, "rename " + from + ": the file is open");
            }
        }
        try {
            Files.move(source.path, target.path, java.nio.file.StandardCopyOption.ATOMIC_MOVE);
            renames++;
            lastRenamed = target.path.getFileName().toString();
        } catch (java.nio.file.NoSuchFileException e) {
            throw new CardException(NO_FILE, "rename " + from + ": " + e.getMessage());
        } catch (java.nio.file.FileAlreadyExistsException e) {
            throw new CardException(EXIST, "rename to " + to + ": " + e.getMessage());
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "rename " + from + ": " + e.getMessage());
        }
    }

    public synchronized void mkDir(String path) {
        ready();
        Resolved target = resolve(path);
        if (!target.parentExists) {
            throw new CardException(NO_PATH, "mkDir " + path);
        }
        if (target.exists) {
            if (!target.directory) {
                throw new CardException(EXIST, "mkDir " + path + ": a file of that name exists");
            }
            return;
        }
        if (writeProtected()) {
            throw new CardException(WRITE_PROTECTED, "mkDir " + path);
        }
        try {
            Files.createDirectory(target.path);
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "mkDir " + path + ": " + e.getMessage());
        }
    }

    /** Opens a directory listing; its names come in alphabetical order, without "." and "..". */
    public synchronized int openDir(String path) {
        return answer(() -> {
            ready();
            Resolved target = resolve(path);
            if (!target.exists || !target.directory) {
                return NO_PATH;
            }
            int slot = freeSlot(dirs);
            if (slot < 0) {
                return TOO_MANY_OPEN_FILES;
            }
            dirs[slot] = new OpenDir(names(target.path));
            return slot;
        });
    }

    public synchronized void closeDir(int dirNr) {
        dir(dirNr);
        dirs[dirNr] = null;
    }

    /** The next name of the listing, or null at its end. */
    public synchronized String readDir(int dirNr) {
        OpenDir dir = dir(dirNr);
        return dir.next < dir.names.size() ? dir.names.get(dir.next++) : null;
    }

    /** Empties the card. */
    public synchronized void mkFs() {
        if ((state & STATE_INSERTED) == 0) {
            throw new CardException(NOT_READY, "mkFs: no card");
        }
        if (writeProtected()) {
            throw new CardException(WRITE_PROTECTED, "mkFs");
        }
        closeAll();
        Path card = getRoot();
        try (Stream<Path> entries = Files.exists(card) ? Files.list(card) : Stream.empty()) {
            for (Path entry : (Iterable<Path>) entries::iterator) {
                deleteTree(entry);
            }
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "mkFs: " + e.getMessage());
        }
    }

    /** Free space in kilobytes (of the file system that holds the card's directory). */
    public synchronized int getFree() {
        return answer(() -> {
            ready();
            if (full) {
                return 0;
            }
            long free;
            try {
                free = store().getUsableSpace() / 1024;
            } catch (IOException e) {
                // The file system may have changed under the card: found anew once.
                store = null;
                free = store().getUsableSpace() / 1024;
            }
            return (int) Math.min(free, Integer.MAX_VALUE);
        });
    }

    /**
     * The file system of the card's directory. Finding it reads the system's mount table, which
     * costs far more than asking it for its free space, so it is found once.
     */
    private FileStore store() throws IOException {
        Path card = getRoot();
        if (store == null || !card.equals(storeRoot)) {
            store = Files.getFileStore(card);
            storeRoot = card;
        }
        return store;
    }

    /**
     * Whether the card's folder is there as a folder, or not there at all (a mount makes it): one
     * that is a file (or anything else) is a card that cannot be read.
     */
    public synchronized boolean folderIsUsable() {
        Path card = getRoot();
        return Files.isDirectory(card, LinkOption.NOFOLLOW_LINKS) || !Files.exists(card, LinkOption.NOFOLLOW_LINKS);
    }

    /** How many times a directory of the card was read (a listing that did not change is not read again). */
    public synchronized long getListingsRead() {
        return listingsRead;
    }

    /** Files and listings still open. */
    public synchronized int getOpenCount() {
        int count = 0;
        for (OpenFile file : files) {
            count += file != null ? 1 : 0;
        }
        for (OpenDir dir : dirs) {
            count += dir != null ? 1 : 0;
        }
        return count;
    }

    @Override
    public synchronized void close() {
        closeAll();
    }

    private void ready() {
        if (!mounted || (state & STATE_INSERTED) == 0) {
            throw new CardException(NOT_READY, "the card is not mounted");
        }
    }

    private boolean writeProtected() {
        return (state & STATE_WRITE_PROTECTED) != 0;
    }

    private OpenFile file(int fileNr) {
        if (fileNr < 0 || fileNr >= files.length || files[fileNr] == null) {
            throw new CardException(INVALID_OBJECT, "no open file " + fileNr);
        }
        return files[fileNr];
    }

    /** An open file that may be read or written (Mode) with the bytes of buffer given. */
    private OpenFile transferable(int fileNr, int mode, byte[] buffer, int offset, int length) {
        OpenFile file = file(fileNr);
        if ((file.mode & mode) == 0) {
            throw new CardException(DENIED, "file " + fileNr + " is not open for that");
        }
        if (offset < 0 || length < 0 || length > buffer.length - offset) {
            throw new CardException(INVALID_PARAMETER, "bad range of the buffer");
        }
        return file;
    }

    /** An operation that answers a number. */
    @FunctionalInterface
    private interface Answer {
        int run() throws IOException;
    }

    /** The operation's number, or its failure code. */
    private static int answer(Answer operation) {
        try {
            return operation.run();
        } catch (CardException e) {
            return e.getCode();
        } catch (IOException e) {
            return DISK_ERROR;
        }
    }

    private OpenDir dir(int dirNr) {
        if (dirNr < 0 || dirNr >= dirs.length || dirs[dirNr] == null) {
            throw new CardException(INVALID_OBJECT, "no open directory " + dirNr);
        }
        return dirs[dirNr];
    }

    private static int freeSlot(Object[] slots) {
        for (int i = 0; i < slots.length; i++) {
            if (slots[i] == null) {
                return i;
            }
        }
        return -1;
    }

    private void closeAll() {
        for (int i = 0; i < files.length; i++) {
            if (files[i] != null) {
                try {
                    files[i].channel.close();
                } catch (IOException e) {
                    // The card goes away either way.
                }
                files[i] = null;
            }
        }
        Arrays.fill(dirs, null);
    }

    private static boolean validName(String name) {
        if (name.isEmpty() || name.length() > 255) {
            return false;
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c < 0x20 || BAD_CHARACTERS.indexOf(c) >= 0) {
                return false;
            }
        }
        return true;
    }

    private Resolved resolve(String path) {
        if (path == null) {
            throw new CardException(INVALID_PARAMETER, "no path");
        }
        String text = path.startsWith("0:") ? path.substring(2) : path;
        List<String> parts = new ArrayList<>();
        int begin = 0;
        for (int i = 0; i <= text.length(); i++) {
            if (i < text.length() && text.charAt(i) != '/' && text.charAt(i) != '\\') {
                continue;
            }
            String part = text.substring(begin, i);
            begin = i + 1;
            if (part.isEmpty() || part.equals(".")) {
                continue;
            }
            if (part.equals("..") || !validName(part)) {
                throw new CardException(INVALID_NAME, "invalid path " + path);
            }
            parts.add(part);
        }
        Resolved out = new Resolved();
        out.path = getRoot();
        if (!folderIsUsable()) {
            // A card whose file system cannot be read: every operation on it fails.
            throw new CardException(DISK_ERROR, "the card's folder " + out.path + " is not a folder");
        }
        for (String part : parts) {
            if (!out.exists || !out.directory) {
                // Below a missing entry or below a file.
                out.parentExists = false;
                out.exists = false;
                out.path = out.path.resolve(part);
                continue;
            }
            String name = findIgnoringCase(out.path, part);
            out.path = out.path.resolve(name != null ? name : part);
            out.parentExists = true;
            out.exists = name != null;
            out.directory = false;
            if (out.exists) {
                if (Files.isSymbolicLink(out.path)) {
                    throw new CardException(INVALID_NAME, "a link on the card: " + path);
                }
                out.directory = Files.isDirectory(out.path, LinkOption.NOFOLLOW_LINKS);
            }
        }
        return out;
    }

    private String findIgnoringCase(Path directory, String name) {
        List<String> names;
        try {
            names = names(directory);
        } catch (IOException e) {
            throw new CardException(DISK_ERROR, "cannot list " + directory + ": " + e.getMessage());
        }
        for (String candidate : names) {
            if (candidate.equalsIgnoreCase(name)) {
                return candidate;
            }
        }
        return null;
    }

    /**
     * The names in a directory, sorted: as last listed while the directory is the same one with
     * the same modification time, else listed anew.
     */
    private List<String> names(Path directory) throws IOException {
        BasicFileAttributes attributes =
                Files.readAttributes(directory, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        if (!attributes.isDirectory()) {
            throw new NotDirectoryException(directory.toString());
        }
        Listing known = listings.get(directory);
        if (known != null && known.settled && known.modified.equals(attributes.lastModifiedTime())
                && Objects.equals(known.key, attributes.fileKey())) {
            return known.names;
        }
        listingsRead++;
        List<String> names = new ArrayList<>();
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(directory)) {
            for (Path entry : entries) {
                names.add(entry.getFileName().toString());
            }
        }
        Collections.sort(names);
        boolean settled = System.currentTimeMillis() - attributes.lastModifiedTime().toMillis() > SETTLED_MILLIS;
        listings.put(directory, new Listing(attributes.fileKey(), attributes.lastModifiedTime(), settled,
                Collections.unmodifiableList(names)));
        return names;
    }

    private static void deleteTree(Path path) throws IOException {
        if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
            try (Stream<Path> entries = Files.list(path)) {
                for (Path entry : (Iterable<Path>) entries::iterator) {
                    deleteTree(entry);
                }
            }
        }
        Files.delete(path);
    }
}
