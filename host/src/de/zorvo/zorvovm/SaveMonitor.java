package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.QuietTimer;
import de.zorvo.zorvovm.platform.Storage;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;

/**
 * Waits for the controller's storage: until a save asked for is written and verified in both
 * copies of its area, or failed, and until the storage is quiet. A save counts as done only when
 * every settings block and the storage statistics it covers read back as written.
 */
public final class SaveMonitor {
    /** How often the storage's state is looked at while waiting. */
    private static final long POLL_MILLIS = 20;
    /**
     * How often the controller's save status is asked for while a save runs: a save is mostly done
     * within a tick or two, and a look every tick added as much to a --get's stop.
     */
    private static final long STATUS_POLL_MILLIS = 2;

    // Entries of nativeGetSaveStatus.
    private static final int ASKED = 0;
    private static final int DONE = 1;
    private static final int FAILED = 2;
    private static final int FAULT_AREA = 3;
    private static final int FAULT_TARGET = 4;
    private static final int FAULT_KIND = 5;
    private static final int BUSY = 6;
    private static final int GUARDED = 7;
    private static final int ENTRIES = 8;

    /** The outcome of a save. */
    public static final class SaveResult {
        public final boolean saved;
        /** Why the save failed (one line for the user), or null. */
        public final String reason;
        /**
         * The failure was foreseen and told when the controller started: its area is read-only
         * for the run, or could not be read at the start.
         */
        public final boolean toldAtStart;
        /**
         * Not saved, but the change may be on the disk all the same: a write or a flush of it was
         * under way or failed (a failed flush may have put some of it there). The next start reads
         * the last settings saved whole, which may be this change or the one before.
         */
        public final boolean maybeOnDisk;
        /** The storage was given up by another wait, which told it. */
        public final boolean toldElsewhere;

        SaveResult(boolean saved, String reason) {
            this(saved, reason, false, false, false);
        }

        SaveResult(boolean saved, String reason, boolean toldAtStart, boolean maybeOnDisk, boolean toldElsewhere) {
            this.saved = saved;
            this.reason = reason;
            this.toldAtStart = toldAtStart;
            this.maybeOnDisk = maybeOnDisk;
            this.toldElsewhere = toldElsewhere;
        }

        /** A save not finished within the time (of a held controller time). */
        static SaveResult timedOut(long timeoutMillis) {
            return new SaveResult(false, "the storage did not finish the save within " + timeoutMillis / 1000 + " s",
                    false, true, false);
        }

        /**
         * The failure of a save of the settings as they were (a refused command line's changes
         * taken back) in one line for the user, after "Error: ".
         */
        public String toldBack() {
            return "the settings as they were before this command line may not be saved again: " + reason
                    + "; the next start reads the last settings saved whole.";
        }

        /**
         * The failure in one line for the user, after "Error: " ({@code when}: " at the stop", or
         * ""): what is known of the change on the disk.
         */
        public String told(String when) {
            return maybeOnDisk
                    ? "the settings may not be saved" + when + ": " + reason + "; the change may or may not be on the"
                            + " disk, and the next start reads the last settings saved whole."
                    : "the settings were not saved" + when + ": " + reason + ".";
        }

        @Override
        public String toString() {
            return saved ? "saved" : (maybeOnDisk ? "maybe not saved: " : "not saved: ") + reason;
        }
    }

    private final Controller controller;
    private int asked;

    public SaveMonitor(Controller controller) {
        this.controller = controller;
    }

    /** Asks for a save of every settings block and the statistics now; its number. */
    public int requestSave() {
        asked = controller.nativeRequestSave(true);
        return asked;
    }

    /** Asks for a save of what changed since it was last stored (a stop); its number. */
    public int requestSaveOfChanges() {
        asked = controller.nativeRequestSave(false);
        return asked;
    }

    /**
     * The outcome of the save asked for last (one is asked for when none was): written and
     * verified in both copies, or failed; null while it runs.
     */
    public SaveResult saveOutcome() {
        if (asked == 0) {
            requestSave();
        }
        return outcome(status());
    }

    private SaveResult outcome(int[] status) {
        // This save failed; or a later one, done, stored what this one asked for.
        if (status[FAILED] != asked && after(status[DONE], asked)) {
            return new SaveResult(true, null);
        }
        if (after(status[FAILED], asked)) {
            // Written or flushed in part: a failed flush may have put the change on the disk, unless
            // the area's file went away.
            Storage storage = controller.getComponent(Storage.class);
            boolean maybe = (status[FAULT_KIND] == 1 || status[FAULT_KIND] == 2)
                    && (storage == null || !storage.areaFilesGone());
            return new SaveResult(false, describe(status), toldAtStart(status), maybe, false);
        }
        return null;
    }

    /**
     * Waits until the save asked for last (one is asked for when none was) is written and
     * verified in both copies, or failed, or given up: the storage took no call for the storage
     * limit (a call that stays out that long ends the host, {@link FileWatch}). The controller is
     * asked on a thread of its own, as a storage call that stays out holds every call into it;
     * this one looks only at the storage's progress.
     */
    public SaveResult awaitSaved() throws InterruptedException {
        AtomicReference<SaveResult> result = new AtomicReference<>();
        CountDownLatch ended = new CountDownLatch(1);
        Runnable body = () -> {
            try {
                result.set(pollSaved());
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                ended.countDown();
            }
        };
        Thread asker = new Thread(body, "zvm-save-status");
        asker.setDaemon(true);
        try {
            asker.start();
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            // No thread to spare: asked here, as long as the controller answers.
            body.run();
        }
        return watch(controller, ended, result, null, 0);
    }

    /**
     * Asks the controller until the save ended; a save that failed in a write or a flush, and
     * that the storage wrote again on its own (a copy written anew after a failed flush), is asked
     * once more of what changed: done, it is saved.
     */
    private SaveResult pollSaved() throws InterruptedException {
        if (asked == 0) {
            requestSave();
        }
        SaveResult outcome = pollOutcome();
        if (!outcome.saved && outcome.maybeOnDisk) {
            awaitQuietPolled();
            requestSaveOfChanges();
            SaveResult again = pollOutcome();
            // Told by the first fault: the storage's line said what failed.
            outcome = again.saved ? again : outcome;
        }
        return outcome;
    }

    private SaveResult pollOutcome() throws InterruptedException {
        for (;;) {
            SaveResult outcome = outcome(status());
            if (outcome != null) {
                return outcome;
            }
            Thread.sleep(STATUS_POLL_MILLIS);
        }
    }

    private void awaitQuietPolled() throws InterruptedException {
        while (status()[BUSY] != 0) {
            Thread.sleep(STATUS_POLL_MILLIS);
        }
    }

    /**
     * Waits until {@code ended} (a thread that asks the controller set {@code result}), as long as
     * the storage's calls come and return: none for the storage limit while no call is out gives
     * the storage up, and the save with it; a call that stays out is the watch's, which ends the
     * host at that limit ({@link FileWatch}). Reads only the storage's progress, never the
     * controller: nothing a storage call holds. {@code slow} (or null) runs once when the save is
     * not over a second after {@code since} (System.nanoTime; 0: the wait's begin).
     */
    static SaveResult watch(Controller controller, CountDownLatch ended, AtomicReference<SaveResult> result,
            Runnable slow, long since) throws InterruptedException {
        Storage storage = controller.getComponent(Storage.class);
        long begun = storage != null ? storage.getCallsBegun() : 0;
        long slowAt = (since != 0 ? since : System.nanoTime()) + TimeUnit.MILLISECONDS.toNanos(SAVING_TOLD_MILLIS);
        QuietTimer quiet = FileWatch.quietTimer();
        for (;;) {
            if (slow != null && System.nanoTime() - slowAt >= 0) {
                slow.run();
                slow = null;
            }
            if (ended.await(POLL_MILLIS, TimeUnit.MILLISECONDS)) {
                SaveResult outcome = result.get();
                return outcome != null ? outcome : new SaveResult(false, "the save was cut short", false, true, false);
            }
            if (storage == null) {
                continue;
            }
            if (storage.writesStopped()) {
                return new SaveResult(false, "the storage was given up", false, true, true);
            }
            if (StopState.begun()) {
                // The stop's save does not go forward: a write the system refuses again and again
                // is waited on, and says so, as a call that does not return; one that failed was
                // told by the storage's line, and the save ends by itself.
                String refused = storage.refusedFor(StopState.WAIT_TOLD_NANOS);
                if (refused != null) {
                    FileWatch.tellWait(refused);
                }
            }
            // A call out now is the watch's: it ends the host if the call stays out that long.
            if (!quiet.moving(storage.getProgress()) && !FileStamps.anyOut()) {
                boolean first = storage.stopWrites();
                // A write went to the system in the wait, or one is still there (refused again and
                // again): some of the change may be on the disk. Writes kept in memory are not.
                boolean maybe = storage.getCallsBegun() != begun || storage.callOut();
                return new SaveResult(false, "the storage took no write and answered no call for "
                        + FileWatch.limitSeconds() + " s, and the save did not end", false, maybe, !first);
            }
        }
    }

    /**
     * Null when the controller read its storage areas at the start; otherwise why the values it
     * holds are (partly) defaults rather than the stored settings (one line).
     */
    public String unreadStorage() {
        int guarded = status()[GUARDED];
        if ((guarded & 3) != 0) {
            String blocks = (guarded & 3) == 3 ? "settings blocks 1 and 2 are" : (guarded & 1) != 0
                    ? "settings block 1 is" : "settings block 2 is";
            Storage storage = controller.getComponent(Storage.class);
            String problem = storage != null && storage.getAreaCount() > 1 ? storage.getProblem(1) : null;
            return "storage area 1 could not be read" + (problem != null ? " (the area " + problem + ")" : "")
                    + "; " + blocks + " on defaults, not the stored settings";
        }
        return null;
    }

    /**
     * Null when this run can keep settings; otherwise why not (one line): storage area 1, which
     * holds both settings blocks, is read-only for the run (a full disk, a read-only file) or
     * could not be read at the start (what it holds is left as it is).
     */
    public String whyNotKept() {
        String unread = unreadStorage();
        if (unread != null) {
            return unread;
        }
        Storage storage = controller.getComponent(Storage.class);
        String problem = storage != null && storage.getAreaCount() > 1 ? storage.getProblem(1) : null;
        return problem != null && problem.startsWith("is read-only")
                ? "storage area 1, which keeps the settings, " + problem : null;
    }

    /**
     * The storage areas that are read-only for this run for a cause of their own, in one line for
     * the user, or null: told at the start, unless a change refused for that cause tells it
     * ({@link #whyNotKept}).
     */
    public String readOnlyNote() {
        Storage storage = controller.getComponent(Storage.class);
        return storage != null ? storage.readOnlyNote() : null;
    }

    /** A save of the value commands failed and was told. */
    private static volatile boolean failureTold;

    /** A save failed and was told: the stop saves nothing more and tells nothing of it. */
    static void failureTold() {
        failureTold = true;
    }

    /** How long a stop runs before its save says so. */
    private static final long SAVING_TOLD_MILLIS = 1000;

    private static boolean savingTold;

    /** Whether "Saving the settings..." was said in this run. */
    private static synchronized boolean savingTold() {
        return savingTold;
    }

    /**
     * Says "Saving the settings..." on {@code out}, once a run: a stop during a --set's save says it
     * no more. Whoever asks second returns once the line is out, so that what it says next follows.
     */
    static synchronized void tellSaving(java.io.PrintStream out) {
        if (!savingTold) {
            savingTold = true;
            StopState.saveTold();
            out.println("Saving the settings...");
            out.flush();
        }
    }

    /**
     * Until the stop's save begins: a line that the stop waits (a call of the save the controller
     * began by itself) says "Saving the settings..." before it, as the stop's save would.
     */
    static void savingBeforeWaitLine(java.io.PrintStream out) {
        StopState.beforeWaitLine(() -> tellSaving(out));
    }

    /**
     * The stop: saves what changed and waits for it, as long as the storage's calls return, after
     * {@code first} (what the start held for a directory in use, written as part of the save; or
     * null); a stop whose save is not over a second after the stop began says "Saving the
     * settings..." once where {@code tellsSlow}
     * (not after a --get, whose output a script reads, and whose stop saves only the controller's
     * own counters; a --set that said it before says that the host saves them, then ends); a stop
     * that said so, or that was {@code announced} as a save (a lost
     * display's), says how the save ended; one that failed is told on
     * {@code out}, unless its cause was told when the controller started (then nothing of the run
     * was meant to be saved there), or the storage was given up and told before. False when the
     * settings could not be saved for a cause not told at the start. A save given up takes no
     * further write: what the stop told is what the next start finds.
     */
    static boolean saveOnStop(Controller controller, java.io.PrintStream out, boolean tellsSlow,
            java.util.function.BooleanSupplier announced, HostStop.Standby saver, Runnable first)
            throws InterruptedException {
        Storage storage = controller.getComponent(Storage.class);
        if (failureTold || storage != null && storage.writesStopped()) {
            // The commands' save failed, or was given up, and told it: the stop tries no second
            // save, which would only fail and tell it again.
            return false;
        }
        // On a thread of its own: a controller that never lets the host in cannot hold up the stop.
        AtomicReference<SaveResult> result = new AtomicReference<>();
        CountDownLatch ended = new CountDownLatch(1);
        boolean filesGone = storage != null && storage.areaFilesGone();
        saver.run(() -> {
            SaveMonitor monitor = new SaveMonitor(controller);
            try {
                if (first != null) {
                    first.run();
                }
                if (filesGone) {
                    // What the areas held went with their files: all of it is written again.
                    monitor.requestSave();
                } else {
                    monitor.requestSaveOfChanges();
                }
                result.set(monitor.pollSaved());
                // Anything the save left behind (a rewrite after a failed check) ends too.
                monitor.awaitQuietPolled();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                ended.countDown();
            }
        });
        java.util.concurrent.atomic.AtomicBoolean slowTold = new java.util.concurrent.atomic.AtomicBoolean();
        // A --set that said "Saving the settings..." before the request: the stop says that it
        // saves them, then ends, as to a further request.
        Runnable slow = tellsSlow ? () -> {
            tellSaving(out);
            slowTold.set(true);
        } : () -> {
            if (savingTold()) {
                StopState.tellGoesOn();
            }
        };
        // A line that the stop waits inside the save comes after the save's own line.
        StopState.beforeWaitLine(slow);
        SaveResult outcome;
        try {
            outcome = watch(controller, ended, result, slow, StopState.begunAt());
        } finally {
            StopState.beforeWaitLine(null);
        }
        if (slowTold.get() || announced.getAsBoolean() || tellsSlow && (StopState.furtherTold() || savingTold())) {
            // A stop that said it saves says how the save ended: done here, or failed (below, or as
            // told before).
            if (outcome.saved) {
                out.println("The settings are saved.");
            } else if (outcome.toldAtStart) {
                out.println("The settings are not saved, as the start said.");
            } else if (outcome.toldElsewhere) {
                out.println("The settings are not saved, as told above.");
            }
            out.flush();
        }
        if (!outcome.saved && !outcome.toldAtStart && !outcome.toldElsewhere) {
            out.flush();
            System.err.println("Error: " + outcome.told(" at the stop"));
            System.err.flush();
        }
        if (!outcome.saved && storage != null) {
            storage.stopWrites();
        }
        return outcome.saved || outcome.toldAtStart;
    }

    private int[] status() {
        int[] status = new int[ENTRIES];
        controller.nativeGetSaveStatus(status);
        return status;
    }

    /** Save numbers wrap: {@code number} is {@code reference} or a later one. */
    private static boolean after(int number, int reference) {
        return number != 0 && number - reference >= 0;
    }

    private boolean toldAtStart(int[] status) {
        int area = status[FAULT_AREA];
        Storage storage = controller.getComponent(Storage.class);
        String problem = storage != null && area >= 0 && area < storage.getAreaCount() ? storage.getProblem(area)
                : null;
        return status[FAULT_KIND] == 3 || (problem != null && problem.startsWith("is read-only"));
    }

    private String describe(int[] status) {
        int area = status[FAULT_AREA];
        String target;
        switch (status[FAULT_TARGET]) {
            case 0:
                target = "settings block 1";
                break;
            case 1:
                target = "settings block 2";
                break;
            default:
                target = "the storage statistics";
                break;
        }
        String what;
        switch (status[FAULT_KIND]) {
            case 1:
                what = "could not be written to storage area " + area;
                break;
            case 2:
                what = "does not read back as written from storage area " + area;
                break;
            case 3:
                what = "is not written: storage area " + area
                        + " could not be read at the start, and what it holds is left as it is";
                break;
            case 4:
                what = "has no usable storage area " + area;
                break;
            default:
                what = "was not saved";
                break;
        }
        Storage storage = controller.getComponent(Storage.class);
        String problem = storage != null && area >= 0 && area < storage.getAreaCount() ? storage.getProblem(area)
                : null;
        return target + " " + what + (problem != null ? " (the area " + problem + ")" : "");
    }
}
