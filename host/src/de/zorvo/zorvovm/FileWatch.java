package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.QuietTimer;
import de.zorvo.zorvovm.platform.Way;

import java.nio.file.Path;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;

/**
 * The one watch over the host's calls into the file system ({@link FileStamps}), from before the
 * first call to the end, in every phase and under every command: a call the disk has not
 * answered for the storage limit ({@code --storage-limit}; the time the process is stopped does
 * not count) ends the host at once, with one {@code Error:} line that names the call and the file
 * as the user knows them and says what the next start finds. It waits for nothing that call holds
 * (a lock, the controller, the output's stream).
 */
final class FileWatch {
    private FileWatch() {}

    /** How long a call into the file system may stay out by default, in seconds. */
    static final int DEFAULT_SECONDS = 15;

    private static volatile int limitSeconds = DEFAULT_SECONDS;

    /** Sets how long a call into the file system may stay out (--storage-limit). */
    static void setLimit(int seconds) {
        limitSeconds = seconds;
    }

    /** How long a call into the file system may stay out, in seconds. */
    static int limitSeconds() {
        return limitSeconds;
    }

    /** A timer of the limit in force, for the waits on the storage's progress. */
    static QuietTimer quietTimer() {
        return new QuietTimer(TimeUnit.SECONDS.toNanos(limitSeconds));
    }

    /** What a file is to the user: what its name says and what is lost with it. */
    enum Kind {
        AREA, LOCK, CLOCK, INPUTS, ARTICLE, CARD, EXPORT, PICTURE, GIVEN, FOLDER
    }

    /** A file the user knows. */
    private static final class Known {
        final Kind kind;
        /** What it is ("storage area 1", "the export /o/x.set"). */
        final String what;
        /** Its name as the user knows it. */
        final Path shown;
        /** Whether its name follows {@link #what} in brackets (the data directory's own files). */
        final boolean named;

        Known(Kind kind, String what, Path shown, boolean named) {
            this.kind = kind;
            this.what = what;
            this.shown = shown;
            this.named = named;
        }

        /** What it is and its name: "storage area 1 (/d/storage/area-1.bin)", "the export /o/x.set". */
        String words() {
            return named ? what + " (" + shown + ")" : what;
        }
    }

    private static final Map<Path, Known> FILES = new ConcurrentHashMap<>();
    /** The memory card's folder (its entries are the card's files), as named and where it leads. */
    private static final Map<Path, Path> CARD = new ConcurrentHashMap<>();
    /** The command line holds a change of the settings (--set, --set-raw, --import). */
    private static volatile boolean lineChanges;

    /**
     * Starts the watch; before the host's first call into the file system. A thread the system
     * refuses is the user's error, told in one line.
     */
    static void start() {
        try {
            FileStamps.watch(() -> TimeUnit.SECONDS.toNanos(limitSeconds), FileWatch::stalled, FileWatch::looked);
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            throw StartGate.refusedAtStart("zvm-file-watch");
        }
    }

    /** When a stop a signal asked for says what it waits on, if it still waits then (System.nanoTime), or 0. */
    private static volatile long waitTold;
    private static volatile boolean waitToldDone;

    /**
     * A signal asked for the stop: if it still waits on a call at {@code tellAt} (System.nanoTime),
     * it says so once, and that a further signal ends the host at once; a signal from then on is
     * one of its own, not a copy of the first ({@link StopSignals}).
     */
    static void stopAsked(long tellAt) {
        if (waitTold == 0) {
            waitTold = tellAt == 0 ? 1 : tellAt;
        }
    }

    /** After each look of the watch that found a call out. */
    private static void looked() {
        long tellAt = waitTold;
        if (tellAt == 0 || waitToldDone || System.nanoTime() - tellAt < 0) {
            return;
        }
        FileStamps.Out out = FileStamps.longestOut();
        // A call of the storage's is the save's, which says so itself ("Saving the settings...").
        if (out == null || onArea(out)) {
            return;
        }
        waitToldDone = true;
        System.out.println("The stop waits for " + call(out) + ", which has not returned for "
                + TimeUnit.NANOSECONDS.toSeconds(out.nanos) + " s: a further Ctrl-C or SIGTERM ends the host at once.");
        System.out.flush();
    }

    /** Whether the command line holds a change of the settings: until it is made, nothing changed. */
    static void commandLine(boolean changes) {
        lineChanges = changes;
    }

    /** The data directory's own files, by what they are. */
    static void dataDirectory(HostSettings settings) {
        know(settings.getDataDirectory(), Kind.FOLDER, "the data directory", true);
        know(settings.getStorageDirectory(), Kind.FOLDER, "the storage areas' folder", true);
        for (int area = 0; area < 2; area++) {
            know(HostSettings.areaFile(settings.getStorageDirectory(), area), Kind.AREA, "storage area " + area, true);
        }
        know(settings.getDataDirectory().resolve("lock"), Kind.LOCK, "the data directory's lock file", true);
        know(settings.getClockFile(), Kind.CLOCK, "the clock's offset", true);
        know(settings.getInputsFile(), Kind.INPUTS, "the inputs' file", true);
        know(settings.getArticleFile(), Kind.ARTICLE, "the article's file", true);
        Path card = settings.getCardDirectory();
        CARD.clear();
        CARD.put(card, card);
        Way way = Way.of(card);
        if (way.end != null) {
            CARD.put(way.end, card);
        }
        know(card, Kind.CARD, "the memory card's folder", true);
    }

    /** A file the user named: an export, the picture, a file read. */
    static void userFile(Path file, Kind kind) {
        String what = kind == Kind.EXPORT ? "the export " : kind == Kind.PICTURE ? "the picture " : "the file ";
        know(file, kind, what + file, false);
    }

    /** Knows the file by its name and by where its links lead (the file the host writes). */
    private static void know(Path file, Kind kind, String what, boolean named) {
        Known known = new Known(kind, what, file, named);
        FILES.put(file, known);
        Way way = Way.of(file);
        if (way.end != null && !way.end.equals(file)) {
            FILES.put(way.end, known);
        }
    }

    /** A call has not returned for the limit: the host ends now, saying what is lost. */
    private static void stalled(FileStamps.Out out) {
        String line = "Error: " + call(out) + " has not returned for " + limitSeconds + " s: the disk does not answer"
                + consequences(out, "; ");
        HostOutput.tellAtOnce(line);
        int asked = HostStop.endingStatus();
        // As the signal that asked for the stop ends it; else a failure.
        Runtime.getRuntime().halt(asked > 128 ? asked : ExitStatus.FAILED);
    }

    /**
     * The line of a further Ctrl-C or SIGTERM that ends the host where its stop stands: what it
     * cuts short (a file's call, the save under way while {@code saving}) and what the next start
     * finds.
     */
    static StoppedAgain stoppedAgain(boolean saving) {
        FileStamps.Out out = FileStamps.longestOut();
        // Looked at once: the line and the status say the same of a save that ends meanwhile.
        SaveState.Loss loss = SaveState.now(out);
        String during;
        if (out != null && !onArea(out)) {
            during = " during " + call(out);
        } else if (saving || loss == SaveState.Loss.MAYBE) {
            during = " while the settings were being saved: the save is cut short";
        } else {
            during = "";
        }
        return new StoppedAgain("Error: stopped again" + during + consequences(out, during.isEmpty() ? ": " : "; ", loss),
                loss != SaveState.Loss.NONE);
    }

    /** What a further signal says as it ends the host, and whether that end loses a setting. */
    static final class StoppedAgain {
        final String line;
        final boolean losesSettings;

        StoppedAgain(String line, boolean losesSettings) {
            this.line = line;
            this.losesSettings = losesSettings;
        }
    }

    /** Whether the call is one of the storage areas'. */
    private static boolean onArea(FileStamps.Out out) {
        Known known = FILES.get(out.file);
        return known != null && known.kind == Kind.AREA;
    }

    /** The call and its file in words: "a flush of storage area 1 (/d/storage/area-1.bin)". */
    static String call(FileStamps.Out out) {
        return out.call.words + " " + subject(out.file);
    }

    /** The file of a call as the user knows it. */
    private static String subject(Path file) {
        Known known = FILES.get(file);
        if (known != null) {
            return known.words();
        }
        Known written = temporaryOf(file);
        if (written != null) {
            return "the new content of " + written.what + " (" + file + ")";
        }
        Path card = cardEntry(file);
        if (card != null) {
            return "the memory card's file " + card + " (" + file + ")";
        }
        return String.valueOf(file);
    }

    /** The file whose new content the temporary file holds, or null. */
    private static Known temporaryOf(Path file) {
        Path folder = file.getParent();
        if (folder == null) {
            return null;
        }
        for (Map.Entry<Path, Known> entry : FILES.entrySet()) {
            if (folder.equals(entry.getKey().getParent()) && DataFile.isTemporaryOf(file, entry.getKey())) {
                return entry.getValue();
            }
        }
        return null;
    }

    /** The path on the card ("TK4/TK400001.SET") of a file in the card's folder, or null. */
    private static Path cardEntry(Path file) {
        for (Map.Entry<Path, Path> card : CARD.entrySet()) {
            if (file.startsWith(card.getKey()) && !file.equals(card.getKey())) {
                return card.getKey().relativize(file);
            }
        }
        return null;
    }

    /**
     * What the next start finds, after {@code lead} (the separator after what goes before), with
     * the line's end; of {@code out}, the call cut short (or null).
     */
    private static String consequences(FileStamps.Out out, String lead) {
        return consequences(out, lead, SaveState.now(out));
    }

    private static String consequences(FileStamps.Out out, String lead, SaveState.Loss loss) {
        StringBuilder said = new StringBuilder();
        String file = out != null ? fileLost(out) : null;
        if (file != null) {
            said.append(lead).append(file);
            lead = "; ";
        }
        if (loss == SaveState.Loss.NONE && lineChanges && !SaveState.changedInRun()) {
            // The command line's change was not begun: the refusal rule's words.
            return said + ". " + Refusal.NOTHING_CHANGED;
        }
        return said.append(lead).append(loss.words).append('.').toString();
    }

    /** What of the file itself may be missing or old when the host ends in that call, or null. */
    private static String fileLost(FileStamps.Out out) {
        Known known = FILES.get(out.file);
        Known written = known == null ? temporaryOf(out.file) : null;
        Known target = known != null ? known : written;
        boolean writing = written != null || out.call == FileStamps.Call.RENAME || out.call == FileStamps.Call.WRITE
                || out.call == FileStamps.Call.FLUSH;
        String left = written != null ? ", and its temporary file " + out.file + " is left" : "";
        if (target == null) {
            Path card = cardEntry(out.file);
            Path renamed = out.to != null ? cardEntry(out.to) : null;
            if (card != null && renamed != null) {
                // The card's file takes its name last, once it is whole.
                return "the card's file " + renamed + " may be missing or old, and " + card + " is left";
            }
            return card != null && writing ? "the card's file " + card + " may be missing or old" : null;
        }
        if (!writing) {
            return null;
        }
        switch (target.kind) {
            case CLOCK:
                return "the clock's offset " + target.shown + " may be missing or old: the next start goes on from the"
                        + " clock kept before" + left;
            case INPUTS:
                return "the inputs' file " + target.shown + " may be missing or old: the next start sets the inputs kept"
                        + " before" + left;
            case ARTICLE:
            case EXPORT:
            case PICTURE:
                return target.shown + " may be missing or old" + left;
            default:
                return null;
        }
    }
}
