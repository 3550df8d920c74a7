package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.StartPhases;
import de.zorvo.zorvovm.platform.StartState;

import java.util.concurrent.CompletableFuture;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.function.Consumer;

/**
 * The host's stop, ready before it is needed: the threads it runs on are started with the host,
 * so that a system that refuses new threads by the time the host stops (a process limit, little
 * memory) cannot keep it from saving. Whatever ends the host runs it once: the end of the
 * commands, the console's end, the controller's reset, Ctrl-C or SIGTERM (through
 * {@link StopState}), and the JVM's own end (a shutdown hook, for the window's close and any
 * other exit). Its callers wait until it ended; it ends the host itself where the settings were
 * not saved. A host that runs on waits for its end here ({@link #awaitEnd}).
 */
final class HostStop {
    /** A thread started beforehand that waits for one task. */
    static final class Standby {
        private final CompletableFuture<Runnable> task = new CompletableFuture<>();
        private final Thread thread;

        Standby(String name) {
            thread = new Thread(() -> task.join().run(), name);
            thread.setDaemon(true);
            StartGate.start(thread);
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
            // A reader that stopped reading holds none of the stop's lines, nor a line of the start's
            // step, which the next waits for.
            HostOutput.stopBegins();
            // A step of the start under way is waited for: the stop finds the run through, or not.
            StartState.stopBegins();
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
     * a {@link UserError}. The stopping signals reach it once they are taken over from the JVM.
     */
    static boolean install(Consumer<Standby> body) {
        // Once the stop began (a signal before it was set up) nothing is: the start was taken back.
        boolean[] ready = {false};
        StartState.beforeStop(() -> {
            StartPhases.probe("install");
            HostStop stop = new HostStop(body);
            if (StartGate.addShutdownHook(stop.hook)) {
                current = stop;
                ready[0] = true;
            }
        });
        return ready[0];
    }

    /** Runs the stop, or waits for the one that runs; then the host's last line. */
    private void runAndWait() {
        StopState.begins();
        runner.run(run);
        awaitFully(ended);
        lastLine();
    }

    /**
     * The host's last line once its stop ended, where the stop ended the start: "Error: stopped at
     * the start. Nothing was changed." ({@link FileWatch#cutAtStart}, once, whichever end comes
     * here first). Every end of the host's comes here: its stop's, one before the stop was set
     * up, and the JVM's own ({@link StartCut}).
     */
    private static void lastLine() {
        FileWatch.cutAtStart();
    }

    /**
     * The hook of the JVM's end, set as the host's first step: an end in the start that the host's
     * stop did not make (the JVM's own handling of a signal that came before the host took the
     * signals over, any other exit) is a stop at the start: the run is taken back, and the line
     * says so. A class of its own, not a lambda: the first lambda costs the start milliseconds,
     * and this is set before anything else.
     */
    static final class StartCut extends Thread {
        StartCut() {
            super("zvm-start-cut");
        }

        @Override
        public void run() {
            if (StopState.begun()) {
                // The host's stop ends it, and tells its last line.
                return;
            }
            HostOutput.stopBegins();
            StartState.stopBegins();
            HeldChanges.stopAtStart();
            lastLine();
            StartPhases.print();
        }
    }

    /** Waits until the latch is down, an interrupt meanwhile kept for later. */
    static void awaitFully(CountDownLatch latch) {
        boolean interrupted = false;
        for (;;) {
            try {
                latch.await();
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
        return StopState.begun();
    }

    /**
     * Runs the stop (or waits for the one that runs) on its own thread, then ends the JVM with
     * {@code status}, or with the status of an end asked for before; the shutdown hook is not needed then (a thread that the system may refuse).
     */
    static void exit(int status) {
        // Of two ends at once (a SIGTERM while value commands end), the first one's status; a signal
        // that comes after an end without failure was asked for (a lost display's, before its stop
        // began) sets the status, as one that comes once the stop has begun does.
        if (!StopState.firstEnd(status)) {
            StopState.raise(status);
        }
        // Nothing of the start goes on from now on. The start's gate first: a stop being set up
        // meanwhile is set up once this returns, or never; then the stop set up runs, or, when none
        // was (a signal early in the start), what the run made is taken back and nothing more is
        // made.
        StopState.begins();
        HostOutput.stopBegins();
        StartState.stopBegins();
        HostStop stop = current;
        if (stop == null) {
            HeldChanges.stopAtStart();
            atStart.run();
            lastLine();
        } else {
            stop.runAndWait();
            try {
                Runtime.getRuntime().removeShutdownHook(stop.hook);
            } catch (IllegalStateException e) {
                // The JVM stops already: its hook finds the stop done.
            }
        }
        // A refused thread was told as an Error: line: the run failed, whatever ended it; so did a
        // stop that a further request cut short.
        int asked = StopState.endingStatus();
        int ended = StopState.cutShort() || asked == ExitStatus.OK && StartState.threadRefused() ? ExitStatus.FAILED
                : asked;
        StartPhases.print();
        // Output lost on its way (a full disk) fails a run that went well.
        System.exit(HostOutput.endStatus(ended));
    }

    /** What a stop before the stop was set up tells: the console's lines that were not run. */
    private static volatile Runnable atStart = () -> {};

    /** Sets what a stop before the stop was set up tells, once it took the run back. */
    static void onStopAtStart(Runnable tell) {
        atStart = tell;
    }

    /** How a host that runs on ends ({@link #end}): its exit status. */
    private static final BlockingQueue<Integer> END = new LinkedBlockingQueue<>();

    /**
     * Ends a host that runs on (its console's input ended, a reset, its window closed or lost): the
     * main thread exits with {@code status} ({@link #awaitEnd}), and the stop saves what changed.
     * Once the run went through, the stop begins at once on its own thread: the main thread may
     * still write what the start held for a directory in use, which a slow disk holds.
     */
    static void end(int status) {
        if (StartState.keeps() && current != null) {
            if (!StopState.firstEnd(status)) {
                StopState.raise(status);
            }
            exitSoon(status);
            return;
        }
        END.add(status);
    }

    /** Waits until a host that runs on is to end: its exit status. */
    static int awaitEnd() throws InterruptedException {
        return END.take();
    }

    /**
     * Runs the stop on its own thread and ends the JVM with {@code status} after it, without
     * waiting here (the caller may be a thread the stop needs); nothing when a stop has begun.
     */
    static void exitSoon(int status) {
        HostStop stop = current;
        if (stop == null) {
            return;
        }
        StopState.begins();
        stop.runner.run(() -> {
            stop.run.run();
            exit(status);
        });
    }
}
