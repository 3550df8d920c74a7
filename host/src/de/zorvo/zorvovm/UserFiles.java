package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Storage;

import java.io.IOException;
import java.io.Reader;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;

/**
 * Files and streams the user hands the host: it writes nothing the user did not name, reads no
 * further than it can use, and says why a file cannot be read or written.
 */
final class UserFiles {
    private UserFiles() {}

    /**
     * Why a file cannot be written at the path (a directory there, a missing or other folder,
     * no permission), or null when it can be written. A file is written beside the old one and
     * moved over it, so its folder must take a new file; a device or a pipe is written into.
     */
    static String whyNotWritable(Path file) {
        if (Files.isDirectory(file)) {
            return file + " is a folder; name a file in it";
        }
        Path parent = file.toAbsolutePath().getParent();
        if (parent == null) {
            return "cannot write " + file;
        }
        if (!Files.exists(parent)) {
            return "cannot write " + file + ": its folder " + parent + " does not exist";
        }
        if (!Files.isDirectory(parent)) {
            return "cannot write " + file + ": " + parent + " is not a folder";
        }
        boolean intoIt = Files.exists(file) && !Files.isRegularFile(file);
        if (Files.exists(file) && !Files.isWritable(file) || !intoIt && !Files.isWritable(parent)) {
            return "cannot write " + file + ": permission denied";
        }
        return null;
    }

    /** Throws the user's error (status 4) when the file cannot be written there. */
    static void checkWritable(Path file) {
        String refused = whyNotWritable(file);
        if (refused != null) {
            throw new UserError(ExitStatus.FILE, refused);
        }
    }

    /** Why the file named by the user could not be read or written, in words ("no such file"). */
    static String cause(IOException e, Path file, boolean writing) {
        if (Files.isDirectory(file)) {
            return "it is a folder, not a file";
        }
        if (e instanceof NoSuchFileException) {
            Path folder = file.getParent();
            // A folder that exists but makes no file (/proc, a vanished mount) is not a missing file.
            return writing && folder != null && Files.isDirectory(folder) ? "the folder " + folder
                    + " does not let a file be made in it" : "no such file";
        }
        if (e instanceof AccessDeniedException) {
            return "permission denied";
        }
        return Storage.reason(e);
    }

    /** The longest line the console takes as a command. */
    static final int LONGEST_LINE = 4096;

    /**
     * The lines of a reader without their ends (\n, \r or \r\n), each of at most {@code most}
     * characters, as a longer one is no command (and an endless stream without a line's end,
     * /dev/zero, would be read until the memory ran out). A line ends at its \r at once: a \n that
     * follows is passed over when the next line is read, so that a program that ends its lines
     * with \r alone gets its answer without sending more.
     */
    static final class Lines {
        private final Reader reader;
        private final int most;
        /** The last line ended at a \r: a \n right after it belongs to that end. */
        private boolean afterReturn;

        Lines(Reader reader, int most) {
            this.reader = reader;
            this.most = most;
        }

        /** The next line, or null at the end. */
        String next() throws IOException {
            StringBuilder line = new StringBuilder();
            int c = reader.read();
            if (afterReturn && c == '\n') {
                c = reader.read();
            }
            afterReturn = false;
            for (; c >= 0; c = reader.read()) {
                if (c == '\n' || c == '\r') {
                    afterReturn = c == '\r';
                    return line.toString();
                }
                if (line.length() == most) {
                    throw new UserError(ExitStatus.USAGE, "the input holds a line of more than " + most
                            + " characters, which is no command; the commands end there");
                }
                line.append((char) c);
            }
            return line.length() > 0 ? line.toString() : null;
        }
    }
}
