package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;

/**
 * The files and folders the run made in its data directory beyond the host's own files (the
 * card's folders and daily logs, the storage's folder), noted while a run that may be taken back
 * is under way ({@link HeldChanges}): a refusal removes them with the rest.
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

    /**
     * Makes a folder with the folders on the way to it, as {@link FileGate#createDirectories}
     * does; those that were missing are noted as made.
     */
    static void makeFolders(Path folder) throws IOException {
        List<Path> missing = new ArrayList<>();
        for (Path at = folder; at != null && FileGate.notExists(at, LinkOption.NOFOLLOW_LINKS); at = at.getParent()) {
            missing.add(0, at);
        }
        try {
            FileGate.createDirectories(folder);
        } finally {
            for (Path at : missing) {
                if (FileGate.isDirectory(at, LinkOption.NOFOLLOW_LINKS)) {
                    made(at);
                }
            }
        }
    }
}
