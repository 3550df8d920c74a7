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
