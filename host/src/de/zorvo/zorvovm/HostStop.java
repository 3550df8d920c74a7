package de.zorvo.zorvovm;

import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Consumer;

/**
 * The host's stop, ready before it is needed: the threads it runs on are started with the host,
 * so that a system that refuses new threads by the time the host stops (a process limit, little
 * memory) cannot keep it from saving. Whatever ends the host runs it once: the end of the
 * commands, the console's end, the controller's reset, Ctrl-C or SIGTERM (through
 * {@link StopSignals}), and the JVM's own end (a shutdown hook, for the window's close and any
 * other exit). Its callers wait until it ended; it ends the host itself where the settings were
 * not saved.
 */
final class HostStop {
    /** A thread started beforehand that waits for one task. */
    static final class Standby {
        private final CompletableFuture<Runnable> task = new CompletableFuture<>();
        private final Thread thread;

        Standby(String name) {
            thread = new Thread(() -> task.join().run(), name);
            thread.setDaemon(true);
            start(thread);
        }

        /** Runs the task on the waiting thread; false when it was given one before. */
        boolean run(Runnable body) {
            return task.complete(body);
        }
    }

    /** The stop of the running host, once it is set up. */
    private static volatile HostStop current;

    private final Standby runner;
    private final Runnable run;
    private final Thread hook;
    private final CountDownLatch ended = new CountDownLatch(1);

    private HostStop(Consumer<Standby> body) {
        runner = new Standby("zvm-stop");
        Standby saver = new Standby("zvm-stop-save");
        run = () -> {
            synchronized (GATE) {
                stopping = true;
            }
            // A reader that stopped reading holds none of the stop's lines.
            HostOutput.stopBegins();
            try {
                body.accept(saver);
            } finally {
                ended.countDown();
            }
        };
        hook = new Thread(this::runAndWait, "zvm-shutdown");
    }

    /**
     * Sets up the stop: {@code body} runs at it, given a thread of its own for the save (so that
     * a controller that never lets the host in cannot hold the stop up). False when the JVM is
     * stopping already (nothing ran, nothing is to be saved). A thread the system refuses is
     * a {@link UserError}.
     */
    static boolean install(Consumer<Standby> body) {
        HostStop stop = new HostStop(body);
        try {
            Runtime.getRuntime().addShutdownHook(stop.hook);
        } catch (IllegalStateException e) {
            return false;
        }
        current = stop;
        StopSignals.install();
        return true;
    }

    /** Runs the stop, or waits for the one that runs. */
    private void runAndWait() {
        runner.run(run);
        boolean interrupted = false;
        for (;;) {
            try {
                ended.await();
                break;
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Whether the stop has begun. */
    static boolean begun() {
        HostStop stop = current;
        return stop != null && stop.runner.task.isDone();
    }

    /**
     * Runs the stop (or waits for the one that runs) on its own thread, then ends the JVM with
     * {@code status}, or with the status of an end asked for before; the shutdown hook is not needed then (a thread that the system may refuse).
     */
    static void exit(int status) {
        // Of two ends at once (a SIGTERM while value commands end), the first one's status.
        ending.compareAndSet(NOT_ENDING, status);
        HostStop stop = current;
        if (stop != null) {
            stop.runAndWait();
            try {
                Runtime.getRuntime().removeShutdownHook(stop.hook);
            } catch (IllegalStateException e) {
                // The JVM stops already: its hook finds the stop done.
            }
        }
        // Output lost on its way (a full disk) fails a run that went well.
        System.exit(HostOutput.endStatus(ending.get()));
    }

    private static final int NOT_ENDING = Integer.MIN_VALUE;
    /** The status of what ended the host first. */
    private static final AtomicInteger ending = new AtomicInteger(NOT_ENDING);

    /**
     * Runs the stop on its own thread and ends the JVM with {@code status} after it, without
     * waiting here (the caller may be a thread the stop needs); nothing when a stop has begun.
     */
    static void exitSoon(int status) {
        HostStop stop = current;
        if (stop == null) {
            return;
        }
        stop.runner.run(() -> {
            stop.run.run();
            exit(status);
        });
    }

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

    /**
     * Tells on standard error that the system refused the host a thread (named, or null), with
     * what follows ({@code then}, or null); once a run: false when told before.
     */
    static boolean tellRefusal(String name, String then) {
        synchronized (GATE) {
            if (!refusalTold.compareAndSet(false, true)) {
                return false;
            }
            System.err.println("Error: " + Main.sentence(refusal(name)) + (then != null ? " " + then : ""));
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
