package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.function.Consumer;

/**
 * The files and folders the run made in its data directory beyond the host's own files (the
 * card's folders and daily logs, the storage's folder), noted while a run that may be taken back
 * is under way ({@link HeldChanges}): a refusal removes them with the rest. An entry is the run's
 * only where the run's own call made it (a mkdir, an open with CREATE_NEW), never by a look
 * before: another process may make it between the two.
 */
final class MadeEntries {
    private MadeEntries() {}

    /** Entries are noted (a run is under way that may be taken back). */
    private static boolean noting;
    /** The entries made, in the order they were made. */
    private static final Set<Path> made = new LinkedHashSet<>();

    /** From now on what is made is noted; nothing noted before counts. */
    static synchronized void begin() {
        made.clear();
        noting = true;
    }

    /** The run went through or was taken back: nothing is noted any more. */
    static synchronized void end() {
        made.clear();
        noting = false;
    }

    /** The run made the entry (a file or a folder). */
    static synchronized void made(Path entry) {
        if (noting) {
            made.add(entry);
        }
    }

    /** An entry the run made was given a new name: the run made the entry of that name. */
    static synchronized void renamed(Path from, Path to) {
        if (noting && made.remove(from)) {
            made.add(to);
        }
    }

    /** Whether the run made the entry. */
    static synchronized boolean contains(Path entry) {
        return made.contains(entry);
    }

    /** The entries made, in their order. */
    static synchronized List<Path> all() {
        return new ArrayList<>(made);
    }

    /** Makes one folder, failing on an entry that is there (a test puts a maker of its own between). */
    interface Maker {
        void make(Path folder) throws IOException;
    }

    /** How a folder is made: its own system call, whose answer alone says whether this run made it. */
    static volatile Maker maker = FileGate::createDirectory;

    /**
     * Makes a folder with the folders on the way to it, as {@link FileGate#createDirectories} does;
     * those this call made are noted as made, and returned.
     */
    static List<Path> makeFolders(Path folder) throws IOException {
        List<Path> made = new ArrayList<>();
        makeFolders(folder, at -> {
            made.add(at);
            made(at);
        });
        return made;
    }

    /**
     * Makes a folder with the folders on the way to it, as {@link FileGate#createDirectories} does,
     * and tells {@code made} of each one this call made, the outermost first, as it is made. A
     * folder counts only where its own mkdir made it: one that another process made after the
     * look is taken as there before, and a take-back leaves it.
     */
    static void makeFolders(Path folder, Consumer<Path> made) throws IOException {
        List<Path> missing = new ArrayList<>();
        for (Path at = folder; at != null && FileGate.notExists(at, LinkOption.NOFOLLOW_LINKS); at = at.getParent()) {
            missing.add(0, at);
        }
        for (Path at : missing) {
            try {
                maker.make(at);
            } catch (FileAlreadyExistsException e) {
                // Made meanwhile by another process, or something else is there.
                if (!FileGate.isDirectory(at)) {
                    throw e;
                }
                continue;
            }
            made.accept(at);
        }
    }

    /** Opens a file with the options given. */
    interface Opening {
        FileChannel open(OpenOption... options) throws IOException;
    }

    /** A file opened, made when it was missing: {@link #made} where this open made it. */
    static final class Opened {
        final FileChannel channel;
        final boolean made;

        private Opened(FileChannel channel, boolean made) {
            this.channel = channel;
            this.made = made;
        }
    }

    /** How often an open goes between a file made meanwhile and one removed meanwhile before it gives up. */
    private static final int OPEN_TRIES = 4;

    /**
     * Opens a file for writing ({@code options}), made when missing, as CREATE does; made only
     * where this open made it (CREATE_NEW): a file another process made after the look is opened
     * as one that was there. {@code there}: the look found it, so that it is opened first as it is.
     */
    static Opened open(Opening opening, boolean there, OpenOption... options) throws IOException {
        OpenOption[] making = Arrays.copyOf(options, options.length + 1);
        making[options.length] = StandardOpenOption.CREATE_NEW;
        boolean make = !there;
        for (int tries = 1; ; tries++) {
            try {
                return make ? new Opened(opening.open(making), true) : new Opened(opening.open(options), false);
            } catch (FileAlreadyExistsException | NoSuchFileException e) {
                // There after all, or gone meanwhile: the other way, unless the folder is missing.
                boolean turn = make ? e instanceof FileAlreadyExistsException : e instanceof NoSuchFileException;
                if (!turn || tries == OPEN_TRIES) {
                    throw e;
                }
                make = !make;
            }
        }
    }
}
