package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.ReentrantLock;

/**
 * A run changes its data directory only when it goes through, in the one step of its start
 * ({@link StartState#goThrough}, which runs {@link #goThroughInStep}): a host that runs on once
 * the controller runs, the host's ports are open and its console or window is up; a line of
 * commands once they ran. Until then a run holds what it would keep there ({@link
 * StartState.Hold}, which {@link StartState} keeps): the storage's writes (by {@link
 * HostSettings#areWritesHeld}), the article and the files it writes beside the data directory's
 * areas ({@link HeldFile}); a line that only reads holds them for good, so that a read makes
 * nothing and fixes no article. One rule for every run that ends before it went through, whatever ended
 * it (a refusal, a failing step of the start such as a serial port that cannot listen, a stop,
 * such a read's end): it removes what the run made in the data directory ({@link #takeBack},
 * {@link #endOfRun}): the folder and the folders on the way to it, its lock file, the folders of
 * the storage and the card, the host's own files, and the files and folders its controller made on
 * the card (a day's log). What was there when the run took the directory stays, and so does a
 * folder that holds anything else: no other host writes a directory whose lock this run holds, and
 * a run that did not take it removes only the empty folders it made on the way. What the run made
 * is what its own calls made (a mkdir, an open that makes its file), never what a look before
 * found missing: another process may make it in between.
 */
public final class HeldChanges {
    private HeldChanges() {}

    /** The run's data directory, once begun; null when no run is under way or it went through. */
    private static Path data;
    /** The folders on the way to it, the directory last, that this run made. Guarded by the class. */
    private static List<Path> madeFolders = new ArrayList<>();
    /** The settings of the directory the run took (with its lock, or read-only), else null. */
    private static HostSettings taken;
    /**
     * The entries of the data directory and of its storage and card folders when the run took
     * it, by folder; a folder missing here did not exist then.
     */
    private static Map<Path, Set<Path>> present = Map.of();
    /** The article to keep once the line goes through, or null. */
    private static Path articleFile;
    private static int article;

    /** What of the run stays after that stop took it back, in words, or null. Guarded by the class. */
    private static String staysAtStop;
    /** Held while a step of the start makes something ({@link #making}). */
    private static final ReentrantLock STEP = new ReentrantLock();

    /** A step of the start that would make something after the host's stop took the run back. */
    public static final class Stopped extends RuntimeException {
        private static final long serialVersionUID = 1L;

        public Stopped() {
            super("the host stops", null, false, false);
        }
    }

    /** A step of the start that makes something for the data directory. */
    public interface Step<T, E extends Exception> {
        T run() throws E;
    }

    /**
     * Runs a step of the start that makes something for the data directory (the folder, its lock
     * file, a storage area), one at a time with the take-back of a run that ended at its start:
     * {@link Stopped} once it ended, and one that ended while the step was out takes back what
     * the step made once it returned (a step that fills looks between its calls and leaves off).
     */
    public static <T, E extends Exception> T making(Step<T, E> step) throws E {
        STEP.lock();
        try {
            if (StartState.ended()) {
                throw new Stopped();
            }
            return step.run();
        } finally {
            if (StartState.stoppedAtStart()) {
                takeBackAtStop();
            }
            STEP.unlock();
        }
    }

    /**
     * The host stops before the run was over ({@link StartState#stopBegins} ended the start):
     * nothing more is made ({@link Stopped}), and what the run made is taken back ({@link
     * #takeBack}) once the step of the start under way returned: a slow disk's call is waited for
     * (a step that fills leaves off after it). One the disk holds for {@link #HELD_NANOS} is not:
     * the stop ends without it, and the step takes the run back itself should its call return.
     */
    public static void stopAtStart() {
        try {
            while (!STEP.tryLock(10, TimeUnit.MILLISECONDS)) {
                FileStamps.Out out = FileStamps.longestOut();
                if (out != null && out.nanos >= HELD_NANOS) {
                    return;
                }
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return;
        }
        try {
            takeBackAtStop();
        } finally {
            STEP.unlock();
        }
    }

    /**
     * How long a call of a step under way may be out before the stop at the start takes it as one
     * the disk holds, and ends without it: longer than a slow disk's call, which the stop waits for.
     */
    private static final long HELD_NANOS = TimeUnit.SECONDS.toNanos(2);

    /**
     * Whether what the run made may be left: it neither went through nor was taken back (a stop at
     * the start that ended without the step under way).
     */
    public static synchronized boolean mayBeLeft() {
        return data != null;
    }

    /** Takes the run back once (a second call finds nothing to take back): what stays is kept. */
    private static synchronized void takeBackAtStop() {
        if (data != null) {
            staysAtStop = takeBack();
        }
    }

    /** What of the run stays after {@link #stopAtStart} took it back, as a clause, or null. */
    public static synchronized String staysAtStop() {
        return staysAtStop;
    }

    /**
     * Before the run makes anything for its data directory: from now on what it makes is noted,
     * and what it keeps is held as {@link StartState#hold} says.
     */
    public static synchronized void begin(Path directory) {
        if (StartState.ended()) {
            throw new Stopped();
        }
        data = directory;
        taken = null;
        present = Map.of();
        articleFile = null;
        madeFolders = new ArrayList<>();
        MadeEntries.begin();
    }

    /**
     * Makes the data directory with the folders on the way to it (as {@link
     * FileGate#createDirectories}): those this run made go with a take-back.
     */
    public static void makeDirectory(Path directory) throws IOException {
        MadeEntries.makeFolders(directory, HeldChanges::madeFolder);
    }

    private static synchronized void madeFolder(Path folder) {
        madeFolders.add(folder);
        if (folder.equals(data)) {
            directoryMade = true;
        }
    }

    /** What the run keeps waits until it goes through. */
    private static boolean holding() {
        return data != null && StartState.hold() != StartState.Hold.NOTHING;
    }

    /** This run made its data directory (read without the lock, which a take-back holds on a slow disk). */
    private static volatile boolean directoryMade;

    /** Whether this run made its data directory: what is left of it when the host ends at once is the run's. */
    public static boolean dataDirectoryMade() {
        return directoryMade;
    }

    /**
     * The run took the directory (its lock, or read-only): what is in it now was there before the
     * run, and stays whatever happens.
     */
    public static synchronized void taken(HostSettings settings) {
        taken = settings;
        Map<Path, Set<Path>> entries = new HashMap<>();
        for (Path folder : folders(settings)) {
            // Where a link leads: a data directory that is a link to a folder is that folder.
            if (FileGate.isDirectory(folder)) {
                Set<Path> names = new HashSet<>();
                try {
                    for (Path entry : FileGate.list(folder)) {
                        names.add(entry.getFileName());
                    }
                } catch (IOException | RuntimeException e) {
                    // A folder that cannot be listed: none of it is taken for the run's.
                    names = null;
                }
                entries.put(folder, names);
            }
        }
        present = entries;
    }

    /** The folders whose new entries the run may have made, the deepest first. */
    private static List<Path> folders(HostSettings settings) {
        return List.of(settings.getCardDirectory(), settings.getStorageDirectory(), settings.getDataDirectory());
    }

    /**
     * Keeps the article number in its file: now, or once a line that changes settings goes
     * through. One that cannot be written is told in one line.
     */
    public static synchronized void keepArticle(Path file, int number) {
        if (StartState.ended()) {
            throw new Stopped();
        }
        if (holding()) {
            articleFile = file;
            article = number;
        } else {
            writeArticle(file, number);
        }
    }

    private static void writeArticle(Path file, int number) {
        try {
            Stage2.keepArticle(file, number);
        } catch (IOException e) {
            System.out.println("Article number: not kept in " + file + " (" + FileReason.of(e)
                    + "); the next run takes the one it is given.");
        }
    }

    /** Where the run's held files stand: held, given (the run went through), or dropped (it ended before). */
    public enum Files {
        HOLDING,
        GIVEN,
        DROPPED
    }

    /** The files held, in their order. Guarded by HELD_FILES, as is {@link #files}. */
    private static final List<HeldFile> heldFiles = new ArrayList<>();
    private static Files files = Files.HOLDING;
    private static final Object HELD_FILES = new Object();

    /**
     * Whether a file that the run writes now waits until it goes through: a line of commands that
     * has not yet, or a line that only reads that has not given its answers. A host that runs on
     * holds only what its own components hold ({@link #holdFile}).
     */
    public static boolean holdsFiles() {
        StartState.Hold hold = StartState.hold();
        return !StartState.ended() && (hold == StartState.Hold.COMMANDS && !StartState.keeps()
                || hold == StartState.Hold.READ && !StartState.answered());
    }

    /**
     * Holds the file until the run goes through or ends ({@link Files#HOLDING}); else where the run
     * stands, and the caller gives it ({@link Files#GIVEN}) or drops it itself. Never called under
     * a lock that {@link HeldFile#give} or {@link HeldFile#drop} takes: the step that goes through
     * takes those under the start's lock.
     */
    public static Files holdFile(HeldFile file) {
        synchronized (HELD_FILES) {
            if (files == Files.HOLDING) {
                heldFiles.add(file);
            }
            return files;
        }
    }

    /**
     * The held files take their new content, in their order: in the step that goes through, or
     * that gives a line's answers.
     */
    public static void giveHeldFiles() {
        for (HeldFile file : takeHeldFiles(Files.GIVEN)) {
            file.give();
        }
    }

    /** The held files stay as they were: the run ended before it went through. */
    private static void dropHeldFiles() {
        for (HeldFile file : takeHeldFiles(Files.DROPPED)) {
            file.drop();
        }
    }

    /** The files held, no longer held: from now on a file is given or dropped as {@code now} says. */
    private static List<HeldFile> takeHeldFiles(Files now) {
        synchronized (HELD_FILES) {
            if (files != Files.HOLDING) {
                return List.of();
            }
            files = now;
            List<HeldFile> taken = new ArrayList<>(heldFiles);
            heldFiles.clear();
            return taken;
        }
    }

    /** A run anew in this JVM (the tests run many command lines in one): nothing held is left. */
    static void startAnew() {
        synchronized (HELD_FILES) {
            heldFiles.clear();
            files = Files.HOLDING;
        }
    }

    /**
     * The run goes through, in the step of its start: nothing of it is taken back from now on,
     * and the article and the held files are kept now. What the storage held is written by the
     * caller (before the step where it all goes into areas the run makes, after it for a directory
     * in use, or by the stop's save), as a slow disk may hold it for long. Nothing for a line that
     * only reads, which never goes through, and for a run through before.
     */
    public static synchronized void goThroughInStep() {
        if (StartState.hold() == StartState.Hold.READ) {
            return;
        }
        if (data != null) {
            keptArticle().run();
            wentThrough();
        }
        giveHeldFiles();
    }

    /** Nothing of the run is taken back from now on. */
    private static void wentThrough() {
        data = null;
        MadeEntries.end();
    }

    /** What keeps the article held for the run, once it went through (nothing when none is held). */
    private static Runnable keptArticle() {
        Path file = articleFile;
        int number = article;
        articleFile = null;
        return file == null ? () -> {} : () -> writeArticle(file, number);
    }

    /** Whether the run only reads a directory that holds no settings, and keeps nothing there. */
    public static synchronized boolean reading() {
        return data != null && StartState.hold() == StartState.Hold.READ;
    }

    /**
     * The end of a run (its controller stopped): a run that did not go through (a start that
     * failed or was stopped, a line whose commands did not pass, one that only read a directory
     * without settings) takes back what it made ({@link #takeBack}). The line that says what
     * stays, or null.
     */
    public static synchronized String endOfRun() {
        dropHeldFiles();
        return data != null ? takeBack() : null;
    }

    /**
     * Removes what the run made for its data directory and lets the directory go: for a run that
     * ends before it went through. Null when nothing stays; else the words of what stays and why,
     * as a clause ("the folder /x/d, which this run made, stays: it holds notes.txt").
     */
    public static synchronized String takeBack() {
        dropHeldFiles();
        if (data == null) {
            return null;
        }
        toldFolders.clear();
        List<String> stays = new ArrayList<>();
        if (taken != null) {
            List<OwnFiles.OwnFile> own = OwnFiles.of(taken);
            // What the controller made, the last made first: a folder made in one that was there
            // before is no new entry of the folders looked at below.
            List<Path> byController = MadeEntries.all();
            for (int i = byController.size() - 1; i >= 0; i--) {
                Path entry = byController.get(i);
                if (FileGate.isDirectory(entry, LinkOption.NOFOLLOW_LINKS)) {
                    if (list(entry).isEmpty()) {
                        removeFolder(entry, stays);
                    }
                } else {
                    try {
                        FileGate.deleteIfExists(entry);
                    } catch (IOException | SecurityException e) {
                        stays.add(entry + ", which this run made, stays: it cannot be removed (" + FileReason.of(e)
                                + ")");
                    }
                }
            }
            for (Path entry : byController) {
                // One that stays for what another put in it, also where it is no new entry of a
                // folder looked at below.
                if (FileGate.isDirectory(entry, LinkOption.NOFOLLOW_LINKS)) {
                    removeFolder(entry, stays);
                }
            }
            for (Path folder : folders(taken)) {
                if (!FileGate.isDirectory(folder)) {
                    continue;
                }
                // A folder that was not there is the run's: its parent's turn removes it whole.
                Set<Path> before = present.get(folder);
                if (before == null) {
                    continue;
                }
                for (Path entry : list(folder)) {
                    boolean lock = entry.equals(taken.getDataDirectory().resolve("lock"));
                    if (!lock && !before.contains(entry.getFileName())) {
                        remove(entry, own, stays);
                    }
                }
            }
            if (DataDirectoryLock.lockFileMade()) {
                Path lock = taken.getDataDirectory().resolve("lock");
                String failure = DataDirectoryLock.removeMade(lock);
                if (failure != null) {
                    stays.add(lock + ", which this run made, stays: it cannot be removed (" + failure + ")");
                }
            }
        }
        // Without the directory taken it may be another host's by now: only what is empty goes, unsaid.
        for (int i = madeFolders.size() - 1; i >= 0; i--) {
            if (!removeFolder(madeFolders.get(i), taken != null ? stays : new ArrayList<>())) {
                break;
            }
        }
        data = null;
        taken = null;
        present = Map.of();
        articleFile = null;
        MadeEntries.end();
        return stays.isEmpty() ? null : String.join("; ", stays);
    }

    /**
     * {@link #takeBack} for a host that ends at once: waited for no longer than {@code millis}, as
     * a disk that holds a call may hold the take-back too. The words of what stays, "" when
     * nothing does, or null when it did not end in time (or found no thread to run on).
     */
    public static String takeBackWithin(long millis) {
        java.util.concurrent.CompletableFuture<String> done = new java.util.concurrent.CompletableFuture<>();
        Thread thread = new Thread(() -> {
            String stays = takeBack();
            done.complete(stays == null ? "" : stays);
        }, "zvm-take-back");
        thread.setDaemon(true);
        try {
            thread.start();
            return done.get(millis, TimeUnit.MILLISECONDS);
        } catch (OutOfMemoryError | java.util.concurrent.ExecutionException | java.util.concurrent.TimeoutException e) {
            return null;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return null;
        }
    }

    /** The entries of the folder, or none when it cannot be listed. */
    private static List<Path> list(Path folder) {
        try {
            List<Path> entries = FileGate.list(folder);
            entries.sort(null);
            return entries;
        } catch (IOException | RuntimeException e) {
            return List.of();
        }
    }

    /**
     * Removes an entry that appeared while the run held the directory: one of the host's own
     * files, or a folder the run made of such files and folders; whatever else is in it stays,
     * and so does the folder (told when it is the run's). A folder the run did not make stays,
     * empty or not: another process may have made it.
     */
    private static void remove(Path entry, List<OwnFiles.OwnFile> own, List<String> stays) {
        if (FileGate.isDirectory(entry, LinkOption.NOFOLLOW_LINKS)) {
            for (Path inner : list(entry)) {
                remove(inner, own, stays);
            }
            if (runMade(entry)) {
                removeFolder(entry, stays);
            }
            return;
        }
        boolean ours = own.stream().anyMatch(file -> file.folder.equals(entry.getParent())
                && file.names(entry.getFileName()));
        if (ours) {
            try {
                FileGate.deleteIfExists(entry);
            } catch (IOException | SecurityException e) {
                stays.add(entry + ", which this run made, stays: it cannot be removed (" + FileReason.of(e) + ")");
            }
        }
    }

    /** The folders told to stay in the take-back under way: each is told once. */
    private static final Set<Path> toldFolders = new HashSet<>();

    /**
     * Whether the run made the entry: one its controller made, a folder on the way to the data
     * directory, or one of the host's own files (a lock, an area).
     */
    private static boolean runMade(Path entry) {
        return MadeEntries.contains(entry) || madeFolders.contains(entry) || taken != null
                && OwnFiles.of(taken).stream().anyMatch(file -> file.folder.equals(entry.getParent())
                        && file.names(entry.getFileName()));
    }

    /**
     * Removes a folder the run made when it is empty; false when it stays, and why told once: what
     * it holds that the run did not make (what of the run's stays in it is told by itself).
     */
    private static boolean removeFolder(Path folder, List<String> stays) {
        if (!FileGate.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
            return !FileGate.exists(folder, LinkOption.NOFOLLOW_LINKS);
        }
        List<Path> inside = list(folder);
        if (!inside.isEmpty()) {
            List<String> names = new ArrayList<>();
            for (Path entry : inside) {
                if (!runMade(entry)) {
                    names.add(entry.getFileName().toString());
                }
            }
            if (!names.isEmpty() && toldFolders.add(folder)) {
                stays.add("the folder " + folder + ", which this run made, stays: it holds "
                        + String.join(", ", names.subList(0, Math.min(3, names.size())))
                        + (names.size() > 3 ? " and more" : "") + ", which this run did not make");
            }
            return false;
        }
        try {
            FileGate.delete(folder);
            return true;
        } catch (IOException | SecurityException e) {
            stays.add("the folder " + folder + ", which this run made, stays: it cannot be removed ("
                    + FileReason.of(e) + ")");
            return false;
        }
    }
}
