package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/**
 * What kind an entry of a directory is: the kind bits of its mode, and each kind in the words the
 * host's messages use ("a file", "a folder", "a pipe", "a device", "a socket").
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
        return (Integer) FileGate.getAttribute(path, "unix:mode", LinkOption.NOFOLLOW_LINKS);
    }

    /** Whether a pipe is at the path (with no options, at the end of its links, as an open finds it). */
    static boolean isPipe(Path path, LinkOption... options) {
        try {
            return ((Integer) FileGate.getAttribute(path, "unix:mode", options) & TYPE) == PIPE;
        } catch (IOException | RuntimeException e) {
            return false;
        }
    }

    /**
     * The kernel's memory devices whose reads always give bytes, never an end: zero (1, 5), full
     * (1, 7, read as zero), random (1, 8) and urandom (1, 9), by their minor numbers (major 1).
     */
    private static final int MEMORY_DEVICES = 1;
    private static final java.util.Set<Integer> ENDLESS_MINORS = java.util.Set.of(5, 7, 8, 9);

    /**
     * The name of the device at the end of the path's links when a read of it never ends
     * (/dev/zero, /dev/urandom), else null: a file, a pipe, a terminal or any other device ends, or
     * may. A link at the path is named by what it holds.
     */
    public static String endlessDevice(Path path) {
        try {
            if (((Integer) FileGate.getAttribute(path, "unix:mode") & TYPE) != CHARACTER_DEVICE) {
                return null;
            }
            long device = (Long) FileGate.getAttribute(path, "unix:rdev");
            // Linux's encoding of a device number: the low bits of the major above the minor's low byte.
            long major = (device >>> 8) & 0xFFF;
            long minor = (device & 0xFF) | ((device >>> 12) & ~0xFFL);
            if (major != MEMORY_DEVICES || !ENDLESS_MINORS.contains((int) minor)) {
                return null;
            }
            // A process's /proc/self/fd/N is a link that names what is open there.
            return (FileGate.isSymbolicLink(path) ? FileGate.readSymbolicLink(path) : path).toString();
        } catch (IOException | RuntimeException e) {
            return null;
        }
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
}
