package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;
import de.zorvo.zorvovm.platform.StartState;

import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Where the host's stop stands, in one place: the requests to stop by any path (a signal, the
 * window closed, the console's input ended), the line that says what the stop waits on, and the
 * status the host ends with. The signals, the window, the console, the file watch and the save
 * report here and keep no state of the stop of their own.
 *
 * <pre>
 *              first request                  "The stop waits for ..." is out
 *   RUNS ─────────────────────▶ STOPS ────────────────────────────────────▶ WAITS
 *                               │  ▲                                        │  ▲
 *          a further request:   └──┘          a SIGHUP, the input's end,    └──┘
 *          told once (the save goes on,       the window's close: told once, cuts nothing
 *          or the start is taken back);
 *          never kept for later               a further Ctrl-C or SIGTERM: ends the host at
 *                                             once, saying what is lost ──────────▶ cut short (status 1)
 *
 *   STOPS or WAITS ── the stop's end ──▶ the host ends with the status of what asked first
 *                                        (a signal's raises an end that was no failure)
 * </pre>
 *
 * One act often reaches the host by several paths at once (a closed terminal: SIGHUP to the group,
 * run.sh's copy, the input's end), and a person may ask twice before the stop has said anything:
 * neither cuts the save, so that a slow disk never loses a change by a request nobody meant as
 * "cut it short". A signal that comes with a person's request that is none (the input's end, the
 * window's close) before the stop said anything is that request by another path, and is not told. Only a Ctrl-C or SIGTERM made after the stop said that it waits (the line is out
 * before the state changes) does, as that line says; the person who read it decides. A closed
 * terminal (its SIGHUP, the console's input that ends with it) reaches nobody who could read
 * the line, and never cuts the save. A Ctrl-C or SIGTERM that comes while the line is on its way
 * out ends the host as soon as it is out: whoever saw it may ask at once. The line
 * comes no sooner than a second after the stop began, however long the call it names was out
 * before: a person's second Ctrl-C right after the first always comes before it, and is one
 * request with the first.
 */
final class StopState {
    private StopState() {}

    /** A call out this long during the stop, or a write refused this long, is one the stop waits on. */
    static final long WAIT_TOLD_NANOS = 1_000_000_000L;

    private enum Phase { RUNS, STOPS, WAITS }


    private static final Object LOCK = new Object();
    /** Guarded by LOCK; read without it where a stale look is harmless. */
    private static volatile Phase phase = Phase.RUNS;
    /** The line that the stop waits is being told, or told (guarded by LOCK). */
    private static boolean waitLine;
    /**
     * A further request came while the line was being told: the host ends at once when the line
     * is out (guarded by LOCK).
     */
    private static boolean endOnceTold;
    /** A further request was told before the wait line ("The host saves the settings, then ends."); guarded by LOCK. */
    private static boolean furtherTold;
    /** A request that cuts nothing was told after the wait line; guarded by LOCK. */
    private static boolean goesOnTold;
    /** When the stop began (System.nanoTime), once it did (guarded by LOCK). */
    private static long begunAt;
    /**
     * What a save under way says before the line that the stop waits inside it ("Saving the
     * settings..."), or null (guarded by LOCK).
     */
    private static Runnable beforeWaitLine;
    /** The thread whose wait a further request ends, or null (guarded by LOCK). */
    private static Thread waiting;
    /** The stop's save ended: saved, or told as failed. */
    private static volatile boolean saveOver;
    /** The save said that it saves ("Saving the settings..."). */
    private static volatile boolean saveTold;
    /** A further request after the wait line ended a wait: the stop was cut short. */
    private static volatile boolean cut;
    /** A further request is ending the host at once. */
    private static final AtomicBoolean ENDING_NOW = new AtomicBoolean();
    /** The line of the host's end is told (the file watch's, or that of a stop at the start). */
    private static final AtomicBoolean END_LINE = new AtomicBoolean();

    private static final int NOT_ENDING = Integer.MIN_VALUE;
    /** The status of what asked the host to end first. */
    private static final AtomicInteger STATUS = new AtomicInteger(NOT_ENDING);

    /** What a first request does: it begins the stop. */
    private static volatile java.util.function.IntConsumer begin = status -> {};
    /**
     * What a further request that ends the host at once does before the host ends, given whether
     * the save was told as under way: what it takes back first, and the line it returns.
     */
    private static volatile java.util.function.Function<Boolean, String> endsAtOnce = saving -> "Error: stopped again.";

    /**
     * What the stop does of a request, from those above that do it: {@code first} begins the stop;
     * {@code atOnce} is what a further one that ends the host at once does (it takes back what a
     * stop at the start made, and returns the line of what it cuts short).
     */
    static void install(java.util.function.IntConsumer first, java.util.function.Function<Boolean, String> atOnce) {
        begin = first;
        endsAtOnce = atOnce;
    }

    // ---- The requests

    /**
     * A request to stop by any path ({@code status}: a signal's 128 + its number; the window
     * closed or the input ended: 0): the first begins the stop; a further one is told once while
     * the stop goes on, or, a Ctrl-C or SIGTERM once the stop said that it waits, ends the host at
     * once. A SIGHUP or the input's end then (a closed terminal) is told once and cuts nothing.
     */
    static void request(int status) {
        if (!begun()) {
            if (status <= 128) {
                // The input's end or the window's close, a person's request: a signal after it leaves
                // its status as it is once the stop said something (raise).
                firstByPerson = true;
            }
            begin.accept(status);
            return;
        }
        raise(status);
        if (further(status) == Further.ENDS_NOW) {
            endNow();
        }
    }

    /** What a further request does. */
    private enum Further {
        /** Ends the host at once: a Ctrl-C or SIGTERM once the line that the stop waits is out. */
        ENDS_NOW,
        /** Ends the host as soon as the line that the stop waits is out: it is on its way. */
        ENDS_ONCE_TOLD,
        /** Cuts nothing: what the stop goes on with is told once (before the line, and after it). */
        GOES_ON
    }

    /**
     * What a further request does; where it cuts nothing, what the stop goes on with is told
     * once, before the save can end (saveOver waits for it), so that no such line follows
     * "Stopped.".
     */
    private static Further further(int status) {
        // The ones the line that the stop waits names.
        boolean cuts = status == ExitStatus.INTERRUPTED || status == ExitStatus.TERMINATED;
        synchronized (TELL) {
            String tell = null;
            synchronized (LOCK) {
                if (cuts && phase == Phase.WAITS) {
                    return Further.ENDS_NOW;
                }
                if (cuts && waitLine) {
                    // Whoever saw the line may already ask again: the host ends as soon as it is
                    // out, not by a save that may wait on for long.
                    endOnceTold = true;
                    return Further.ENDS_ONCE_TOLD;
                }
                String line = goesOn();
                boolean after = waitLine;
                // A signal with a person's request (a closed terminal's SIGHUP with its input's end)
                // before the stop said anything is that request come by another path: nothing new.
                boolean sameAct = status > 128 && firstByPerson && !stopSpoke();
                if (line != null && !sameAct && !(after ? goesOnTold : furtherTold)) {
                    if (after) {
                        goesOnTold = true;
                    } else {
                        furtherTold = true;
                    }
                    tell = line;
                }
            }
            if (tell != null) {
                // True whether one act came by several paths or a person asked again: what the host does now.
                System.out.println(tell);
                System.out.flush();
            }
        }
        return Further.GOES_ON;
    }

    /** What the stop goes on with, in the line that answers a request that does not end it, or null. */
    private static String goesOn() {
        if (StartState.stopAtStart()) {
            return "The host takes back what its start made, then ends.";
        }
        return save() == Save.UNDER_WAY ? GOES_ON : null;
    }

    /**
     * A stop whose save a --set told before the request ("Saving the settings...") says within a
     * second what it does, in the line a further request gets: once, and not after the save.
     */
    static void tellGoesOn() {
        synchronized (TELL) {
            synchronized (LOCK) {
                if (furtherTold || waitLine || saveOver) {
                    return;
                }
                furtherTold = true;
            }
            System.out.println(GOES_ON);
            System.out.flush();
        }
    }

    /** What a further request is told while the stop saves. */
    private static final String GOES_ON = "The host saves the settings, then ends.";

    /** The stop begins (whatever began it); from now on a request is a further one. */
    static void begins() {
        synchronized (LOCK) {
            if (phase == Phase.RUNS) {
                phase = Phase.STOPS;
                begunAt = System.nanoTime();
            }
        }
    }

    /** Whether the stop has begun. */
    static boolean begun() {
        return phase != Phase.RUNS;
    }

    /** When the stop began (System.nanoTime); 0 while it has not. */
    static long begunAt() {
        synchronized (LOCK) {
            return phase == Phase.RUNS ? 0 : begunAt;
        }
    }

    /** Whether a further request was told while the save went on: the stop says how the save ended. */
    static boolean furtherTold() {
        synchronized (LOCK) {
            return furtherTold;
        }
    }

    /**
     * Says once that the stop waits (the whole line, which ends with what a further request does);
     * from then on, and not before the line is out, a further request ends the host at once (one
     * that came while it went out, as soon as it is out). Only the first of the stop's waits is
     * told, none before the stop began, and none before it has waited a second: its callers look
     * again while they wait. A save under way says that it saves first, as it began first. False
     * while the line is not due yet.
     */
    static boolean tellWait(String line) {
        Runnable saving;
        synchronized (LOCK) {
            if (waitLine) {
                return true;
            }
            if (phase != Phase.STOPS || System.nanoTime() - begunAt < WAIT_TOLD_NANOS) {
                return false;
            }
            waitLine = true;
            saving = beforeWaitLine;
        }
        if (saving != null) {
            saving.run();
        }
        System.out.println(line);
        System.out.flush();
        boolean end;
        synchronized (LOCK) {
            phase = Phase.WAITS;
            end = endOnceTold;
        }
        if (end) {
            endNow();
        }
        return true;
    }

    /** Ends a wait on a user's file, or the host where its stop stands, saying what that loses. */
    private static void endNow() {
        synchronized (LOCK) {
            FileStamps.Out out = FileStamps.longestOut();
            if (waiting != null && (out == null || out.nanos < WAIT_TOLD_NANOS)) {
                // A wait on a pipe's reader ends; a call the disk holds would not. Interrupted under
                // the lock that done() takes: the interrupt never outlives the wait.
                cut = true;
                waiting.interrupt();
                return;
            }
        }
        if (!ENDING_NOW.compareAndSet(false, true)) {
            // A copy of the request that ends the host (the group's signal and the launcher's).
            return;
        }
        // Its line goes out at once, not behind a line of the stop that waits on a slow reader.
        HostOutput.tellAtOnce(endsAtOnce.apply(saveTold && save() == Save.UNDER_WAY));
        Runtime.getRuntime().halt(ExitStatus.FAILED);
    }

    /** Whether a further request cut the stop short (it then ends with status 1). */
    static boolean cutShort() {
        return cut;
    }

    // ---- The save

    /** What the stop's save stands at: whether cutting the stop short now can lose a setting. */
    enum Save {
        /** Nothing of the run is to be saved (the run does not keep what it does: its start is not over). */
        NONE,
        /** The save may be under way. */
        UNDER_WAY,
        /** The save ended: saved, or told as failed. */
        OVER
    }

    /** Where the stop's save stands: the run keeps what it does once its start is over. */
    static Save save() {
        return saveOver ? Save.OVER : StartState.keeps() ? Save.UNDER_WAY : Save.NONE;
    }

    /**
     * While the stop's save runs, what it says before a line that the stop waits ({@code line},
     * or null once it ended).
     */
    static void beforeWaitLine(Runnable line) {
        synchronized (LOCK) {
            beforeWaitLine = line;
        }
    }

    /** The save said that it saves ("Saving the settings..."): a further request that cuts it says so. */
    static void saveTold() {
        saveTold = true;
    }

    /** The stop's save ended, saved or told as failed. */
    static void saveOver() {
        synchronized (TELL) {
            saveOver = true;
        }
    }

    /** Held while a further request's line is worked out and told, and as the save is over. */
    private static final Object TELL = new Object();

    // ---- A wait a further request ends

    /** A further request from now on interrupts the calling thread's wait, until {@link #done}. */
    static void interruptible() {
        synchronized (LOCK) {
            waiting = Thread.currentThread();
        }
    }

    /** No thread waits any more; an interrupt that came meanwhile is cleared. */
    static void done() {
        synchronized (LOCK) {
            waiting = null;
        }
        // No interrupt comes after the lock was given back: one that came before is cleared here.
        Thread.interrupted();
    }

    // ---- The status

    /** The first end asked for sets the status; false when one was asked for before. */
    static boolean firstEnd(int status) {
        return STATUS.compareAndSet(NOT_ENDING, status);
    }

    /**
     * A signal's status stands for an end that was no failure and that no person asked for (the
     * commands' end, the window's loss, a reset; a logout can bring the last two first), so that
     * the host ends as that signal ends it and run.sh starts no host again. A person's request (the
     * input's end, the window's close) keeps its status once the stop said something: a signal
     * after that is a request of its own, which cuts nothing; one before is the same act come by
     * another path (a closed terminal's SIGHUP and its input's end, timeout's signal and the end
     * of the pipeline it ends).
     */
    static void raise(int status) {
        if (status > 128) {
            boolean spoke = stopSpoke();
            STATUS.updateAndGet(now -> now == NOT_ENDING || now == ExitStatus.OK && !(firstByPerson && spoke)
                    || now == ExitStatus.RESTART || now == ExitStatus.DISPLAY ? status : now);
        }
    }

    /** Whether the stop said anything yet: that it saves, that it waits, what it goes on with. */
    private static boolean stopSpoke() {
        synchronized (LOCK) {
            return saveTold || waitLine || furtherTold || goesOnTold;
        }
    }

    /** The first request was a person's that is no signal: the console's input ended, the window closed. */
    private static volatile boolean firstByPerson;

    /** Whether anything asked the host to end (not the JVM's own end, which asks nothing here). */
    static boolean endAsked() {
        return STATUS.get() != NOT_ENDING;
    }

    /** The status of what asked the host to end first (a signal's 128 + its number), or 0 while nothing did. */
    static int endingStatus() {
        int status = STATUS.get();
        return status == NOT_ENDING ? 0 : status;
    }

    /** Claims the line of the host's end (the file watch's, or a stop's at the start); false when told. */
    static boolean claimEndLine() {
        return END_LINE.compareAndSet(false, true);
    }
}
