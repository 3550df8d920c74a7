package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.StartState;

/**
 * The start's gate, over {@link StartState}: nothing starts, and no line says that the host runs,
 * once the stop has begun or the system refused the host a thread; such a refusal (a process
 * limit, little memory) is told once, in one line.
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
        StartState.threadRefused(over -> {});
        return new UserError(ExitStatus.FAILED, refusal(name));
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
     * what follows: {@code afterStart} where the run keeps what changed (its stop saves it), else
     * {@code before} (each a sentence, or null); once a run: false when told before.
     */
    static boolean tellRefusal(String name, String afterStart, String beforeStart) {
        return StartState.threadRefused(over -> {
            String then = over ? afterStart : beforeStart;
            System.err.println("Error: " + Refusal.sentence(refusal(name)) + (then != null ? " " + then : ""));
        });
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
