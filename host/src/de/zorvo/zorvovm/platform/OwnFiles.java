package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.FileSystems;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.PathMatcher;
import java.util.ArrayList;
import java.util.List;

/**
 * The data directory's own files: the host alone writes them, the start checks each (a folder, a
 * pipe or a link that leads nowhere in its place is refused), and no file the user names may be
 * one of them, however it is reached (a symbolic link, "..", a hard link).
 */
public final class OwnFiles {
    private OwnFiles() {}

    /** An own file: a name (or a glob of names) in its folder, and what it is in words. */
    public static final class OwnFile {
        public final Path folder;
        public final String name;
        public final String what;
        private final PathMatcher matcher;

        private OwnFile(Path folder, String name, String what) {
            this.folder = folder;
            this.name = name;
            this.what = what;
            matcher = FileSystems.getDefault().getPathMatcher("glob:" + name);
        }

        private OwnFile(Path file, String what) {
            this(file.getParent(), file.getFileName().toString(), what);
        }

        /** Whether the name (of an entry of its folder) is one of its names. */
        boolean names(Path name) {
            return matcher.matches(name);
        }

        /** The entries of its folder that it names: the file, or those of the glob. */
        public List<Path> present() {
            List<Path> found = new ArrayList<>();
            if (name.chars().noneMatch(c -> "*?[{".indexOf(c) >= 0)) {
                Path file = folder.resolve(name);
                if (FileGate.exists(file, LinkOption.NOFOLLOW_LINKS)) {
                    found.add(file);
                }
                return found;
            }
            if (!FileGate.isDirectory(folder)) {
                return found;
            }
            try {
                found.addAll(FileGate.list(folder, name));
            } catch (IOException | RuntimeException e) {
                // An unreadable folder is told where it is used.
            }
            return found;
        }
    }

    /** The data directory's own files, one line each. */
    public static List<OwnFile> of(HostSettings settings) {
        return List.of(
                new OwnFile(settings.getDataDirectory().resolve("lock"), "the data directory's lock file"),
                new OwnFile(settings.getStorageDirectory(), HostSettings.AREA_FILES, "a storage area's file"),
                new OwnFile(settings.getClockFile(), "the clock's offset file"),
                new OwnFile(settings.getInputsFile(), "the inputs file"),
                new OwnFile(settings.getArticleFile(), "the data directory's article file"));
    }

    /**
     * The own file that the path is or leads to, as "D/inputs, the inputs file", or null when it
     * is none. Compared by where the links lead and, for a file that exists, by its identity.
     */
    public static String whichOne(HostSettings settings, Path file) {
        Way way = Way.of(file);
        if (way.end == null) {
            return null;  // it leads nowhere, so to none of them
        }
        for (OwnFile own : of(settings)) {
            Way folder = Way.of(own.folder);
            if (folder.end != null && folder.end.equals(way.end.getParent()) && own.names(way.end.getFileName())) {
                return own.folder.resolve(way.end.getFileName()) + ", " + own.what;
            }
            for (Path present : own.present()) {
                if (way.end.equals(Way.of(present).end) || sameFile(way.end, present)) {
                    return present + ", " + own.what;
                }
            }
        }
        return null;
    }

    private static boolean sameFile(Path one, Path other) {
        try {
            return FileGate.exists(one) && FileGate.isSameFile(one, other);
        } catch (IOException | RuntimeException e) {
            return false;
        }
    }
}
