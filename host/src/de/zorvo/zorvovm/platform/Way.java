package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;

/**
 * Where a path leads, its symbolic links followed part by part as the system follows them (a
 * ".." after a link goes up from where the link leads, not back over the link's name): the entry
 * it names (whose last part may not exist), or the entry at which the way is blocked and why.
 */
public final class Way {
    /** How many links a way may pass before it counts as a loop, as the system counts. */
    static final int MOST_LINKS = 40;

    /** Why a way is blocked. */
    public enum Block {
        /** More links than the system follows: a loop. */
        LOOP,
        /** A folder on the way does not exist. */
        MISSING,
        /** An entry on the way, with more to follow, is no folder. */
        NOT_FOLDER,
        /** An entry on the way cannot be looked at (a folder without permission, say). */
        UNREADABLE
    }

    /** The entry's path without links and without "..", or null when the way is blocked. */
    public final Path end;
    /** Why the way is blocked, or null. */
    public final Block block;
    /** The entry at which the way is blocked (the link of a loop, the missing folder, ...), or null. */
    public final Path at;
    /** The system's reason of an unreadable entry, or null. */
    public final IOException cause;

    private Way(Path end, Block block, Path at, IOException cause) {
        this.end = end;
        this.block = block;
        this.at = at;
        this.cause = cause;
    }

    /**
     * A path a user names, absolute, as the system reads it: its "." parts dropped and its ".."
     * kept, since a ".." after a symbolic link goes up from where the link leads, which only the
     * walk along the links knows ({@link #of}).
     */
    public static Path absolute(Path path) {
        Path absolute = path.toAbsolutePath();
        Path out = absolute.getRoot();
        for (Path part : absolute) {
            if (!part.toString().equals(".")) {
                out = out.resolve(part);
            }
        }
        return out;
    }

    /**
     * A path as the system reaches it, absolute, without its "." and ".." parts: a ".." goes up
     * from where the part before it leads (a link's target, not the link's folder). A path whose
     * ".." follows what is no folder, or a link that leads nowhere, is given back as
     * {@link #absolute} gives it: the system would not go up there.
     */
    public static Path withoutDots(Path path) {
        Path absolute = absolute(path);
        Path out = absolute.getRoot();
        for (Path part : absolute) {
            if (!part.toString().equals("..")) {
                out = out.resolve(part);
                continue;
            }
            if (FileGate.isSymbolicLink(out)) {
                out = of(out).end;
            }
            if (out == null || !FileGate.isDirectory(out)) {
                return absolute;
            }
            out = out.getParent() != null ? out.getParent() : out;
        }
        return out;
    }

    /** Told each name a link gives, or null. */
    private static volatile java.util.function.Consumer<String> linkNames;

    /**
     * {@code listener} is told each name that a symbolic link gives a way ({@link #of}, and
     * {@link PathWords}' chains): the link's target as the link holds it, its parts, and each
     * path the way takes after it. These are names of files as the system holds them, which a
     * message must show as they are, as it shows the names the user gives.
     */
    public static void onLinkNames(java.util.function.Consumer<String> listener) {
        linkNames = listener;
    }

    /** A link's target, its part, or a path taken through it: told to the listener. */
    static void linkName(Path name) {
        java.util.function.Consumer<String> listener = linkNames;
        if (listener != null) {
            listener.accept(name.toString());
        }
    }

    /** Where the path leads, its links followed. */
    public static Way of(Path path) {
        Path absolute = path.toAbsolutePath();
        Path at = absolute.getRoot();
        Deque<String> parts = new ArrayDeque<>();
        for (Path part : absolute) {
            parts.addLast(part.toString());
        }
        int links = 0;
        while (!parts.isEmpty()) {
            String name = parts.removeFirst();
            if (name.isEmpty() || name.equals(".")) {
                continue;
            }
            if (name.equals("..")) {
                at = at.getParent() != null ? at.getParent() : at;
                continue;
            }
            Path next = at.resolve(name);
            if (links > 0) {
                linkName(next);
            }
            int mode;
            try {
                mode = EntryKind.mode(next);
            } catch (NoSuchFileException e) {
                return parts.isEmpty() ? new Way(next, null, null, null) : new Way(null, Block.MISSING, next, e);
            } catch (IOException e) {
                return new Way(null, Block.UNREADABLE, next, e);
            }
            if ((mode & EntryKind.TYPE) == EntryKind.LINK) {
                if (++links > MOST_LINKS) {
                    return new Way(null, Block.LOOP, next, null);
                }
                Path target;
                try {
                    target = FileGate.readSymbolicLink(next);
                } catch (IOException e) {
                    return new Way(null, Block.UNREADABLE, next, e);
                }
                // Its target's parts come first; an absolute one starts again at the root.
                linkName(target);
                List<String> ahead = new ArrayList<>();
                for (Path part : target) {
                    ahead.add(part.toString());
                    linkName(part);
                }
                for (int i = ahead.size() - 1; i >= 0; i--) {
                    parts.addFirst(ahead.get(i));
                }
                if (target.isAbsolute()) {
                    at = target.getRoot();
                }
                continue;
            }
            if (!parts.isEmpty() && (mode & EntryKind.TYPE) != EntryKind.FOLDER) {
                return new Way(null, Block.NOT_FOLDER, next, null);
            }
            at = next;
        }
        return new Way(at, null, null, null);
    }
}
