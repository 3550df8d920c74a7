package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.Arrays;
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
     * than {@code most} bytes say it is larger than it may be; an endless stream ends there). A
     * device or a pipe is read on a thread of its own, and given up when it gives nothing for
     * seconds (a pipe that no program writes into).
     */
    public static byte[] readAtMost(Path file, int most) throws IOException {
        if (FileGate.isRegularFile(file) || !FileGate.exists(file)) {
            try (InputStream in = FileGate.newInputStream(file)) {
                return in.readNBytes(most + 1);
            }
        }
        return BoundedTransfer.read(file, most + 1);
    }

    /**
     * A small file the host keeps in the data directory (the clock's offset, the inputs, the
     * article): its text, or why it holds none the host wrote.
     */
    public static final class Small {
        /** Its text (US-ASCII), or null when there is none or it holds none the host wrote. */
        public final String text;
        /** Why it holds none the host wrote ("holds 70 bytes, more than a time set can (64)"), or null. */
        public final String problem;

        private Small(String text, String problem) {
            this.text = text;
            this.problem = problem;
        }

        /** No file. */
        public static final Small NONE = new Small(null, null);
    }

    /**
     * Reads a small file of the data directory up to its limit: one the host did not write may be
     * of any size (read whole, it could take all the memory), and a pipe or a device there is
     * none the host wrote, and is not opened (no text, as for no file). {@code what} names what
     * it holds, for the problem ("a time set").
     */
    public static Small readSmall(Path file, int limit, String what) {
        if (!FileGate.isRegularFile(file)) {
            return Small.NONE;
        }
        try {
            byte[] bytes = readAtMost(file, limit);
            if (bytes.length > limit) {
                return new Small(null, "holds " + FileGate.size(file) + " bytes, more than " + what + " can (" + limit
                        + ")");
            }
            return new Small(new String(bytes, StandardCharsets.US_ASCII), null);
        } catch (IOException e) {
            return new Small(null, "cannot be read (" + FileReason.of(e) + ")");
        }
    }

    /**
     * How a file the user names is written, decided in one place: into the device or pipe that
     * is there (there is nothing to tear, and it must not be replaced by a file), else whole at
     * the end of its symbolic links (a link stays, and the file it leads to is replaced).
     */
    public static final class Target {
        /** A device, a pipe or a socket is there, as the system follows the links (/dev/stdout). */
        public final boolean into;
        /** Where the links lead (the file replaced, or made), or why they lead nowhere. */
        public final Way way;

        private Target(boolean into, Way way) {
            this.into = into;
            this.way = way;
        }

        /** The file written: as named when written into, else the end of the links. */
        Path file(Path named) {
            return into ? named : way.end;
        }
    }

    /** See {@link Target}. */
    public static Target target(Path file) {
        boolean into;
        try {
            BasicFileAttributes found = FileGate.readAttributes(file, BasicFileAttributes.class);
            into = !found.isRegularFile() && !found.isDirectory();
        } catch (IOException e) {
            into = false;
        }
        return new Target(into, Way.of(file));
    }

    /**
     * Whether the file is the host's standard output (/dev/stdout, or the file or pipe it was sent
     * to), where the host's own lines would be mixed into what is written; a device (a terminal,
     * /dev/null) is not, as it keeps nothing to mix.
     */
    public static boolean isStandardOutput(Path file) {
        try {
            Object output = FileGate.readAttributes(STANDARD_OUTPUT, BasicFileAttributes.class).fileKey();
            int mode = (Integer) FileGate.getAttribute(file, "unix:mode");
            return (mode & EntryKind.TYPE) != EntryKind.CHARACTER_DEVICE && output != null
                    && output.equals(FileGate.readAttributes(file, BasicFileAttributes.class).fileKey());
        } catch (IOException | RuntimeException e) {
            return false;
        }
    }

    /**
     * For a pipe the host is to write into, how long it waits for a program to read it, in words
     * that follow a colon; null for any other file.
     */
    public static String readerWait(Path file) {
        return EntryKind.isPipe(file) ? "the stop waits up to " + BoundedTransfer.QUIET_SECONDS
                + " s for a program to read the pipe" : null;
    }

    /** The host's standard output as the system shows it to the process. */
    private static final Path STANDARD_OUTPUT = Path.of("/proc/self/fd/1");

    /**
     * Writes a file the user named whole, or into the device or pipe there ({@link Target}); a
     * device or a pipe is given up when it takes nothing for seconds (a pipe that no program
     * reads). No folder is made.
     */
    public static void replace(Path file, byte[] content) throws IOException {
        replace(file, content, null);
    }

    /**
     * As {@link #replace(Path, byte[])}; {@code waits} (or null) runs as long as a write into a
     * device or a pipe waits on its other end.
     */
    public static void replace(Path file, byte[] content, Runnable waits) throws IOException {
        Target target = target(file);
        if (target.into) {
            BoundedTransfer.write(file, content, waits);
            return;
        }
        write(reached(file, target.way), content);
    }

    /**
     * A file of the data directory, which is made again when it was removed while the host runs;
     * a symbolic link there is followed, and whatever is at its end is replaced (a pipe there
     * would hold the host up).
     */
    static void replace(Path target, String content) throws IOException {
        MadeEntries.makeFolders(target.getParent());
        write(reached(target, Way.of(target)), content.getBytes(StandardCharsets.US_ASCII));
    }

    /** Where the way leads, or the system's failure of a way that leads nowhere. */
    private static Path reached(Path file, Way way) throws IOException {
        if (way.block == null) {
            return way.end;
        }
        switch (way.block) {
            case LOOP:
                throw new FileSystemLoopException(file.toString());
            case MISSING:
                throw new NoSuchFileException(file.toString());
            case NOT_FOLDER:
                throw new NotDirectoryException(file.toString());
            default:
                throw way.cause;
        }
    }

    /**
     * The content under a temporary name beside the file, forced, then moved over it. The
     * temporary file is locked while it is written; what a write killed before its end left
     * beside the file is removed first.
     */
    private static void write(Path file, byte[] content) throws IOException {
        written(file, content, false).keep();
    }

    /** A held write ({@link Prepared}) whose run ended meanwhile: it begins no further call. */
    public static final class TakenBack extends IOException {
        private static final long serialVersionUID = 1L;

        TakenBack() {
            super("the run ended before it went through");
        }
    }

    /**
     * A file's new content written whole under a temporary name beside it and forced, that takes
     * the file's name only when it is kept ({@link #keep}), or is removed ({@link #drop}): a run
     * that may yet be stopped writes what it would keep, and leaves the file as it was until it
     * goes through. The temporary file stays locked until then, so that no clean-up takes it for
     * the leftover of a write that was killed.
     */
    public static final class Prepared {
        private final Path file;
        private final Path temporary;
        private FileChannel channel;

        private Prepared(Path file, Path temporary, FileChannel channel) {
            this.file = file;
            this.temporary = temporary;
            this.channel = channel;
        }

        /** Moves the new content over the file; a failure removes it and leaves the file as it was. */
        public synchronized void keep() throws IOException {
            if (channel == null) {
                throw new IllegalStateException("kept or dropped before");
            }
            // Locked until it took the file's name: closed after the move.
            FileChannel held = channel;
            channel = null;
            try {
                keepPermissions(file, temporary);
                try {
                    FileGate.move(temporary, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
                } catch (AtomicMoveNotSupportedException e) {
                    FileGate.move(temporary, file, StandardCopyOption.REPLACE_EXISTING);
                }
            } catch (IOException e) {
                removeQuietly(temporary);
                throw e;
            } finally {
                try {
                    held.close();
                } catch (IOException e) {
                    // Its lock goes with it all the same.
                }
            }
        }

        /** Removes the new content: the file stays as it was. */
        public synchronized void drop() {
            if (channel == null) {
                return;
            }
            try {
                channel.close();
            } catch (IOException e) {
                // Closed all the same.
            }
            channel = null;
            removeQuietly(temporary);
        }
    }

    /**
     * A file the user named, its new content prepared beside it ({@link Prepared}); null where it
     * is written into (a device or a pipe), which takes the bytes as they come and keeps no old
     * content to leave: the caller writes that as it did ({@link #replace(Path, byte[])}).
     */
    public static Prepared prepare(Path file, byte[] content) throws IOException {
        Target target = target(file);
        return target.into ? null : written(reached(file, target.way), content, true);
    }

    /** A file of the data directory, its new content prepared beside it ({@link #replace(Path, String)}). */
    static Prepared prepare(Path target, String content) throws IOException {
        MadeEntries.makeFolders(target.getParent());
        return written(reached(target, Way.of(target)), content.getBytes(StandardCharsets.US_ASCII), true);
    }

    /**
     * The content written and forced under a temporary name beside the file, locked. One that is
     * {@code held} for a run begins no further call once the run ended ({@link TakenBack}): the
     * stop waits for the call under way, not for the rest.
     */
    private static Prepared written(Path file, byte[] content, boolean held) throws IOException {
        Temporary.removeLeftOver(file);
        Path temporary = null;
        FileChannel channel = null;
        try {
            while (channel == null) {
                temporary = Temporary.beside(file);
                channel = Temporary.made(temporary);
            }
            ByteBuffer bytes = ByteBuffer.wrap(content);
            while (bytes.hasRemaining()) {
                takenBack(held);
                channel.write(bytes);
            }
            takenBack(held);
            channel.force(true);
            return new Prepared(file, temporary, channel);
        } catch (IOException e) {
            if (channel != null) {
                try {
                    channel.close();
                } catch (IOException again) {
                    // The failure is the first one.
                }
            }
            if (temporary != null) {
                removeQuietly(temporary);
            }
            throw e;
        }
    }

    private static void takenBack(boolean held) throws TakenBack {
        if (held && StartState.ended()) {
            throw new TakenBack();
        }
    }

    /** Removes a temporary file; one that cannot be removed stays (the failure told is the first one). */
    private static void removeQuietly(Path temporary) {
        try {
            FileGate.deleteIfExists(temporary);
        } catch (IOException again) {
            // Nothing more to do.
        }
    }

    /**
     * The temporary files beside a file: ".NAME.PID-RANDOM.tmp", its name cut to leave room in
     * the longest name a folder takes, PID the writing process's. The writer locks it until it is
     * moved over the file, so one that no process holds locked was left by a write killed before
     * its end, whatever runs now under its process number (PID 1 in a container, a number used
     * again); only on a file system without locks does its process number tell.
     */
    private static final class Temporary {
        /** The longest name of a folder's entry, in bytes. */
        private static final int LONGEST_NAME = 255;
        /** The most digits of a process number (the system gives numbers below 2^22). */
        private static final int PROCESS_DIGITS = 7;
        private static final String SUFFIX = ".tmp";
        private static final long PROCESS = ProcessHandle.current().pid();

        private Temporary() {}

        /** A new name beside the file, of this process (the file is made with it, never one that is there). */
        static Path beside(Path file) {
            String random = Integer.toHexString(ThreadLocalRandom.current().nextInt());
            return file.resolveSibling(prefix(file) + PROCESS + "-" + "0".repeat(8 - random.length()) + random + SUFFIX);
        }

        /**
         * The process number in what follows the prefix of a temporary file's name (1 to 7 digits,
         * "-", 8 small hexadecimal digits and the suffix), or null where that is no such name. By
         * hand, as the name is made: a pattern and a formatter cost each start that keeps a file
         * about a millisecond.
         */
        static String processOf(String afterPrefix) {
            int dash = afterPrefix.indexOf('-');
            if (dash < 1 || dash > PROCESS_DIGITS || afterPrefix.length() != dash + 9 + SUFFIX.length()
                    || !afterPrefix.endsWith(SUFFIX)) {
                return null;
            }
            for (int i = 0; i < dash + 9; i++) {
                char c = afterPrefix.charAt(i);
                boolean digit = c >= '0' && c <= '9';
                if (i < dash ? !digit : i > dash && !digit && (c < 'a' || c > 'f')) {
                    return null;
                }
            }
            return afterPrefix.substring(0, dash);
        }

        /**
         * Makes the temporary file and locks it for its write; null when the name is taken, or
         * another's clean-up took the file between its making and the lock (a new name is tried).
         * A file system without locks goes without: there only its process number tells that its
         * write runs.
         */
        static FileChannel made(Path temporary) throws IOException {
            FileChannel channel;
            try {
                channel = FileGate.open(temporary, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
            } catch (FileAlreadyExistsException e) {
                return null;
            }
            boolean held;
            try {
                // Removed by a clean-up that looked between the making and the lock: the lock holds nothing.
                held = channel.tryLock() != null && FileGate.exists(temporary, LinkOption.NOFOLLOW_LINKS);
            } catch (IOException | RuntimeException e) {
                held = true;
            }
            if (!held) {
                channel.close();
            }
            return held ? channel : null;
        }

        /** Removes what writes of the file that were killed before their end left beside it. */
        static void removeLeftOver(Path file) {
            String prefix = prefix(file);
            DirectoryStream.Filter<Path> ours = entry -> {
                String name = entry.getFileName().toString();
                return name.startsWith(prefix) && processOf(name.substring(prefix.length())) != null;
            };
            try {
                for (Path entry : FileGate.list(file.toAbsolutePath().getParent(), ours)) {
                    String process = processOf(entry.getFileName().toString().substring(prefix.length()));
                    if (process != null) {
                        removeUnheld(entry, ProcessHandle.of(Long.parseLong(process)).isEmpty());
                    }
                }
            } catch (IOException | RuntimeException e) {
                // The write goes on; what was left stays.
            }
        }

        /**
         * Removes a left temporary file that no process holds locked; where the file system has no
         * locks, one whose process is gone.
         */
        private static void removeUnheld(Path entry, boolean processGone) {
            if (!FileGate.isRegularFile(entry, LinkOption.NOFOLLOW_LINKS)) {
                return;  // not one a write made (a pipe would hold this open up)
            }
            try (FileChannel channel = FileGate.open(entry, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
                boolean unheld;
                try {
                    unheld = channel.tryLock() != null;
                } catch (OverlappingFileLockException e) {
                    unheld = false;  // a write of this process holds it
                } catch (IOException e) {
                    unheld = processGone;  // no locks here
                }
                if (unheld) {
                    FileGate.delete(entry);
                }
            } catch (IOException | RuntimeException e) {
                // It stays; the next write looks again.
            }
        }

        /** The start of the file's temporary names: a dot, its name cut to leave room, a dot. */
        private static String prefix(Path file) {
            int room = LONGEST_NAME - 2 - PROCESS_DIGITS - 1 - 8 - SUFFIX.length();
            String name = file.getFileName().toString();
            int end = 0;
            for (int bytes = 0; end < name.length(); ) {
                int character = name.codePointAt(end);
                bytes += character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
                if (bytes > room) {
                    break;
                }
                end += Character.charCount(character);
            }
            return "." + name.substring(0, end) + ".";
        }
    }

    /**
     * Whether the path is one of this process's temporary files beside the file, which hold its
     * new content while it is written; one another process left is not. Makes no call into the
     * file system.
     */
    public static boolean isTemporaryOf(Path temporary, Path file) {
        Path name = temporary.getFileName();
        if (name == null || file.getFileName() == null || !file.toAbsolutePath().getParent()
                .equals(temporary.toAbsolutePath().getParent())) {
            return false;
        }
        String prefix = Temporary.prefix(file);
        String text = name.toString();
        if (!text.startsWith(prefix)) {
            return false;
        }
        return String.valueOf(Temporary.PROCESS).equals(Temporary.processOf(text.substring(prefix.length())));
    }

    /** The file that replaces an old one keeps its permissions; a new one gets a new file's. */
    private static void keepPermissions(Path file, Path temporary) {
        try {
            if (FileGate.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
                FileGate.setPosixFilePermissions(temporary, FileGate.getPosixFilePermissions(file));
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
    static final class Keeper implements HeldFile {
        private final String what;
        private String told;
        /** Read without the lock: a write held by the disk holds the lock, never whoever asks this. */
        private volatile boolean pending;
        /** Why the content given last is not kept, or null when it is. */
        private String notKept;
        /** A failure is told here; else the one who waits for the write tells it. */
        private boolean telling = true;

        /**
         * While the run holds what it keeps ({@link #hold}): the content given last, written
         * beside the file, which takes its name once the run goes through; else null.
         */
        private Prepared prepared;
        private Path preparedFor;
        private boolean held;
        /** The run ended before it went through: nothing of it is written any more. */
        private boolean dropped;

        Keeper(String what) {
            this.what = what;
        }

        /**
         * From now on until the run goes through ({@link #give}), the content is written beside
         * the file, which keeps what it holds: a run that ends before ({@link #drop}) leaves it
         * as it was.
         */
        synchronized void hold() {
            held = true;
        }

        /** Writes content to the file (beside it while held); whether it is kept now. */
        synchronized boolean keep(Path file, String content) {
            if (dropped) {
                notKept = "the run ended before it went through";
                return false;
            }
            String readOnly = DataDirectoryLock.readOnlyReason();
            if (readOnly != null) {
                notKept = "the data directory is read-only (" + readOnly + ")";
                return false;
            }
            try {
                if (held) {
                    dropPrepared();
                    prepared = prepare(file, content);
                    preparedFor = file;
                } else {
                    replace(file, content);
                }
            } catch (TakenBack e) {
                // The run ended: nothing of it is kept, and nothing to tell.
                notKept = e.getMessage();
                return false;
            } catch (IOException e) {
                notTaken(file, e);
                return false;
            }
            kept(file);
            return true;
        }

        /** The file took the content (or has it prepared while held). */
        private void kept(Path file) {
            if (told != null) {
                System.out.println(what + ": kept now in " + file + ".");
            }
            told = null;
            pending = false;
            notKept = null;
        }

        /** The data directory did not take the content: told once a problem, tried again later. */
        private void notTaken(Path file, IOException e) {
            pending = true;
            String problem = FileReason.of(e);
            notKept = "the data directory does not take " + file + " (" + problem + ")";
            if (telling && !problem.equals(told)) {
                told = problem;
                System.out.println(what + ": not kept in " + file + " (" + problem + "); held for this run,"
                        + " kept once the data directory takes it.");
            }
        }

        /** The run went through: what was prepared takes the file's name (a failure is told here). */
        @Override
        public synchronized void give() {
            held = false;
            Prepared now = prepared;
            prepared = null;
            if (now != null) {
                try {
                    now.keep();
                } catch (IOException e) {
                    notTaken(preparedFor, e);
                }
            }
        }

        /** The run ended before it went through: the file stays as it was, and nothing more is written. */
        @Override
        public synchronized void drop() {
            held = false;
            dropped = true;
            dropPrepared();
            pending = false;
        }

        private void dropPrepared() {
            if (prepared != null) {
                prepared.drop();
                prepared = null;
            }
        }

        /**
         * Puts back what the file held before (null: there was none). A file that holds it still
         * is not written again: on a full disk that write would fail as the one it takes back.
         */
        synchronized void putBack(Path file, String content) {
            if (held || dropped) {
                // Nothing reached the file: what was prepared for it goes.
                dropPrepared();
                pending = false;
                notKept = null;
                return;
            }
            if (DataDirectoryLock.readOnlyReason() != null) {
                // Nothing was written.
                notKept = null;
                return;
            }
            try {
                if (content == null) {
                    FileGate.deleteIfExists(file);
                } else if (!FileGate.isRegularFile(file)
                        || !Arrays.equals(content.getBytes(StandardCharsets.US_ASCII), readAtMost(file, content.length()))) {
                    // Read no further than the content: whatever else is there differs from it.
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
                System.out.println(what + " could not be taken back in " + file + " (" + FileReason.of(e)
                        + "); delete that file while the host is stopped.");
            }
        }

        boolean isPending() {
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
            if (!pending || held || dropped) {
                // A run that did not go through keeps nothing.
                return;
            }
            try {
                replace(file, content);
                pending = false;
                notKept = null;
                told = null;
                System.out.println(what + ": kept now in " + file + ".");
            } catch (IOException e) {
                System.out.println(what + ": not kept (" + FileReason.of(e) + "); " + lost);
            }
        }
    }
}
