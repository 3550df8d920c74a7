package de.zorvo.zorvovm;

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

        SaveResult(boolean saved, String reason) {
            this(saved, reason, false);
        }

        SaveResult(boolean saved, String reason, boolean toldAtStart) {
            this.saved = saved;
            this.reason = reason;
            this.toldAtStart = toldAtStart;
        }

        /** A save not finished within the time (of a held controller time). */
        static SaveResult timedOut(long timeoutMillis) {
            return new SaveResult(false, "the storage did not finish the save within " + timeoutMillis / 1000 + " s");
        }

        /** A save given up: the storage took no write for {@link #QUIET_SECONDS} s. */
        static SaveResult stalled() {
            return new SaveResult(false, "the storage took no write for " + QUIET_SECONDS
                    + " s, and the save did not end");
        }

        @Override
        public String toString() {
            return saved ? "saved" : "not saved: " + reason;
        }
    }

    /**
     * How long a save may go without a single write to the storage before it is given up: a slow
     * disk is waited for as long as it writes, as a pipe is ({@link QuietTimer}).
     */
    public static final int QUIET_SECONDS = 15;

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
        int[] status = status();
        // This save failed; or a later one, done, stored what this one asked for.
        if (status[FAILED] != asked && after(status[DONE], asked)) {
            return new SaveResult(true, null);
        }
        if (after(status[FAILED], asked)) {
            return new SaveResult(false, describe(status), toldAtStart(status));
        }
        return null;
    }

    /**
     * Waits until the save asked for last (one is asked for when none was) is written and
     * verified in both copies, or failed, or stalled ({@link #QUIET_SECONDS}).
     */
    public SaveResult awaitSaved() throws InterruptedException {
        QuietTimer quiet = new QuietTimer(TimeUnit.SECONDS.toNanos(QUIET_SECONDS));
        for (;;) {
            SaveResult outcome = saveOutcome();
            if (outcome != null) {
                return outcome;
            }
            if (!quiet.moving(writes())) {
                return SaveResult.stalled();
            }
            Thread.sleep(POLL_MILLIS);
        }
    }

    /** Waits until no write runs or is due soon; false when the storage stalled first. */
    public boolean awaitQuiet() throws InterruptedException {
        QuietTimer quiet = new QuietTimer(TimeUnit.SECONDS.toNanos(QUIET_SECONDS));
        while (status()[BUSY] != 0) {
            if (!quiet.moving(writes())) {
                return false;
            }
            Thread.sleep(POLL_MILLIS);
        }
        return true;
    }

    /** The storage's writes so far: what a save's progress is seen by. */
    private long writes() {
        Storage storage = controller.getComponent(Storage.class);
        return storage != null ? storage.getWriteCount() : 0;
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

    /**
     * The stop: saves what changed and waits for it, as long as the storage writes; a save that
     * failed is told on {@code out}, unless its cause was told when the controller started (then
     * nothing of the run was meant to be saved there). False when the settings could not be
     * saved for a cause not told before. A save given up takes no further write: what the stop
     * told is what the next start finds.
     */
    static boolean saveOnStop(Controller controller, java.io.PrintStream out, HostStop.Standby saver)
            throws InterruptedException {
        // On a thread of its own: a controller that never lets the host in cannot hold up the stop.
        AtomicReference<SaveResult> result = new AtomicReference<>();
        CountDownLatch ended = new CountDownLatch(1);
        saver.run(() -> {
            SaveMonitor monitor = new SaveMonitor(controller);
            try {
                monitor.requestSaveOfChanges();
                result.set(monitor.awaitSaved());
                // Anything the save left behind (a rewrite after a failed check) ends too.
                monitor.awaitQuiet();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                ended.countDown();
            }
        });
        SaveMonitor watch = new SaveMonitor(controller);
        QuietTimer quiet = new QuietTimer(TimeUnit.SECONDS.toNanos(QUIET_SECONDS));
        while (!ended.await(POLL_MILLIS, TimeUnit.MILLISECONDS) && quiet.moving(watch.writes())) {
            // The saver gives up by the same measure; this ends a wait on a controller that never took the save.
        }
        SaveResult outcome = result.get();
        if (outcome == null) {
            outcome = SaveResult.stalled();
        }
        if (!outcome.saved) {
            Storage storage = controller.getComponent(Storage.class);
            if (storage != null) {
                storage.stopWrites();
            }
        }
        if (!outcome.saved && !outcome.toldAtStart) {
            out.println("The settings were not saved at the stop: " + outcome.reason + ".");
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
