package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Storage;

import java.io.BufferedReader;
import java.io.IOException;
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
     * The next line of the reader without its end (\n, \r or \r\n), or null at the end: at most
     * {@code most} characters, as a longer one is no command (and an endless stream without a
     * line's end, /dev/zero, would be read until the memory ran out).
     */
    static String readLine(BufferedReader reader, int most) throws IOException {
        StringBuilder line = new StringBuilder();
        for (int c; (c = reader.read()) >= 0; ) {
            if (c == '\n') {
                return line.toString();
            }
            if (c == '\r') {
                reader.mark(1);
                if (reader.read() != '\n') {
                    reader.reset();
                }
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
