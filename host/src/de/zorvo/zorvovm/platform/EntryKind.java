package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.FileSystemLoopException;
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

    /** How many links a chain may hold before it counts as a loop, as the system counts. */
    private static final int MOST_LINKS = 40;

    private EntryKind() {}

    /** The mode of the entry at the path itself (a link is not followed). */
    static int mode(Path path) throws IOException {
        return (Integer) Files.getAttribute(path, "unix:mode", LinkOption.NOFOLLOW_LINKS);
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
     * A symbolic link that leads nowhere, in words ("a symbolic link to x, which does not exist",
     * "a symbolic link in a loop (a -> b -> a)"), or null when the path is none: nothing could be
     * made or opened through it, and the system would only say that something is in the way.
     */
    public static String deadLink(Path path) {
        if (!Files.isSymbolicLink(path) || Files.exists(path)) {
            return null;
        }
        return link(path);
    }

    /** Whether the path is a symbolic link whose chain of links comes back to itself. */
    public static boolean isLoop(Path path) {
        return chain(path).loops;
    }

    private static String link(Path path) {
        Chain chain = chain(path);
        if (chain.loops) {
            return "a symbolic link in a loop (" + String.join(" -> ", chain.steps) + ")";
        }
        if (chain.steps.size() < 2) {
            return "a symbolic link that cannot be read";
        }
        // A chain is told link by link: the first target may itself be a link that exists.
        String target = String.join(" -> ", chain.steps.subList(1, chain.steps.size()));
        String end = describeFollowed(path);
        return "a symbolic link to " + target + (end == null ? ", which does not exist" : " (" + end + ")");
    }

    /** What the path leads to, links followed; null when that is nothing. */
    private static String describeFollowed(Path path) {
        try {
            return describe(path.toRealPath());
        } catch (IOException e) {
            return null;
        }
    }

    /** The links of a chain as written, the path first; whether it comes round again; where it ends. */
    private static final class Chain {
        final List<String> steps = new ArrayList<>();
        boolean loops;
        /** The first entry of the chain that is no link (or cannot be read as one). */
        Path end;
    }

    /**
     * Where the chain of symbolic links at the path ends: the path itself when it is none, and
     * where a link to nothing points (a file made there is what the link leads to).
     */
    static Path end(Path path) throws FileSystemLoopException {
        Chain chain = chain(path);
        if (chain.loops) {
            throw new FileSystemLoopException(path.toString());
        }
        return chain.end;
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
                chain.end = at;
                return chain;
            }
        }
        chain.loops = seen.size() >= MOST_LINKS;
        chain.end = at;
        return chain;
    }
}
