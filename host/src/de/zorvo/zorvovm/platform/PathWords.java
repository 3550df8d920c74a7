package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * What is at a path, in the words the host's messages use: "a file", "a pipe", or a symbolic link
 * and where it leads; and why a way along links is blocked. A message that says what is in the
 * way names it as it is, not as "a file".
 */
public final class PathWords {
    private PathWords() {}

    /**
     * What is at the path, a link at its end not followed ("a pipe", "a symbolic link to x,
     * which does not exist"); null when nothing is there.
     */
    public static String describe(Path path) {
        int mode;
        try {
            mode = EntryKind.mode(path);
        } catch (NoSuchFileException e) {
            return null;
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException e) {
            return FileGate.isDirectory(path, LinkOption.NOFOLLOW_LINKS) ? "a folder" : "a file";
        }
        return (mode & EntryKind.TYPE) == EntryKind.LINK ? link(path) : EntryKind.Type.of(mode).words;
    }

    /**
     * Why a way is blocked, as a clause about the entry where it is: "the folder /d/x does
     * not exist", "/d/L is a symbolic link in a loop (L -> L)", "/d/f is not a folder (it is
     * a file)".
     */
    public static String blocked(Way way) {
        switch (way.block) {
            case MISSING:
                return "the folder " + way.at + " does not exist";
            case LOOP:
                return way.at + " is " + loopWords(way.at);
            case NOT_FOLDER:
                return way.at + " is not a folder (it is " + describe(way.at) + ")";
            default:
                return way.at + " cannot be looked at (" + FileReason.of(way.cause) + ")";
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
        if (!FileGate.isSymbolicLink(path) || FileGate.exists(path)) {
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
        return to + (way.block == Way.Block.MISSING ? ", which does not exist" : ", which cannot be reached: " + blocked(way));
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
        while (FileGate.isSymbolicLink(at) && seen.size() < Way.MOST_LINKS) {
            seen.add(at.normalize());
            Path target;
            try {
                target = FileGate.readSymbolicLink(at);
            } catch (IOException e) {
                break;
            }
            chain.steps.add(target.toString());
            Way.linkName(target);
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
