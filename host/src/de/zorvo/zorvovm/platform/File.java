package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileStore;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Objects;
import java.util.Set;

/**
 * The memory card: a directory of the data directory ({@code card/}) that behaves like a FAT card
 * as the controller's file utilities use it.
 *
 * <p>Paths: an optional drive {@code 0:}, components separated by {@code /} (or {@code \}), a
 * leading separator or none both mean the card's root. Names are found without regard to case
 * (a name as it is written first: a folder on a PC may hold names that differ only in case, and a
 * name that is none of them but matches two is refused) and created as given. No path leaves the card: {@code ..}, another drive, a link and the characters
 * {@code " * : < > ? |} or control characters are refused ({@link #INVALID_NAME}). The card's
 * folder itself may be a link to a folder, as the data directory may.
 *
 * <p>A FAT card holds files and folders only: an entry of another kind (a pipe, a device, a
 * socket) is listed by its name but opens neither as a file ({@link #DENIED}) nor as a folder
 * ({@link #NO_PATH}), and nothing waits on it.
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

    /** A failure of a card operation, with its code. */
    public static final class CardException extends RuntimeException {
        private static final long serialVersionUID = 1L;
        private final int code;
        private final String reason;

        public CardException(int code, String message) {
            super(message + " (" + code + ")");
            this.code = code;
            this.reason = message;
        }

        public int getCode() {
            return code;
        }

        /** What failed, in words, without the code. */
        public String getReason() {
            return reason;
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

    private final OpenFile[] files = new OpenFile[MAX_OPEN_FILES];
    private final OpenDir[] dirs = new OpenDir[MAX_OPEN_DIRS];
    private Path root;
    private int state = STATE_INSERTED;
    private boolean mounted;
    /**
     * The host has ended the card ({@link #close}): it mounts no more, so that nothing is made on
     * the card once the stop began to take back what a refused command line's run made.
     */
    private boolean ended;
    /** Played full: no free space, files do not grow. */
    private boolean full;
    /** The file system that holds the card's directory, for its free space; null until asked. */
    private FileStore store;
    private Path storeRoot;
    /** Files renamed so far, and the name the last one took (a settings file takes its name so). */
    private long renames;
    private String lastRenamed;
    /** The names on the card of the files that were there and were opened in the request followed last. */
    private final List<String> openedInRequest = new ArrayList<>();
    /** A request is followed ({@link #beginRequest}). */
    private boolean inRequest;
    /** What failed on the card, in words, for the console. */
    private final CardJournal journal = new CardJournal();
    private final CardPaths paths = new CardPaths(this::getRoot, new CardPaths.Faults() {
        @Override
        public RuntimeException noPath(String text) {
            return fault(INVALID_PARAMETER, text);
        }

        @Override
        public RuntimeException invalidName(String text) {
            return fault(INVALID_NAME, text);
        }

        @Override
        public RuntimeException unreadable(String text) {
            return fault(DISK_ERROR, text);
        }
    });
    /** The path the library named in the operation under way, for its failures. */
    private String subject;
    /** Whether the operation under way looks at an entry (an open to read), for its failures. */
    private boolean looking;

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
        if ((bits & STATE_INSERTED) != (state & STATE_INSERTED)) {
            journal.moved();
        }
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

    /**
     * The names of the files on the card opened in the request followed last, as they are written
     * there (the controller may name one in another case).
     */
    public synchronized List<String> getOpenedInRequest() {
        return new ArrayList<>(openedInRequest);
    }

    /**
     * Follows a request of the console from now on (a save, file null, or a load of the file
     * named): its own failures are kept, as they happen, for {@link #endRequest}, and the files it
     * opens for {@link #getOpenedInRequest}.
     */
    public synchronized void beginRequest(String file) {
        openedInRequest.clear();
        inRequest = true;
        journal.follow(file);
    }

    /**
     * Ends following the request: what failed in it with the code it failed with, in words ("TK4/SETTINGS.TMP
     * on the card is a folder, not a file"); null when nothing of it failed so.
     */
    public synchronized String endRequest(int code) {
        inRequest = false;
        return journal.cause(code);
    }

    /**
     * Why the controller may not be able to use the card, in words: the last write that failed,
     * else the last failure since it last mounted the card that is more than an entry looked at
     * and found to be no file (a file where its folder belongs, say); null when there was none.
     */
    public synchronized String getTrouble() {
        return journal.trouble();
    }

    /** Why the last write on the card failed, until a write succeeds (or the card is put in anew); or null. */
    public synchronized String getWriteFailure() {
        return journal.writeFailure();
    }

    /** Why the controller's last mount of the card failed, or null when it mounted it. */
    public synchronized String getMountFailure() {
        return journal.mountFailure();
    }

    public synchronized void mount() {
        operation(null, false);
        journal.mounting();
        try {
            if ((state & STATE_INSERTED) == 0 || ended) {
                throw fault(NOT_READY, "no card");
            }
            Path card = getRoot();
            try {
                MadeEntries.makeFolders(card);
            } catch (IOException e) {
                String problem = folderProblem();
                throw writeFault(DISK_ERROR, problem != null ? "the card cannot be read: " + problem
                        : "the card's folder " + card + " cannot be made: " + FileReason.of(e));
            }
        } catch (CardException e) {
            journal.mountFailed(e.getReason());
            throw e;
        }
        mounted = true;
    }

    public synchronized void unmount() {
        closeAll();
        mounted = false;
    }

    public synchronized int open(String path, int mode) {
        operation(path, (mode & (MODE_WRITE | MODE_CREATE_NEW | MODE_OPEN_ALWAYS)) == 0);
        return answer(() -> {
            ready();
            boolean write = (mode & MODE_WRITE) != 0;
            if ((mode & (MODE_READ | MODE_WRITE)) == 0) {
                return INVALID_PARAMETER;
            }
            CardPaths.Resolved target = paths.resolve(path);
            if (!target.parentExists) {
                throw fault(NO_PATH, target.missing);
            }
            if (target.exists && target.kind != EntryKind.Type.FILE) {
                throw fault(DENIED, target.name + " on the card is " + CardPaths.kindText(target) + ", not a file"
                        + (!target.kind.onCard() ? "; a card holds files and folders only" : ""));
            }
            boolean creates = (mode & (MODE_CREATE_NEW | MODE_OPEN_ALWAYS)) != 0;
            if ((mode & MODE_CREATE_NEW) != 0 && target.exists) {
                throw fault(EXIST, target.name + " is on the card already");
            }
            if (!target.exists && !creates) {
                throw fault(NO_FILE, target.name + " is not on the card");
            }
            if ((write || !target.exists) && writeProtected()) {
                return WRITE_PROTECTED;
            }
            int slot = freeSlot(files);
            if (slot < 0) {
                return TOO_MANY_OPEN_FILES;
            }
            Set<OpenOption> options = new HashSet<>();
            options.add(StandardOpenOption.READ);
            if (write) {
                options.add(StandardOpenOption.WRITE);
            }
            if (!target.exists) {
                options.add(StandardOpenOption.WRITE);
                options.add(StandardOpenOption.CREATE_NEW);
            }
            FileChannel channel = openChecked(target, options);
            if (!target.exists) {
                // A refused command line's run takes it back.
                MadeEntries.made(target.path);
            }
            // Records accumulate: a writer that may find the file already there starts at its end.
            long position = write && (mode & MODE_OPEN_ALWAYS) != 0 ? channel.size() : 0;
            files[slot] = new OpenFile(channel, mode, target.path, position);
            if (target.exists && inRequest) {
                openedInRequest.add(target.path.getFileName().toString());
            }
            if (write || !target.exists) {
                wrote();
            }
            return slot;
        });
    }

    public synchronized void close(int fileNr) {
        OpenFile file = file(fileNr);
        files[fileNr] = null;
        try {
            file.channel.close();
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, paths.name(file.path) + " cannot be closed on the card: " + FileReason.of(e));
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
                    base = size(file);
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
            try {
                while (target.hasRemaining()) {
                    int count = file.channel.read(target, file.position + total);
                    if (count < 0) {
                        break;
                    }
                    total += count;
                }
            } catch (IOException e) {
                throw fault(DISK_ERROR, paths.name(file.path) + " cannot be read on the card: " + FileReason.of(e));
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
            try {
                // A full card takes what fits: nothing beyond the file's end.
                int fits = full ? (int) Math.max(0, Math.min(length, file.channel.size() - file.position)) : length;
                ByteBuffer source = ByteBuffer.wrap(buffer, offset, fits);
                int total = 0;
                while (source.hasRemaining()) {
                    total += file.channel.write(source, file.position + total);
                }
                file.position += total;
                wrote();
                return total;
            } catch (IOException e) {
                throw writeFault(DISK_ERROR, paths.name(file.path) + " cannot be written on the card: " + FileReason.of(e));
            }
        });
    }

    public synchronized void sync(int fileNr) {
        OpenFile file = file(fileNr);
        try {
            file.channel.force(true);
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, paths.name(file.path) + " cannot be written on the card: " + FileReason.of(e));
        }
    }

    /** Cuts the file at its position. */
    public synchronized void truncate(int fileNr) {
        OpenFile file = file(fileNr);
        if ((file.mode & MODE_WRITE) == 0) {
            throw fault(DENIED, "truncate: file " + fileNr + " is not open for writing");
        }
        try {
            file.channel.truncate(file.position);
            wrote();
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, paths.name(file.path) + " cannot be cut on the card: " + FileReason.of(e));
        }
    }

    /** Removes a file or an empty directory (or an entry that is neither: a FAT card holds none). */
    public synchronized void unlink(String path) {
        operation(path, false);
        ready();
        CardPaths.Resolved target = paths.resolve(path);
        if (!target.parentExists) {
            throw fault(NO_PATH, target.missing);
        }
        if (!target.exists) {
            throw fault(NO_FILE, target.name + " is not on the card");
        }
        if (target.path.equals(getRoot())) {
            throw fault(DENIED, "unlink: the card's root");
        }
        if (writeProtected()) {
            throw fault(WRITE_PROTECTED, "unlink " + path);
        }
        for (OpenFile file : files) {
            if (file != null && file.path.equals(target.path)) {
                throw fault(DENIED, target.name + " is open on the card");
            }
        }
        try {
            FileGate.delete(target.path);
            wrote();
        } catch (DirectoryNotEmptyException e) {
            throw fault(DENIED, target.name + " on the card is a folder that is not empty");
        } catch (IOException e) {
            throw writeFault(DENIED, target.name + " cannot be removed from the card: " + FileReason.of(e));
        }
    }

    /**
     * Gives a closed file (or a directory) a new name, in one step: a name that exists fails
     * ({@link #EXIST}), as do a file that is gone ({@link #NO_FILE}) and a folder that is gone
     * ({@link #NO_PATH}).
     */
    public synchronized void rename(String from, String to) {
        operation(to, false);
        ready();
        CardPaths.Resolved source = paths.resolve(from);
        CardPaths.Resolved target = paths.resolve(to);
        if (!source.parentExists || !target.parentExists) {
            throw fault(NO_PATH, !source.parentExists ? source.missing : target.missing);
        }
        if (!source.exists) {
            throw fault(NO_FILE, source.name + " is not on the card");
        }
        if (target.exists) {
            throw fault(EXIST, target.name + " is on the card already");
        }
        if (source.path.equals(getRoot())) {
            throw fault(DENIED, "rename: the card's root");
        }
        if (writeProtected()) {
            throw fault(WRITE_PROTECTED, "rename " + from);
        }
        for (OpenFile file : files) {
            if (file != null && file.path.equals(source.path)) {
                throw fault(DENIED, source.name + " is open on the card");
            }
        }
        try {
            FileGate.move(source.path, target.path, StandardCopyOption.ATOMIC_MOVE);
            MadeEntries.renamed(source.path, target.path);
            renames++;
            lastRenamed = target.path.getFileName().toString();
            wrote();
        } catch (NoSuchFileException e) {
            throw fault(NO_FILE, source.name + " is gone from the card");
        } catch (FileAlreadyExistsException e) {
            throw fault(EXIST, target.name + " is on the card already");
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, source.name + " cannot be renamed on the card: " + FileReason.of(e));
        }
    }

    public synchronized void mkDir(String path) {
        operation(path, false);
        ready();
        CardPaths.Resolved target = paths.resolve(path);
        if (!target.parentExists) {
            throw fault(NO_PATH, target.missing);
        }
        if (target.exists) {
            if (!target.directory()) {
                throw fault(EXIST, target.name + " on the card is " + CardPaths.kindText(target) + ", where a folder is to be"
                        + " made");
            }
            return;
        }
        if (writeProtected()) {
            throw fault(WRITE_PROTECTED, "mkDir " + path);
        }
        try {
            FileGate.createDirectory(target.path);
            MadeEntries.made(target.path);
            wrote();
        } catch (FileAlreadyExistsException e) {
            // Came meanwhile: as one found there, and not this run's.
            if (!FileGate.isDirectory(target.path, LinkOption.NOFOLLOW_LINKS)) {
                throw fault(EXIST, target.name + " came on the card meanwhile, where a folder is to be made");
            }
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, target.name + " cannot be made on the card: " + FileReason.of(e));
        }
    }

    /** Opens a directory listing; its names come in alphabetical order, without "." and "..". */
    public synchronized int openDir(String path) {
        operation(path, false);
        return answer(() -> {
            ready();
            CardPaths.Resolved target = paths.resolve(path);
            if (!target.parentExists) {
                throw fault(NO_PATH, target.missing);
            }
            if (!target.exists) {
                throw fault(NO_PATH, target.name + " is not on the card");
            }
            if (!target.directory()) {
                throw fault(NO_PATH, target.name + " on the card is " + CardPaths.kindText(target) + ", not a folder");
            }
            int slot = freeSlot(dirs);
            if (slot < 0) {
                return TOO_MANY_OPEN_FILES;
            }
            dirs[slot] = new OpenDir(paths.names(target));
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
        operation(null, false);
        if ((state & STATE_INSERTED) == 0 || ended) {
            throw fault(NOT_READY, "mkFs: no card");
        }
        if (writeProtected()) {
            throw fault(WRITE_PROTECTED, "mkFs");
        }
        closeAll();
        Path card = getRoot();
        try {
            for (Path entry : FileGate.exists(card) ? FileGate.list(card) : List.<Path>of()) {
                deleteTree(entry);
            }
            wrote();
        } catch (IOException e) {
            throw writeFault(DISK_ERROR, "the card cannot be emptied: " + FileReason.of(e));
        }
    }

    /** Free space in kilobytes (of the file system that holds the card's directory). */
    public synchronized int getFree() {
        operation(null, false);
        return answer(() -> {
            ready();
            if (full) {
                return 0;
            }
            long free;
            try {
                free = FileGate.usableSpace(store(), getRoot()) / 1024;
            } catch (IOException e) {
                // The file system may have changed under the card: found anew once.
                store = null;
                try {
                    free = FileGate.usableSpace(store(), getRoot()) / 1024;
                } catch (IOException again) {
                    throw fault(DISK_ERROR, "the card's free space cannot be read: " + FileReason.of(again));
                }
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
            store = FileGate.fileStore(card);
            storeRoot = card;
        }
        return store;
    }

    /**
     * Whether the card's folder is there as a folder (a symbolic link to one is the user's
     * choice, as for the data directory), or not there at all (a mount makes it): one that is a
     * file (or anything else) is a card that cannot be read.
     */
    public synchronized boolean folderIsUsable() {
        return folderProblem() == null;
    }

    /**
     * Why the card's folder cannot be read ("/d/card is not a folder (it is a pipe)"), or null
     * when it can.
     */
    public synchronized String folderProblem() {
        return paths.folderProblem();
    }

    /** How many times a directory of the card was read (a listing that did not change is not read again). */
    public synchronized long getListingsRead() {
        return paths.listingsRead();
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

    /** The host ends: the card's files are closed, and it is mounted no more. */
    @Override
    public synchronized void close() {
        ended = true;
        closeAll();
        mounted = false;
    }

    /**
     * The file the resolve found (or a new one) opened: never held up by a pipe or led off the
     * card by a link put there since it was looked at, and only a file (the one looked at, in
     * the folders looked at) is kept; a file it made elsewhere is removed again.
     */
    private FileChannel openChecked(CardPaths.Resolved target, Set<OpenOption> options) {
        FileChannel channel;
        try {
            channel = UnheldOpen.open(target.path, options);
        } catch (FileAlreadyExistsException e) {
            throw fault(EXIST, target.name + " came on the card meanwhile");
        } catch (IOException e) {
            if (FileGate.isSymbolicLink(target.path)) {
                throw fault(INVALID_NAME, target.name + " on the card is " + PathWords.describe(target.path)
                        + "; a card holds files and folders only");
            }
            String text = target.name + " cannot be " + (target.exists ? "opened" : "made") + " on the card: "
                    + FileReason.of(e);
            throw options.contains(StandardOpenOption.WRITE) ? writeFault(DISK_ERROR, text) : fault(DISK_ERROR, text);
        }
        String changed = changedSince(target);
        if (changed != null) {
            try {
                channel.close();
                if (!target.exists) {
                    FileGate.deleteIfExists(target.path);
                }
            } catch (IOException e) {
                // It was not kept either way.
            }
            throw fault(DENIED, changed);
        }
        return channel;
    }

    /** What changed at the target or on its way since the resolve looked (in words), or null. */
    private String changedSince(CardPaths.Resolved target) {
        try {
            for (int i = 0; i < target.folders.size(); i++) {
                BasicFileAttributes folder = FileGate.readAttributes(target.folders.get(i), BasicFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS);
                if (!folder.isDirectory() || !Objects.equals(folder.fileKey(), target.folderKeys.get(i))) {
                    return paths.name(target.folders.get(i)) + " on the card changed while " + target.name + " was opened";
                }
            }
            BasicFileAttributes entry = FileGate.readAttributes(target.path, BasicFileAttributes.class,
                    LinkOption.NOFOLLOW_LINKS);
            if (!entry.isRegularFile()) {
                return target.name + " on the card is " + PathWords.describe(target.path) + ", not a file";
            }
            if (target.exists && !Objects.equals(entry.fileKey(), target.attributes.get("fileKey"))) {
                return target.name + " on the card changed while it was opened";
            }
            return null;
        } catch (IOException e) {
            return target.name + " on the card changed while it was opened: " + FileReason.of(e);
        }
    }

    private void ready() {
        if (!mounted || (state & STATE_INSERTED) == 0) {
            throw fault(NOT_READY, "the card is not mounted");
        }
    }

    private boolean writeProtected() {
        return (state & STATE_WRITE_PROTECTED) != 0;
    }

    /** The operation under way: the path the library named (or null), and whether it looks at an entry. */
    private void operation(String path, boolean look) {
        subject = path;
        looking = look;
    }

    /** A failure of the card: its code, and what it was in words, kept for the console. */
    private CardException fault(int code, String text) {
        boolean entryAlone = code == NO_FILE || looking && (code == DENIED || code == INVALID_NAME);
        journal.fault(code, text, subject, looking, entryAlone);
        return new CardException(code, text);
    }

    /** A write the system refused: kept as the card's last write failure until a write succeeds. */
    private CardException writeFault(int code, String text) {
        journal.writeFault(code, text, subject);
        return new CardException(code, text);
    }

    /** A write succeeded: the last one that failed is past. */
    private void wrote() {
        journal.wrote();
    }

    private OpenFile file(int fileNr) {
        operation(null, false);
        if (fileNr < 0 || fileNr >= files.length || files[fileNr] == null) {
            throw fault(INVALID_OBJECT, "no open file " + fileNr);
        }
        subject = files[fileNr].path.toString();
        return files[fileNr];
    }

    private long size(OpenFile file) {
        try {
            return file.channel.size();
        } catch (IOException e) {
            throw fault(DISK_ERROR, paths.name(file.path) + " cannot be read on the card: " + FileReason.of(e));
        }
    }

    /** An open file that may be read or written (Mode) with the bytes of buffer given. */
    private OpenFile transferable(int fileNr, int mode, byte[] buffer, int offset, int length) {
        OpenFile file = file(fileNr);
        if ((file.mode & mode) == 0) {
            throw fault(DENIED, "file " + fileNr + " is not open for that");
        }
        if (offset < 0 || length < 0 || length > buffer.length - offset) {
            throw fault(INVALID_PARAMETER, "bad range of the buffer");
        }
        return file;
    }

    /** An operation that answers a number. */
    @FunctionalInterface
    private interface Answer {
        int run() throws IOException;
    }

    /** The operation's number, or its failure code. */
    private int answer(Answer operation) {
        try {
            return operation.run();
        } catch (CardException e) {
            return e.getCode();
        } catch (IOException e) {
            fault(DISK_ERROR, "the card: " + FileReason.of(e));
            return DISK_ERROR;
        }
    }

    private OpenDir dir(int dirNr) {
        operation(null, false);
        if (dirNr < 0 || dirNr >= dirs.length || dirs[dirNr] == null) {
            throw fault(INVALID_OBJECT, "no open directory " + dirNr);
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

    private static void deleteTree(Path path) throws IOException {
        if (FileGate.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
            for (Path entry : FileGate.list(path)) {
                deleteTree(entry);
            }
        }
        FileGate.delete(path);
    }
}
