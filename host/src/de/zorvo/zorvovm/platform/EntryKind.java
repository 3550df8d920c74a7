package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;

/**
 * What an entry of a directory is, in the words the host's messages use: "a file", "a folder", "a
 * pipe", "a device", "a socket", or a symbolic link and where it leads. A message that says what
 * is in the way names it as it is, not as "a file".
 */
public final class EntryKind {
    /** The kind bits of a file's mode. */
    static final int TYPE = 0170000;
    static final int PIPE = 0010000;
    static final int CHARACTER_DEVICE = 0020000;
    static final int FOLDER = 0040000;
    static final int BLOCK_DEVICE = 0060000;
    static final int FILE = 0100000;
    static final int LINK = 0120000;
    static final int SOCKET = 0140000;

    /** How many links a chain may hold before it counts as a loop, as the system counts. */
    private static final int MOST_LINKS = 40;

    private EntryKind() {}

    /** The mode of the entry at the path itself (a link is not followed). */
    static int mode(Path path) throws IOException {
        return (Integer) Files.getAttribute(path, "unix:mode", LinkOption.NOFOLLOW_LINKS);
    }

    /** Whether a pipe is at the path (with no options, at the end of its links, as an open finds it). */
    static boolean isPipe(Path path, LinkOption... options) {
        try {
            return ((Integer) Files.getAttribute(path, "unix:mode", options) & TYPE) == PIPE;
        } catch (IOException | RuntimeException e) {
            return false;
        }
    }

    /**
     * What is at the path, a link at its end not followed ("a pipe", "a symbolic link to x,
     * which does not exist"); null when nothing is there.
     */
    public static String describe(Path path) {
        int mode;
        try {
            mode = mode(path);
        } catch (NoSuchFileException e) {
            return null;
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException e) {
            return Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS) ? "a folder" : "a file";
        }
        return (mode & TYPE) == LINK ? link(path) : ofMode(mode);
    }

    /** The kind of a mode's entry, a link being "a symbolic link". */
    static String ofMode(int mode) {
        switch (mode & TYPE) {
            case FOLDER:
                return "a folder";
            case FILE:
                return "a file";
            case PIPE:
                return "a pipe";
            case CHARACTER_DEVICE:
            case BLOCK_DEVICE:
                return "a device";
            case SOCKET:
                return "a socket";
            case LINK:
                return "a symbolic link";
            default:
                return "neither a file nor a folder";
        }
    }

    /**
     * A symbolic link that leads nowhere: nothing could be made or opened through it, and the
     * system would only say that something is in the way.
     */
    public static final class DeadLink {
        /** What it is, in words ("a symbolic link to x, which does not exist"). */
        public final String words;
        /** Its way goes round in a loop: only removing a link of the loop mends it. */
        public final boolean loops;

        private DeadLink(String words, boolean loops) {
            this.words = words;
            this.loops = loops;
        }
    }

    /** The symbolic link at the path when it leads nowhere, else null (no link, or one that leads to something). */
    public static DeadLink deadLink(Path path) {
        if (!Files.isSymbolicLink(path) || Files.exists(path)) {
            return null;
        }
        Way way = follow(path);
        return new DeadLink(link(path, way), way.block == Block.LOOP);
    }

    private static String link(Path path) {
        return link(path, follow(path));
    }

    /** A link and where its way leads (or why it leads nowhere), in words. */
    private static String link(Path path, Way way) {
        Chain chain = chain(path);
        if (chain.loops) {
            return "a symbolic link in a loop (" + String.join(" -> ", chain.steps) + ")";
        }
        if (chain.steps.size() < 2) {
            return "a symbolic link that cannot be read";
        }
        // A chain is told link by link: the first target may itself be a link that exists.
        String to = "a symbolic link to " + String.join(" -> ", chain.steps.subList(1, chain.steps.size()));
        if (way.block == null) {
            String end = describe(way.end);
            return to + (end == null ? ", which does not exist" : " (" + end + ")");
        }
        return to + (way.block == Block.MISSING ? ", which does not exist" : ", which cannot be reached: " + way.blocked());
    }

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

    /**
     * Where a path leads, its symbolic links followed part by part as the system follows them:
     * the entry it names (whose last part may not exist), or the entry at which the way is
     * blocked and why.
     */
    public static final class Way {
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
         * Why the way is blocked, as a clause about the entry where it is: "the folder /d/x does
         * not exist", "/d/L is a symbolic link in a loop (L -> L)", "/d/f is not a folder (it is
         * a file)".
         */
        public String blocked() {
            switch (block) {
                case MISSING:
                    return "the folder " + at + " does not exist";
                case LOOP:
                    return at + " is " + loopWords(at);
                case NOT_FOLDER:
                    return at + " is not a folder (it is " + describe(at) + ")";
                default:
                    return at + " cannot be looked at (" + Storage.reason(cause) + ")";
            }
        }
    }

    /** A link at which a way went round more links than the system follows. */
    private static String loopWords(Path link) {
        Chain chain = chain(link);
        return chain.loops ? "a symbolic link in a loop (" + String.join(" -> ", chain.steps) + ")"
                : "a symbolic link on a way of more than " + MOST_LINKS + " links";
    }

    /** Where the path leads, its links followed (see {@link Way}). */
    public static Way follow(Path path) {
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
            int mode;
            try {
                mode = mode(next);
            } catch (NoSuchFileException e) {
                return parts.isEmpty() ? new Way(next, null, null, null) : new Way(null, Block.MISSING, next, e);
            } catch (IOException e) {
                return new Way(null, Block.UNREADABLE, next, e);
            }
            if ((mode & TYPE) == LINK) {
                if (++links > MOST_LINKS) {
                    return new Way(null, Block.LOOP, next, null);
                }
                Path target;
                try {
                    target = Files.readSymbolicLink(next);
                } catch (IOException e) {
                    return new Way(null, Block.UNREADABLE, next, e);
                }
                // Its target's parts come first; an absolute one starts again at the root.
                List<String> ahead = new ArrayList<>();
                for (Path part : target) {
                    ahead.add(part.toString());
                }
                for (int i = ahead.size() - 1; i >= 0; i--) {
                    parts.addFirst(ahead.get(i));
                }
                if (target.isAbsolute()) {
                    at = target.getRoot();
                }
                continue;
            }
            if (!parts.isEmpty() && (mode & TYPE) != FOLDER) {
                return new Way(null, Block.NOT_FOLDER, next, null);
            }
            at = next;
        }
        return new Way(at, null, null, null);
    }

    /** The links of a chain as written, the path first; whether it comes round again. */
    private static final class Chain {
        final List<String> steps = new ArrayList<>();
        boolean loops;
    }

    private static Chain chain(Path path) {
        Chain chain = new Chain();
        List<Path> seen = new ArrayList<>();
        // Each link's target is taken beside the link as the system takes it; only the loop's test
        // compares the paths in their normal form.
        Path at = path.toAbsolutePath();
        chain.steps.add(String.valueOf(path.getFileName()));
        while (Files.isSymbolicLink(at) && seen.size() < MOST_LINKS) {
            seen.add(at.normalize());
            Path target;
            try {
                target = Files.readSymbolicLink(at);
            } catch (IOException e) {
                break;
            }
            chain.steps.add(target.toString());
            at = at.resolveSibling(target);
            if (seen.contains(at.normalize())) {
                chain.loops = true;
                return chain;
            }
        }
        chain.loops = seen.size() >= MOST_LINKS;
        return chain;
    }
}
