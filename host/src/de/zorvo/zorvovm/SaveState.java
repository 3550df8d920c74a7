package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.Storage;

/**
 * What of the settings the next start would miss if the host ended now, known without asking the
 * controller at that moment (a call that does not return may hold it): the library counts every
 * change of the settings as it is made, whoever makes it (the keys, the peers, the wizard, a
 * card's load, the host's commands, the controller itself), and how far its storage got with
 * them (a write that took them, a save that put them on the disk); the host reads those counts
 * without a lock ({@link Controller#nativeGetSettingsChanges}).
 */
final class SaveState {
    private SaveState() {}

    /** What of the settings would be lost. */
    enum Loss {
        /** Nothing changed in this run, or all of it is saved. */
        NONE("no setting is lost"),
        /** A change not yet begun on the disk. */
        NOT_SAVED("the change made in this run is not saved: the next start reads the settings saved before"),
        /** A save under way, or one that failed part of the way. */
        MAYBE("the change may or may not be on the disk, and the next start reads the last settings saved whole");

        final String words;

        Loss(String words) {
            this.words = words;
        }
    }

    // The figures of a settings block in Controller.nativeGetSettingsChanges, five a block: the
    // count as of someone's last change stands for the changes; the controller's own after it
    // (a new directory's first writes) are no one's.
    private static final int SOMEONE = 1;
    private static final int BEGUN = 2;
    private static final int SAVED = 3;
    private static final int AT_START = 4;
    private static final int PER_BLOCK = 5;
    private static final int BLOCKS = 2;
    private static final int FIGURES = PER_BLOCK * BLOCKS;

    private static volatile Controller controller;

    /** The controller runs (its start is over): its changes are known from now on. */
    static void know(Controller running) {
        controller = running;
    }

    private static int[] counts() {
        Controller running = controller;
        int[] counts = new int[FIGURES];
        if (running == null || running.nativeGetSettingsChanges(counts) < FIGURES) {
            return null;
        }
        return counts;
    }

    /** Whether someone changed a setting in this run (saved or not). */
    static boolean changedInRun() {
        return changedInRun(counts());
    }

    private static boolean changedInRun(int[] counts) {
        if (counts == null) {
            return false;
        }
        for (int block = 0; block < BLOCKS; block++) {
            if (counts[PER_BLOCK * block + SOMEONE] != counts[PER_BLOCK * block + AT_START]) {
                return true;
            }
        }
        return false;
    }

    /**
     * What would be lost if the host ended now: a change of the settings whose block no write has
     * taken is lost; one that a write took (under way, held in memory, or failed part of the way)
     * may be on the disk; nothing, when every change someone made is saved (its write's flush
     * returned and it read back). The call that has not returned ({@code out}, or null) is told by
     * whoever asks: the counts already say what it holds up.
     */
    static Loss now(FileStamps.Out out) {
        int[] counts = counts();
        if (counts == null) {
            // Nothing ran yet.
            return Loss.NONE;
        }
        boolean notBegun = false;
        boolean begun = false;
        for (int block = 0; block < BLOCKS; block++) {
            int saved = counts[PER_BLOCK * block + SAVED];
            // Counts wrap: saved as of someone's last change or later.
            if (saved - counts[PER_BLOCK * block + SOMEONE] >= 0) {
                continue;
            }
            // A write that took a later count than the last saved one.
            if (counts[PER_BLOCK * block + BEGUN] - saved > 0) {
                begun = true;
            } else {
                notBegun = true;
            }
        }
        Loss loss = notBegun ? Loss.NOT_SAVED : begun ? Loss.MAYBE : Loss.NONE;
        // A line that changes settings holds its storage's writes in memory until its commands
        // passed (HeldChanges): the library counts them begun, and none of them is on the disk.
        if (loss == Loss.MAYBE && lineHeld()) {
            return Loss.NOT_SAVED;
        }
        return loss;
    }

    /**
     * Whether the storage holds the run's writes in memory now: the command line that changes
     * settings has not gone through, and nothing of its run is on the disk.
     */
    static boolean lineHeld() {
        Controller running = controller;
        Storage areas = running != null ? running.getComponent(Storage.class) : null;
        return areas != null && areas.holdsWrites();
    }
}
