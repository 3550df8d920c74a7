package de.zorvo.zorvovm;

import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The start's gate: nothing starts, and no line says that the host runs, once the stop has begun
 * or the system refused the host a thread; such a refusal (a process limit, little memory) is
 * told once, in one line.
 */
final class StartGate {
    private StartGate() {}

    /** Starts a thread; one the system refuses is the user's error, told in one line. */
    static void start(Thread thread) {
        try {
            thread.start();
        } catch (OutOfMemoryError e) {
            if (!refused(e)) {
                throw e;
            }
            throw refusedAtStart(thread.getName());
        }
    }

    /**
     * The error that ends the host when the system refused it a thread (named, or null) before
     * the controller ran; its line is the refusal's one for the run.
     */
    static UserError refusedAtStart(String name) {
        refusalTold.set(true);
        return new UserError(ExitStatus.FAILED, refusal(name));
    }

    /** Whether a refused thread was told in this run. */
    static boolean refusalTold() {
        return refusalTold.get();
    }

    private static final AtomicBoolean refusalTold = new AtomicBoolean();
    /**
     * Held while a refusal is told, the stop begins, or the start goes on ({@link #unlessStopping}):
     * nothing starts, and no line says that the host runs, after either.
     */
    private static final Object GATE = new Object();
    /** The stop has begun. Guarded by GATE. */
    private static boolean stopping;

    /** The controller's start is over: from then on a stop saves what changed. Guarded by GATE. */
    private static volatile boolean started;

    /**
     * The controller's start is over (its kernel runs): from now on a refused thread ends a host
     * whose stop saves what changed. False when a refused thread was told before: the start failed,
     * nothing of the run goes on, and the stop has nothing to save; so too when the stop began
     * meanwhile.
     */
    static boolean controllerStarted() {
        synchronized (GATE) {
            // A stop that began while the controller started found nothing to save.
            if (refusalTold.get() || stopping) {
                return false;
            }
            started = true;
            return true;
        }
    }

    /** Whether the controller's start is over ({@link #controllerStarted}): its stop saves what changed. */
    static boolean started() {
        return started;
    }

    /** The host's stop has begun: from now on nothing of the start goes on. */
    static void stopBegins() {
        synchronized (GATE) {
            stopping = true;
        }
    }

    /**
     * Adds a hook to the JVM's end; false when the JVM ends already (a stop that came before the
     * host took the stopping signals over, or one that ends the host while it starts).
     */
    static boolean addShutdownHook(Thread hook) {
        try {
            Runtime.getRuntime().addShutdownHook(hook);
            return true;
        } catch (IllegalStateException e) {
            return false;
        }
    }

    /**
     * The JVM ends already: the calling thread of the start adds nothing to it, says nothing, and
     * waits for its end.
     */
    static void awaitJvmEnd() {
        for (;;) {
            try {
                Thread.sleep(Long.MAX_VALUE);
            } catch (InterruptedException e) {
                // The end comes all the same.
            }
        }
    }

    /**
     * Tells on standard error that the system refused the host a thread (named, or null), with
     * what follows: {@code afterStart} once the controller's start is over ({@link #controllerStarted}),
     * else {@code before} (each a sentence, or null); once a run: false when told before.
     */
    static boolean tellRefusal(String name, String afterStart, String beforeStart) {
        synchronized (GATE) {
            if (!refusalTold.compareAndSet(false, true)) {
                return false;
            }
            String then = started ? afterStart : beforeStart;
            System.err.println("Error: " + Refusal.sentence(refusal(name)) + (then != null ? " " + then : ""));
            return true;
        }
    }

    /**
     * Runs a step of the start (a thread started, a line that says what runs) unless the stop has
     * begun or a refused thread was told; false when it did not run.
     */
    static boolean unlessStopping(Runnable step) {
        synchronized (GATE) {
            if (stopping || refusalTold.get()) {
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
    static boolean beforeStop(Runnable step) {
        synchronized (GATE) {
            if (stopping) {
                return false;
            }
            step.run();
            return true;
        }
    }

    /** Whether the error is the JVM's refusal of a new thread (not a full heap). */
    static boolean refused(OutOfMemoryError e) {
        return de.zorvo.zorvovm.platform.Threading.refused(e);
    }

    /** Why a thread (named, or null) could not start, in words that follow "Error: ". */
    static String refusal(String name) {
        return "the system refused the host a thread" + (name != null ? " (" + name + ")" : "")
                + ": this user has too many processes or too little memory (ulimit -u, ulimit -v)";
    }
}
