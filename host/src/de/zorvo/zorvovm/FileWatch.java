package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.QuietTimer;
import de.zorvo.zorvovm.platform.StandardFiles;
import de.zorvo.zorvovm.platform.StartState;
import de.zorvo.zorvovm.platform.Way;

import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.Map;
import java.util.Objects;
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
        AREA, LOCK, CLOCK, INPUTS, ARTICLE, CARD, EXPORT, PICTURE, GIVEN, FOLDER, STREAM
    }

    /** A file the user knows. */
    private static final class Known {
        final Kind kind;
        /** What it is ("storage area 1", "the export /o/x.set"). */
        final String what;
        /** Its name as the user knows it, in the one spelling a line gives it. */
        final Path shown;
        /** Whether its name follows {@link #what} in brackets (the data directory's own files). */
        final boolean named;
        /** Where the folder of {@link #shown} leads, or null while not looked at. */
        final Path folderEnd;

        Known(Kind kind, String what, Path shown, boolean named, Path folderEnd) {
            this.kind = kind;
            this.what = what;
            this.shown = shown;
            this.named = named;
            this.folderEnd = folderEnd;
        }

        /** What it is and its name: "storage area 1 (/d/storage/area-1.bin)", "the export /o/x.set". */
        String words() {
            return named ? what + " (" + shown + ")" : what;
        }

        /**
         * A file beside it (its temporary file), spelt as its own folder is where that folder
         * leads there, else as it is: one spelling of the folder in a line.
         */
        Path beside(Path file) {
            Path folder = shown.getParent();
            return folder != null && Objects.equals(folderEnd, file.getParent()) ? folder.resolve(file.getFileName())
                    : file;
        }
    }

    private static final Map<Path, Known> FILES = new ConcurrentHashMap<>();
    /** The memory card's folder (its entries are the card's files), as named and where it leads, to its shown name. */
    private static final Map<Path, Path> CARD = new ConcurrentHashMap<>();
    /**
     * The controller's save to the card writes its file under this name first, beside the file
     * it becomes, and gives it that file's name once it is whole.
     */
    private static final String CARD_SAVE_TEMPORARY = "SETTINGS.TMP";
    /** The settings file a save to the card under way becomes ("TK400001.SET"), or null where not known. */
    private static volatile String cardSaving;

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

    /**
     * The standard streams that are files on a disk (a script as standard input, output sent to
     * a file), watched from now on as every file: known by their role, read and written through
     * the gate. A terminal, a pipe or a device is not.
     */
    static void standardStreams() {
        Path[] files = new Path[3];
        Object[] identities = new Object[3];
        String[] roles = {"standard input", "standard output", "standard error"};
        for (int stream = 0; stream < 3; stream++) {
            Path named = StandardFiles.named(stream);
            if (named == null) {
                continue;
            }
            // Known before its look, which the disk answers too; the system names it whole.
            FILES.put(named, new Known(Kind.STREAM, roles[stream], named, true, named.getParent()));
            BasicFileAttributes found = StandardFiles.look(stream, named);
            if (found != null && found.isRegularFile()) {
                files[stream] = named;
                identities[stream] = found.fileKey();
            } else {
                FILES.remove(named);
            }
        }
        if (files[1] != null && identities[1] != null && identities[1].equals(identities[2])) {
            FILES.put(files[1], new Known(Kind.STREAM, "standard output and error", files[1], true, null));
        }
        HostOutput.watchFiles(files[1], files[2]);
        if (files[0] != null) {
            System.setIn(StandardFiles.input(files[0]));
        }
    }

    /**
     * A save to the card is under way that writes {@code file} (its name in the settings files'
     * folder, as the controller offers it), or none is or its file is not known (null, empty).
     */
    static void cardSave(String file) {
        cardSaving = file == null || file.isEmpty() ? null : file;
    }

    /**
     * The line of a stop that ended the start before the run went through (a signal, or the JVM's
     * own end): "Error: stopped at the start. Nothing was changed.", with the call the stop waited
     * on where one was out for a second or more, and what of the run stays where it could not be
     * taken back. Told once, as the host's last line, once the stop ended ({@link HostStop}); true
     * when it is the stop's line. Any other end tells its own; what stays of a start taken back is
     * told on a line of its own then.
     */
    static boolean cutAtStart() {
        // One at a time: the JVM's end, which a second end asked for at once may begin, waits in
        // its hook until the first caller's line is out.
        synchronized (CUT_LINE) {
            return tellCutAtStart();
        }
    }

    private static final Object CUT_LINE = new Object();

    private static boolean tellCutAtStart() {
        String stays = HeldChanges.staysAtStop();
        String staysSaid = stays == null ? null : Character.toUpperCase(stays.charAt(0)) + stays.substring(1) + ".";
        if (!stopEndedStart()) {
            if (staysSaid != null && StopState.claimEndLine()) {
                HostOutput.tellAtOnce(staysSaid);
            }
            return false;
        }
        if (StopState.claimEndLine()) {
            FileStamps.Out out = FileStamps.longestOut();
            // A call out for a moment is no call the stop waited on.
            boolean waited = out != null && out.nanos >= StopState.WAIT_TOLD_NANOS;
            HostOutput.tellAtOnce("Error: stopped at the start" + (waited ? ", during " + call(out) : "") + ". "
                    + Refusal.NOTHING_CHANGED + (staysSaid != null ? " " + staysSaid : HeldChanges.mayBeLeft()
                    ? " " + mayBeLeft() : ""));
        }
        return true;
    }

    /**
     * Whether a stop asked by a signal (or the JVM's own end) ended the start, or cut a line of
     * commands short before its change was made; not a refused thread's end, which told its own.
     */
    private static boolean stopEndedStart() {
        int asked = StopState.endingStatus();
        if (StopState.endAsked() && asked <= 128 || StartState.threadRefused()) {
            return false;
        }
        return StartState.stoppedAtStart();
    }

    /**
     * After each look of the watch that found a call out: once the stop has begun, by any request,
     * a call that has not returned for a second is told once, with what a further request does.
     * A call of the storage's is the save's, which "Saving the settings..." tells too; what holds
     * it is said here.
     */
    private static void looked() {
        if (!StopState.begun()) {
            return;
        }
        FileStamps.Out out = FileStamps.longestOut();
        if (out == null || out.nanos < StopState.WAIT_TOLD_NANOS) {
            return;
        }
        tellWait(call(out) + ", which has not returned for " + TimeUnit.NANOSECONDS.toSeconds(out.nanos) + " s");
    }

    /**
     * Says once that the stop waits for {@code what} (a call and why it is waited on), and that a
     * further request ends the host at once; the first of the stop's waits is the one told.
     */
    static void tellWait(String what) {
        StopState.tellWait("The stop waits for " + what + ": a further Ctrl-C or SIGTERM ends the host at once.");
    }

    /** The data directory's own files, by what they are. */
    static void dataDirectory(HostSettings settings) {
        CARD.clear();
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
        // Known before the looks at where it leads: the disk answers them too.
        Known folder = know(card, Kind.CARD, "the memory card's folder", true);
        CARD.put(card, folder.shown);
        CARD.put(folder.shown, folder.shown);
        Way way = Way.of(card);
        if (way.end != null) {
            CARD.put(way.end, folder.shown);
        }
    }

    /** A file the user named: an export, the picture, a file read; named as the user wrote it. */
    static void userFile(Path file, Kind kind) {
        String what = kind == Kind.EXPORT ? "the export " : kind == Kind.PICTURE ? "the picture " : "the file ";
        know(file, kind, what + file, false);
    }

    /**
     * Knows the file by its name, as the host shows it (the data directory's files as the
     * start's lines show them, without "." and ".."), and by where its links lead (the file
     * the host writes); known by its name before the looks that find the others.
     */
    private static Known know(Path file, Kind kind, String what, boolean named) {
        FILES.put(file, new Known(kind, what, file, named, null));
        Path shown = named ? Way.withoutDots(file) : file;
        Path folder = shown.getParent();
        Known known = new Known(kind, what, shown, named, folder != null ? Way.of(folder).end : null);
        FILES.put(file, known);
        FILES.put(shown, known);
        Way way = Way.of(file);
        if (way.end != null) {
            FILES.put(way.end, known);
        }
        return known;
    }

    /** A call has not returned for the limit: the host ends now, saying what is lost. */
    private static void stalled(FileStamps.Out out) {
        String line = "Error: " + call(out) + " has not returned for " + limitSeconds + " s: the disk does not answer"
                + consequences(out, "; ");
        if (StopState.claimEndLine()) {
            HostOutput.tellAtOnce(line);
        }
        int asked = StopState.endingStatus();
        // As the signal that asked for the stop ends it; a standard stream's file alone is a file
        // that could not be read or written; else a failure.
        Known known = FILES.get(out.file);
        boolean stream = known != null && known.kind == Kind.STREAM && SaveState.now(out) == SaveState.Loss.NONE;
        Runtime.getRuntime().halt(asked > 128 ? asked : stream ? ExitStatus.FILE : ExitStatus.FAILED);
    }

    /**
     * What a further Ctrl-C or SIGTERM that ends the host at once does before the host ends: a
     * stop at the start takes back what the run made first ({@link #takeBackAtOnce}); then the
     * line of what it cut short (a file's call, the save while {@code saving}: told as under way)
     * and what the next start finds ({@link #stoppedAgain}).
     */
    static String endsAtOnce(boolean saving) {
        String stays = StartState.stopAtStart() ? takeBackAtOnce() : null;
        return stoppedAgain(saving, stays);
    }

    /**
     * Before the host said that the controller runs nothing was kept: what the run made is taken
     * back before the host ends, as far as the disk lets it within a moment. The words of what
     * stays ("" when nothing does), or null when the disk held the take-back.
     */
    private static String takeBackAtOnce() {
        return HeldChanges.takeBackWithin(TAKE_BACK_AT_ONCE_MILLIS);
    }

    /**
     * The line of a further request that ends the host where its stop stands: what it cuts short
     * and what the next start finds; at the start, with what of the run stays ({@code stays}, as
     * {@link #takeBackAtOnce} gives it): what is left of a new directory holds no settings and no
     * article.
     */
    private static String stoppedAgain(boolean saving, String stays) {
        FileStamps.Out out = FileStamps.longestOut();
        if (StartState.stopAtStart()) {
            return "Error: stopped again at the start" + (out != null ? ", during " + call(out) : "") + ". "
                    + Refusal.NOTHING_CHANGED + (stays == null ? " " + mayBeLeft() : !stays.isEmpty() ? " "
                    + Character.toUpperCase(stays.charAt(0)) + stays.substring(1) + "." : "");
        }
        // Looked at once: the line says one thing of a save that ends meanwhile.
        SaveState.Loss loss = SaveState.now(out);
        String during;
        if (out != null && !onArea(out)) {
            during = " during " + call(out);
        } else if (saving) {
            during = " while the settings were being saved: the save is cut short";
        } else {
            during = "";
        }
        return "Error: stopped again" + during + consequences(out, during.isEmpty() ? ": " : "; ", loss);
    }

    /**
     * What a stop at the start says where its take-back gave up (the disk held it): of a new data
     * directory, that the next start takes what is left for a new one; of one that was there (a
     * folder a link leads to, a directory in use), that none of the run's settings are kept.
     */
    private static String mayBeLeft() {
        return HeldChanges.dataDirectoryMade()
                ? "What the start made of the new data directory may be left; the next start takes it for a new one."
                : "What the start made in the data directory may be left; no setting of this run is kept there.";
    }

    /** How long a host that ends at once in its start waits for its take-back. */
    private static final long TAKE_BACK_AT_ONCE_MILLIS = 1000;

    /** Whether the call is one of the storage areas'. */
    private static boolean onArea(FileStamps.Out out) {
        Known known = FILES.get(out.file);
        return known != null && known.kind == Kind.AREA;
    }

    /** The call and its file in words: "a flush of storage area 1 (/d/storage/area-1.bin)". */
    static String call(FileStamps.Out out) {
        return out.call.words + " " + subject(out);
    }

    /**
     * The file of a call as the user knows it: by its role where it is one of the host's own,
     * else by its path (a temporary file another process left, say).
     */
    private static String subject(FileStamps.Out out) {
        Path file = out.file;
        Known known = FILES.get(file);
        if (known != null) {
            return known.words();
        }
        Known written = temporaryOf(file);
        if (written != null) {
            // Moved into place, it is the file itself, with its new content.
            return out.movedTo != null ? written.words()
                    : "the new content of " + written.what + " (" + written.beside(file) + ")";
        }
        Path card = cardEntry(file);
        if (card != null) {
            return "the memory card's file " + card + " (" + cardShown(file) + ")";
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

    /** A file in the card's folder, in the spelling the card's folder is shown in. */
    private static Path cardShown(Path file) {
        for (Map.Entry<Path, Path> card : CARD.entrySet()) {
            if (file.startsWith(card.getKey()) && !file.equals(card.getKey())) {
                return card.getValue().resolve(card.getKey().relativize(file));
            }
        }
        return file;
    }

    /**
     * The settings file that the card's file {@code card} becomes when it is the temporary file
     * of a save to the card, in words ("the card's file TK4/TK400001.SET"), or null.
     */
    private static String cardSavedAs(Path card) {
        Path name = card.getFileName();
        if (name == null || !name.toString().equalsIgnoreCase(CARD_SAVE_TEMPORARY)) {
            return null;
        }
        String saving = cardSaving;
        return saving != null ? "the card's file " + card.resolveSibling(saving) : "the settings file of the save";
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
        if (!StartState.keeps()) {
            // The run did not go through (a line that only reads never does): nothing of it is
            // kept, whatever its controller wrote meanwhile (held in memory).
            return StartState.lineChanges() ? said + ". " + Refusal.NOTHING_CHANGED
                    : said.append(lead).append(SaveState.Loss.NONE.words).append('.').toString();
        }
        if (StartState.lineChanges() && loss == SaveState.Loss.NONE && !SaveState.changedInRun()) {
            // The command line's change was not made, and no file of its run is lost: the
            // refusal rule's words.
            return said + ". " + Refusal.NOTHING_CHANGED;
        }
        return said.append(lead).append(loss.words).append('.').toString();
    }

    /**
     * What of the file itself the next start finds when the host ends in that call (missing or
     * old, or its new content in place; the temporary file left, where it was made), or null.
     */
    private static String fileLost(FileStamps.Out out) {
        Known known = FILES.get(out.file);
        Known written = known == null ? temporaryOf(out.file) : null;
        if (written != null && out.movedTo != null) {
            return renamed(written);
        }
        Known target = known != null ? known : written;
        boolean writing = written != null || out.call == FileStamps.Call.RENAME || out.call == FileStamps.Call.WRITE
                || out.call == FileStamps.Call.FLUSH;
        // The open that makes the temporary file did not return: no such file is there to speak of.
        String left = written != null && out.call != FileStamps.Call.OPEN
                ? ", and its temporary file " + written.beside(out.file) + " is left" : "";
        if (target == null) {
            return cardLost(out, writing);
        }
        if (written != null && out.call != FileStamps.Call.RENAME && !StartState.keeps()) {
            // A run that has not gone through writes beside the file, which keeps what it held.
            return named(written) + " stays as it was" + left;
        }
        if (target.kind == Kind.STREAM) {
            return out.call == FileStamps.Call.READ ? "the lines of " + target.what + " from there on are not run"
                    : out.call == FileStamps.Call.WRITE ? "what the host printed to " + target.what
                            + " from then on is lost" : null;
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

    /** The file in the words of what is lost: what it is, where its kind has a name, and where. */
    private static String named(Known file) {
        switch (file.kind) {
            case CLOCK:
                return "the clock's offset " + file.shown;
            case INPUTS:
                return "the inputs' file " + file.shown;
            default:
                return String.valueOf(file.shown);
        }
    }

    /** A file written whole whose temporary file took its name: it holds its new content. */
    private static String renamed(Known file) {
        switch (file.kind) {
            case CLOCK:
            case INPUTS:
            case ARTICLE:
            case EXPORT:
            case PICTURE:
                return file.what + " holds its new content";
            default:
                return null;
        }
    }

    /** What of a file on the card the next start finds when the host ends in its call, or null. */
    private static String cardLost(FileStamps.Out out, boolean writing) {
        Path card = cardEntry(out.file);
        if (card == null) {
            return null;
        }
        Path renamed = out.to != null ? cardEntry(out.to) : null;
        if (renamed != null) {
            // The card's file takes its name last, once it is whole.
            return "the card's file " + renamed + " may be missing or old, and " + card + " is left";
        }
        String becomes = cardSavedAs(card);
        if (becomes != null) {
            // Made by its open, and there until it is renamed.
            boolean made = out.call == FileStamps.Call.WRITE || out.call == FileStamps.Call.FLUSH
                    || out.call == FileStamps.Call.CLOSE;
            return becomes + " is not written" + (made ? ", and " + card + " is left" : "");
        }
        return writing ? "the card's file " + card + " may be missing or old" : null;
    }
}
