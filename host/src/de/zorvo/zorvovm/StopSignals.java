package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;

import java.lang.invoke.LambdaMetafactory;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Ctrl-C, SIGTERM and SIGHUP run the host's stop ({@link HostStop}), as the JVM's own handling
 * does. One request often arrives by several paths: a closed terminal sends SIGHUP to the group,
 * the launcher passes its copy on, and the input ends with a read error; a stop of the whole
 * group ({@code timeout}, a service manager) ends the program that feeds the input too; a logout
 * takes the window's display and sends SIGHUP. So the first request, by any path, begins the
 * stop, and a further one never cuts a save that goes forward: it is told once, and kept. Only
 * once the stop said that it waits on a call that has not returned ({@link #waitTold}) does a
 * further request end the host at once, saying what that loses; one kept from before ends it as
 * soon as that line is out. The signal API is the JDK's unsupported one, reached by name, so that
 * a JDK without it only loses the further signal (the stop still ends by the bounds of its waits).
 */
final class StopSignals {
    private StopSignals() {}

    /** The thread that a further request interrupts, or null while none waits. */
    private static volatile Thread waiting;
    /** The stop's save may be under way: a further request cuts it short. */
    private static volatile boolean saving;
    /** The stop failed already, or fails if cut short now. */
    private static volatile boolean stopFailed;
    private static boolean installed;
    /** The stop said it waits on a call that has not returned: a further request ends the host. */
    private static boolean waits;
    /** A further request came before the stop said it waits: the status it asked for, or 0. */
    private static int kept;
    /** "The settings are being saved..." was told. */
    private static boolean keptTold;

    /** A further request is ending the host. */
    private static final AtomicBoolean ending = new AtomicBoolean();

    /** The signals that stop the host. */
    private static final String[] STOPPING = {"INT", "TERM", "HUP"};

    /** Takes over the stopping signals from the JVM; once. */
    static synchronized void install() {
        if (installed) {
            return;
        }
        installed = true;
        FileWatch.onWaitTold(StopSignals::waitTold);
        try {
            Class<?> signal = Class.forName("sun.misc.Signal");
            Class<?> handlerType = Class.forName("sun.misc.SignalHandler");
            // The handler made as a lambda is: a proxy class, spun at every start, cost it several
            // milliseconds more. (The types are named at run time: the compiler refuses them.)
            MethodHandles.Lookup lookup = MethodHandles.lookup();
            Object handler;
            try {
                handler = LambdaMetafactory.metafactory(lookup, "handle", MethodType.methodType(handlerType),
                        MethodType.methodType(void.class, signal),
                        lookup.findStatic(StopSignals.class, "signalled", MethodType.methodType(void.class, Object.class)),
                        MethodType.methodType(void.class, signal)).getTarget().invoke();
            } catch (RuntimeException | Error e) {
                throw e;
            } catch (Throwable e) {
                throw new IllegalStateException(e);
            }
            for (String name : STOPPING) {
                try {
                    Object which = signal.getConstructor(String.class).newInstance(name);
                    signal.getMethod("handle", signal, handlerType).invoke(null, which, handler);
                } catch (ReflectiveOperationException | RuntimeException e) {
                    // One the system keeps (SIGHUP ignored under nohup) stays as it is.
                }
            }
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            // The JVM's own handling runs the stop; a further signal waits for its bounds.
        }
    }

    /** The handler's call: a stopping signal (a sun.misc.Signal). */
    private static void signalled(Object signal) throws ReflectiveOperationException {
        handle((Integer) signal.getClass().getMethod("getNumber").invoke(signal));
    }

    /** A stopping signal: the stop, or a further request. */
    private static void handle(int number) {
        request(128 + number);
    }

    /**
     * A request to stop, by any path (a signal: {@code status} 128 + its number; the window
     * closed: 0): the first begins the stop, a further one is kept or ends the host
     * ({@link StopSignals}).
     */
    static void request(int status) {
        if (!HostStop.begun()) {
            if (status > 128) {
                HostStop.exit(status);
            } else {
                HostStop.end(status);
            }
            return;
        }
        HostStop.askedAgain(status);
        boolean now;
        boolean tell = false;
        synchronized (StopSignals.class) {
            now = waits;
            if (!now) {
                kept = kept != 0 ? kept : status == 0 ? -1 : status;
                tell = saving && !keptTold;
                keptTold |= tell;
            }
        }
        if (now) {
            endNow(status);
        } else if (tell) {
            // The save goes on; whoever asked again learns why the host is still there.
            System.out.println("The settings are being saved; the host ends when they are.");
            System.out.flush();
        }
    }

    /**
     * The stop said that it waits on a call that has not returned (its line is out): a further
     * request from now on ends the host at once, and one that came before ends it now.
     */
    static void waitTold() {
        int asked;
        synchronized (StopSignals.class) {
            waits = true;
            asked = kept;
        }
        if (asked != 0) {
            endNow(asked);
        }
    }

    /** Ends a wait on a user's file, or the host where its stop stands, saying what that loses. */
    private static void endNow(int status) {
        Thread thread = waiting;
        FileStamps.Out out = FileStamps.longestOut();
        if (thread != null && (out == null || out.nanos < FileWatch.WAIT_TOLD_NANOS)) {
            // A wait on a pipe's reader ends; a call the disk holds would not. A call under way
            // meanwhile (the card's look of its folder, say) is not held until it is out as long
            // as the stop tells one it waits on.
            thread.interrupt();
            return;
        }
        if (!ending.compareAndSet(false, true)) {
            // A copy of the request that ends the host (the group's signal and the launcher's).
            return;
        }
        // Its line goes out at once, not behind a line of the stop that waits on a slow reader.
        FileWatch.StoppedAgain again = FileWatch.stoppedAgain(saving);
        HostOutput.tellAtOnce(again.line);
        // A save cut short fails the stop where it loses a setting; one of the counters alone does not.
        boolean failed = stopFailed && (!saving || again.losesSettings);
        int signalled = HostStop.endingStatus();
        Runtime.getRuntime().halt(failed ? ExitStatus.FAILED : signalled > 128 ? signalled : status > 0 ? status
                : ExitStatus.OK);
    }

    /**
     * From now on a further signal ends the host where the stop stands, saying what that loses
     * ({@code saving}: the stop's save may be under way), with status 1 when {@code failed} (else
     * as the signal ends it).
     */
    static void endsNow(boolean saving, boolean failed) {
        StopSignals.saving = saving;
        stopFailed = failed;
    }

    /**
     * A further request from now on interrupts the calling thread, until {@link #done}, once its
     * wait was told ({@link #waitTold}).
     */
    static void interruptCaller() {
        waiting = Thread.currentThread();
    }

    /** No thread waits any more; an interrupt that came meanwhile is cleared. */
    static void done() {
        waiting = null;
        Thread.interrupted();
    }
}
