package de.zorvo.zorvovm;

import java.nio.file.Files;
import java.nio.file.Path;

/** Files the host writes where the user names them: nothing is made that the user did not name. */
final class UserFiles {
    private UserFiles() {}

    /**
     * Why a file cannot be written at the path (a directory there, a missing or other folder,
     * no permission), or null when it can be written.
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
        if (Files.exists(file) ? !Files.isWritable(file) : !Files.isWritable(parent)) {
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
}
