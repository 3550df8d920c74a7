package de.zorvo.zorvovm.platform;

import java.util.HashMap;
import java.util.Map;

/**
 * What failed on the card, in words ("TK4/TK400001.SET on the card is a pipe, not a file"), kept
 * for the console as it happens:
 *
 * <ul>
 *   <li>a request the console follows (a save, or a load of a file) gathers its own failures:
 *       the cause of its failure is the last of them with the code it failed with. A look at
 *       another entry meanwhile (the controller opens the files it lists, to tell them from what
 *       is no file) is not the request's;
 *   <li>the card's trouble: the last failure since the controller last mounted the card that is
 *       more than an entry looked at and found to be no file (a file where its folder belongs,
 *       say), or the last write the system refused;
 *   <li>the failure of the last mount (none when it mounted), which is why the controller let go
 *       of a card it did not ask to eject;
 *   <li>the last write the system refused, until a write succeeds or the card is moved.
 * </ul>
 *
 * <p>The card ({@link File}) calls it under its own lock, with its failure codes.
 */
final class CardJournal {
    private String trouble;
    private String writeFailure;
    private String mountFailure;
    /** The request followed, and the name of the file it loads (null for a save). */
    private boolean following;
    private String requestFile;
    /** The request's failures: the last one of each code. */
    private final Map<Integer, String> requestCauses = new HashMap<>();

    /**
     * A failure of the card: its code and what it was in words, the path the library named (or
     * null), whether it came of a look at an entry (an open to read), and whether it is of that
     * entry alone (a file that is not there, an entry looked at and found to be no file) rather
     * than the card's trouble.
     */
    void fault(int code, String text, String path, boolean look, boolean entryAlone) {
        if (!entryAlone) {
            trouble = text;
        }
        if (following && (!look || requestFile != null && requestFile.equals(lastName(path)))) {
            requestCauses.put(code, text);
        }
    }

    /** A write the system refused: the card's last write failure until a write succeeds. */
    void writeFault(int code, String text, String path) {
        writeFailure = text;
        fault(code, text, path, false, false);
    }

    /** A write succeeded: the last one that failed is past. */
    void wrote() {
        writeFailure = null;
    }

    /** The card was put in or pulled out: what went wrong was of the card as it was in. */
    void moved() {
        writeFailure = null;
    }

    /** The controller mounts the card: its trouble is what fails from now on. */
    void mounting() {
        trouble = null;
        mountFailure = null;
    }

    /** The mount failed, as told. */
    void mountFailed(String text) {
        mountFailure = text;
    }

    String trouble() {
        return writeFailure != null ? writeFailure : trouble;
    }

    String writeFailure() {
        return writeFailure;
    }

    String mountFailure() {
        return mountFailure;
    }

    /** Follows a request from now on: a save (file null) or a load of the file named. */
    void follow(String file) {
        following = true;
        requestFile = file;
        requestCauses.clear();
    }

    /** Ends following the request: what failed in it with the code it failed with, or null. */
    String cause(int code) {
        following = false;
        String cause = requestCauses.get(code);
        requestCauses.clear();
        return cause;
    }

    /** The last component of a path the library named, or null. */
    private static String lastName(String path) {
        if (path == null) {
            return null;
        }
        int slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
        return path.substring(slash + 1);
    }
}
