package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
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
        return (mode & TYPE) == LINK ? link(path) : Type.of(mode).words;
    }

    /** The kinds of entries, each with its words; a link is "a symbolic link". */
    public enum Type {
        FOLDER("a folder"),
        FILE("a file"),
        PIPE("a pipe"),
        DEVICE("a device"),
        SOCKET("a socket"),
        LINK("a symbolic link"),
        OTHER("neither a file nor a folder");

        /** What it is, in the words of the messages. */
        public final String words;

        Type(String words) {
            this.words = words;
        }

        /** The kind of a mode's entry. */
        public static Type of(int mode) {
            switch (mode & TYPE) {
                case EntryKind.FOLDER:
                    return FOLDER;
                case EntryKind.FILE:
                    return FILE;
                case EntryKind.PIPE:
                    return PIPE;
                case CHARACTER_DEVICE:
                case BLOCK_DEVICE:
                    return DEVICE;
                case EntryKind.SOCKET:
                    return SOCKET;
                case EntryKind.LINK:
                    return LINK;
                default:
                    return OTHER;
            }
        }

        /** Whether a FAT card holds such an entry (a file or a folder). */
        public boolean onCard() {
            return this == FILE || this == FOLDER;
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
        Way way = Way.of(path);
        return new DeadLink(link(path, way), way.block == Way.Block.LOOP);
    }

    private static String link(Path path) {
        return link(path, Way.of(path));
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
        return to + (way.block == Way.Block.MISSING ? ", which does not exist" : ", which cannot be reached: " + way.blocked());
    }

    /** A link at which a way went round more links than the system follows. */
    static String loopWords(Path link) {
        Chain chain = chain(link);
        return chain.loops ? "a symbolic link in a loop (" + String.join(" -> ", chain.steps) + ")"
                : "a symbolic link on a way of more than " + Way.MOST_LINKS + " links";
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
        while (Files.isSymbolicLink(at) && seen.size() < Way.MOST_LINKS) {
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
        chain.loops = seen.size() >= Way.MOST_LINKS;
        return chain;
    }
}
