package de.zorvo.zorvovm.platform;

/**
 * Where the run's start stands, in one place, as the host's stop has its own: from the first
 * check of the command line until the run goes through. The start's gate, the file watch, the
 * held changes, the storage and the host's start and stop ask here and keep no flag of the start
 * of their own.
 *
 * <pre>
 *               the controller's                 the one step that goes through: what the run
 *               start (one step)                 held is kept from now on
 *   CHECKING ─────────────────────▶ STARTED ─────────────────────────────────────────────▶ OVER
 *      │                               │          a host that runs on: its window or console is
 *      │ a stop, a refusal,            │          up ("The controller runs"); a line of commands:
 *      │ a refused thread,             │          its commands ran
 *      │ a lost display                │
 *      ▼                               ▼
 *    ENDED: nothing of the run is kept; what it made is taken back (the stop, or the refusal,
 *           says so in one line)
 * </pre>
 *
 * <p>A line that only reads keeps nothing, and stays STARTED from the controller's start to its
 * end: it never goes through. Its answers (what its commands said, an export's file) are given
 * in one step at its end ({@link #answer}); a stop before that step ends it at the start, as any
 * run that did not go through, and one after it ends it as its own end does ("Stopped.").
 *
 * One rule for both kinds of run: a run keeps what it does only once it went through ({@link
 * #keeps}). What each event does where the start stands:
 * <ul>
 * <li>A stop (a signal, a lost display, the JVM's end): before OVER the run ends at the start
 *     and is taken back, with one line ("Error: stopped at the start. Nothing was changed."; a
 *     lost display tells its own end); no command runs and nothing more is made once it began.
 *     At OVER it saves what changed. A stop that comes while the step runs waits for it (one
 *     lock) and finds the run through.</li>
 * <li>The window's close and the console's input that ended: requests that the main thread takes
 *     once the start is over; the console starts in the step, and the window's close reaches the
 *     stop only once the step was taken or refused.</li>
 * <li>A refusal (of the start, or of a line's commands; its one line): ENDED, and no line of the
 *     stop after it.</li>
 * <li>A thread the system refuses: before OVER as a refusal ("Nothing was changed." where the
 *     command line holds a change); at OVER it is told, and the stop saves what changed.</li>
 * <li>The controller's time: a host that runs on holds it until the step (the console's first
 *     frame, or the window's step), so that nothing a person does before the run went through is
 *     acted on; a line of commands runs it from the controller's start.</li>
 * </ul>
 */
public final class StartState {
    private StartState() {}

    /** Where the start stands. */
    public enum Phase {
        /** The command line, the data directory and the controller's start: nothing of the run is kept. */
        CHECKING,
        /** The controller runs; a host that runs on has not gone through yet. */
        STARTED,
        /** The run went on to the user's work: its stop saves what changed. */
        OVER,
        /** The run ended before it was over (a stop or a refusal): nothing of it is kept. */
        ENDED
    }

    /**
     * What a run holds until it goes through, and when it goes through: what it keeps from then
     * on stays, and nothing of it is taken back.
     */
    public enum Hold {
        /** Not known yet (the data directory was not looked at): nothing is held. */
        NOTHING,
        /** A host that runs on: holds what it keeps until the step of its start. */
        START,
        /**
         * A line that changes settings or sets inputs (where settings are kept or not): holds
         * what it keeps until its commands ran.
         */
        COMMANDS,
        /**
         * A line that only reads (--get, --list, --export, on a directory in use or one without
         * settings): keeps nothing in the data directory, and never goes through.
         */
        READ
    }

    /** Held while a transition is made and while the start's step or a gated line of it runs. */
    private static final Object LOCK = new Object();

    private static volatile Phase phase = Phase.CHECKING;
    /** The command line holds a change of the settings (--set, --set-raw, --import). */
    private static volatile boolean lineChanges;
    /** What the run holds until it goes through (known once the data directory was looked at). */
    private static volatile Hold hold = Hold.NOTHING;
    /** The stop has begun, however it began. Guarded by LOCK. */
    private static volatile boolean stopBegun;
    /** The run ended before it was over because a stop began then (not a refusal). */
    private static volatile boolean endedByStop;
    /**
     * A stop was asked for: set before it waits for a step of the start under way (the lock), so
     * that no later step runs once it is set. The lock is not fair: the thread whose step the stop
     * waited for may take it again first, and its next step (the one that goes through) would
     * otherwise run before the stop.
     */
    private static volatile boolean stopAsked;
    /** A thread the system refused was told (once a run). */
    private static volatile boolean threadRefused;
    /** A line that only reads gave its answers ({@link #answer}): a stop now is its end, not a stop at the start. */
    private static volatile boolean answered;

    // ---- What the run is

    /** The command line holds a change of the settings: until it is made, nothing changed. */
    public static void commandLine(boolean changes) {
        lineChanges = changes;
    }

    /** Whether the command line holds a change of the settings. */
    public static boolean lineChanges() {
        return lineChanges;
    }

    /** What the run holds until it goes through, once the data directory was looked at. */
    public static void holds(Hold what) {
        hold = what;
    }

    /** What the run holds until it goes through. */
    public static Hold hold() {
        return hold;
    }

    // ---- Transitions

    /** What {@link #startController} returns where the controller was not started. */
    public static final int NOT_STARTED = Integer.MIN_VALUE;

    /**
     * The controller's start, as one step under the lock that a stop takes as it begins: it runs
     * only while no stop has begun and no refused thread was told, and a stop that comes while it
     * runs waits until the controller has started, then finds it STARTED and takes it down (no
     * component is closed under a starting controller). {@code start} returns the controller's
     * status (0: its kernel runs); {@link #NOT_STARTED} where it did not run.
     */
    public static int startController(java.util.function.IntSupplier start) {
        synchronized (LOCK) {
            if (phase != Phase.CHECKING || stopAsked || threadRefused) {
                return NOT_STARTED;
            }
            StartPhases.probe("controller");
            int status = start.getAsInt();
            if (status == 0 && !threadRefused) {
                phase = Phase.STARTED;
            }
            return status;
        }
    }

    /** Whether the controller's start is over and nothing ended the run meanwhile. */
    public static boolean started() {
        return phase == Phase.STARTED || phase == Phase.OVER;
    }

    /**
     * The one step in which the run goes through: a host that runs on once its window or console
     * is up (what the run held is kept, the console starts, the controller's time begins, the
     * line that it runs); a line of commands once its commands ran (what it held is kept, and
     * what they said is told). Under the lock that a stop takes as it begins: it runs only while
     * the run is STARTED and no stop has begun, and a stop that comes meanwhile waits for it and
     * finds the run through. False when it did not run: the run ends at its start.
     */
    public static boolean goThrough(Runnable step) {
        synchronized (LOCK) {
            if (phase != Phase.STARTED || stopAsked || threadRefused || hold == Hold.READ) {
                return false;
            }
            phase = Phase.OVER;
            step.run();
            return true;
        }
    }

    /**
     * The one step in which a line that only reads gives its answers, at its end: what its
     * commands said is told, and its exports' files take their names. It keeps nothing and stays
     * STARTED; a stop from now on is the line's end ("Stopped."), one that began before ended it
     * at the start (false: the step did not run).
     */
    public static boolean answer(Runnable step) {
        synchronized (LOCK) {
            if (phase != Phase.STARTED || stopAsked || hold != Hold.READ) {
                return false;
            }
            answered = true;
            step.run();
            return true;
        }
    }

    /**
     * A refusal was told (a wrong command line, a data directory that cannot be used, a port that
     * cannot listen, a line's command): the run ends unkept, unless it went through before (a
     * line that only reads, refused in a command). False when the stop had begun: it took the
     * run back and tells the end itself, and the refusal is not told.
     */
    public static boolean refused(Runnable tell) {
        synchronized (LOCK) {
            if (stopAsked) {
                return false;
            }
            if (phase != Phase.OVER) {
                phase = Phase.ENDED;
            }
            tell.run();
            return true;
        }
    }

    /**
     * The system refused the host a thread; {@code tell} gets whether the start was over (the stop
     * then saves what changed) and tells it. Once a run: false when told before.
     */
    public static boolean threadRefused(java.util.function.Consumer<Boolean> tell) {
        synchronized (LOCK) {
            if (threadRefused) {
                return false;
            }
            threadRefused = true;
            boolean over = keeps();
            if (!over) {
                phase = Phase.ENDED;
            }
            tell.accept(over);
            return true;
        }
    }

    /**
     * The stop begins (whatever began it): before the run went through it ends the start, which
     * is taken back; a step under way is waited for.
     */
    public static void stopBegins() {
        stopAsked = true;
        synchronized (LOCK) {
            if (!stopBegun) {
                stopBegun = true;
                if (phase != Phase.OVER && phase != Phase.ENDED && !answered) {
                    phase = Phase.ENDED;
                    endedByStop = true;
                }
            }
        }
    }

    /** A run anew in this JVM (the tests run many command lines in one): nothing of the last is left. */
    static void startAnew() {
        synchronized (LOCK) {
            phase = Phase.CHECKING;
            lineChanges = false;
            hold = Hold.NOTHING;
            stopBegun = false;
            endedByStop = false;
            stopAsked = false;
            threadRefused = false;
            answered = false;
        }
    }

    // ---- Questions

    /**
     * Whether the run keeps what it does, so that its stop saves what changed: once it went
     * through (a host that runs on in its step, a line of commands once its commands ran).
     */
    public static boolean keeps() {
        return phase == Phase.OVER;
    }

    /** Whether the run ended before it was over: nothing more of it is made, and it is taken back. */
    public static boolean ended() {
        return phase == Phase.ENDED;
    }

    /** Whether a stop ended the start before the run was over (it is taken back, and says so). */
    public static boolean stoppedAtStart() {
        return endedByStop;
    }

    /**
     * Whether the stop is one at the start, in the words of what it says: it ended the start, or
     * it waits for a step of the start under way that does not take the run through (the
     * controller's start), after which no step runs (the stop then ends it). Not for what the run
     * makes: that is taken back once the start ended.
     */
    public static boolean stopAtStart() {
        return endedByStop || stopAsked && (phase == Phase.CHECKING || phase == Phase.STARTED) && !answered;
    }

    /** Whether a line that only reads gave its answers: its stop is its end. */
    public static boolean answered() {
        return answered;
    }

    /** Whether a refused thread was told in this run. */
    public static boolean threadRefused() {
        return threadRefused;
    }

    // ---- The gate

    /**
     * Runs a later step of the start (a thread started, a line that says what runs) unless the
     * stop has begun or a refused thread was told; false when it did not run. Neither can come
     * while it runs.
     */
    public static boolean unlessEnding(Runnable step) {
        synchronized (LOCK) {
            if (stopAsked || threadRefused) {
                return false;
            }
            step.run();
            return true;
        }
    }

    /**
     * Runs a step of a line of commands (what it tells before it went through) unless its start
     * ended (a stop, or a refusal, told its end instead); false when it did not run. The start
     * cannot end while it runs.
     */
    public static boolean unlessEnded(Runnable step) {
        synchronized (LOCK) {
            if (phase == Phase.ENDED) {
                return false;
            }
            step.run();
            return true;
        }
    }

    /**
     * Runs a step of the start (a line it tells, a stop it sets up) unless the stop has begun,
     * which then tells the start's end itself; false when it did not run.
     */
    public static boolean beforeStop(Runnable step) {
        synchronized (LOCK) {
            if (stopAsked) {
                return false;
            }
            step.run();
            return true;
        }
    }
}
