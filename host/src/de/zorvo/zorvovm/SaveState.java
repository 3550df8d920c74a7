package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.Storage;

import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicLong;

/**
 * What of the settings the next start would miss if the host ended now, known without asking the
 * controller at that moment (a call that does not return may hold it): the controller's save
 * state as looked at last, once a second on a thread of its own, and what moved since: the
 * changes the host made and the storage's writes.
 */
final class SaveState {
    private SaveState() {}

    /** What of the settings would be lost. */
    enum Loss {
        /** Nothing changed in this run, or all of it is saved. */
        NONE("no setting is lost"),
        /** A change not yet begun on the disk. */
        NOT_SAVED("the change made in this run is not saved: the next start reads the settings saved before"),
        /** A save under way. */
        MAYBE("the change may or may not be on the disk, and the next start reads the last settings saved whole");

        final String words;

        Loss(String words) {
            this.words = words;
        }
    }

    // Entries of Controller.nativeGetSaveStatus.
    private static final int BUSY = 6;
    private static final int WRITING = 8;
    private static final int ENTRIES = 9;
    private static final long LOOK_MILLIS = 1000;

    private static volatile Controller controller;
    private static volatile Storage storage;
    private static volatile Thread looker;
    /** The controller's state at the last look: a change waits for its save, or is written. */
    private static volatile boolean pending;
    private static volatile boolean writing;
    /**
     * The controller was once seen with no save due or running: until then what it writes is its
     * start's own (the counters of the start), no change of the settings.
     */
    private static volatile boolean settled;
    /** The host's changes known saved: by a save that ended saved, or by a look that found nothing to save. */
    private static volatile long changesSaved;
    /** The storage's calls as they were at the last look. */
    private static volatile long callsLooked;
    /** Settings the host changed (value commands, the console, a settings file loaded). */
    private static final AtomicLong changes = new AtomicLong();

    /**
     * The controller runs: its save state is looked at from now on, once a second. A thread the
     * system refuses leaves the state to what the host itself sees (its changes, the writes).
     */
    static void watch(Controller running) {
        storage = running.getComponent(Storage.class);
        controller = running;
        Thread thread = new Thread(SaveState::lookLoop, "zvm-save-state");
        thread.setDaemon(true);
        try {
            thread.start();
            looker = thread;
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
        }
    }

    /** The controller closes: no look from now on (the state stays as looked at last). */
    static void stop() {
        Thread thread = looker;
        looker = null;
        if (thread != null) {
            thread.interrupt();
        }
    }

    private static void lookLoop() {
        int[] status = new int[ENTRIES];
        while (looker == Thread.currentThread()) {
            look(status);
            try {
                Thread.sleep(LOOK_MILLIS);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    private static void look(int[] status) {
        Controller running = controller;
        Storage areas = storage;
        if (running == null) {
            return;
        }
        long changesBefore = changes.get();
        long callsBefore = areas != null ? areas.getCallsBegun() : 0;
        if (running.nativeGetSaveStatus(status) < ENTRIES) {
            return;
        }
        pending = status[BUSY] != 0;
        writing = status[WRITING] != 0;
        if (!pending && !writing) {
            settled = true;
            changesSaved = Math.max(changesSaved, changesBefore);
        }
        callsLooked = callsBefore;
    }

    /** The host changed a setting (a value command, the console's set, a settings file loaded). */
    static void changed() {
        changes.incrementAndGet();
    }

    /** Whether the host changed a setting in this run. */
    static boolean hostChanged() {
        return changes.get() != 0;
    }

    /** The host's changes so far: a save asked for now covers them. */
    static long changes() {
        return changes.get();
    }

    /** A save ended saved, which covered the host's changes up to {@code covered}: as a look would say. */
    static void saved(long covered) {
        Storage areas = storage;
        changesSaved = Math.max(changesSaved, covered);
        callsLooked = areas != null ? areas.getCallsBegun() : 0;
        pending = false;
        writing = false;
    }

    /**
     * What would be lost if the host ended now, with {@code out} the call that has not returned (or
     * null): a change of the settings not saved yet (the host's, or one the controller had to
     * save when looked at) is lost, or may be on the disk when its save is under way; the
     * controller's own writes of its counters lose no setting.
     */
    static Loss now(FileStamps.Out out) {
        if (controller == null) {
            // Nothing ran yet.
            return Loss.NONE;
        }
        boolean changed = changes.get() != changesSaved || settled && pending;
        if (!changed) {
            return Loss.NONE;
        }
        Storage areas = storage;
        boolean saving = writing || areas != null && areas.getCallsBegun() != callsLooked
                || onArea(out) && (out.call == FileStamps.Call.WRITE || out.call == FileStamps.Call.FLUSH);
        return saving ? Loss.MAYBE : Loss.NOT_SAVED;
    }

    /** Whether the call is one of the storage areas'. */
    static boolean onArea(FileStamps.Out out) {
        Storage areas = storage;
        return out != null && areas != null && isAreaFile(areas, out.file);
    }

    private static boolean isAreaFile(Storage areas, Path file) {
        for (int area = 0; area < areas.getAreaCount(); area++) {
            if (areas.getAreaFile(area).equals(file)) {
                return true;
            }
        }
        return false;
    }
}
