package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.FileStamps;

import java.lang.reflect.Proxy;

/**
 * Ctrl-C, SIGTERM and SIGHUP run the host's stop ({@link HostStop}), as the JVM's own handling
 * does, and a further one always ends the host: it ends a wait on a user's file (a picture
 * written into a pipe whose reader is slow) at once, and otherwise ends the host where the stop
 * stands, after it said what is not saved. The system would otherwise pass over a signal that
 * comes while the host is already stopping. One request often arrives more than once: a stop of
 * the whole process group (a closed terminal, {@code timeout}, a service manager) reaches the
 * host and the launcher, which passes its copy on. Signals that follow one the host took within
 * {@link #COPY_NANOS} are copies of it, and pass; a person who asks again does so later (the stop
 * says "Saving the settings..." a second after it began). The signal API is the JDK's unsupported one, reached by
 * name, so that a JDK without it only loses the further signal (the stop still ends by the bounds
 * of its waits).
 */
final class StopSignals {
    private StopSignals() {}

    /** The thread that a further signal interrupts, or null while none waits. */
    private static volatile Thread waiting;
    /** The stop's save may be under way: a further signal cuts it short. */
    private static volatile boolean saving;
    /** The stop failed already, or fails if cut short now. */
    private static volatile boolean stopFailed;
    private static boolean installed;
    /** How long after a signal the host took another one is a copy of the same request. */
    static final long COPY_NANOS = 1_000_000_000L;
    /** When the last signal the host took came (System.nanoTime), while {@link #took}. */
    private static long takenAt;
    private static boolean took;

    /** The signals that stop the host. */
    private static final String[] STOPPING = {"INT", "TERM", "HUP"};

    /** Takes over the stopping signals from the JVM; once. */
    static synchronized void install() {
        if (installed) {
            return;
        }
        installed = true;
        try {
            Class<?> signal = Class.forName("sun.misc.Signal");
            Class<?> handlerType = Class.forName("sun.misc.SignalHandler");
            Object handler = Proxy.newProxyInstance(handlerType.getClassLoader(), new Class<?>[] {handlerType},
                    (proxy, method, arguments) -> {
                        switch (method.getName()) {
                            case "handle":
                                handle((Integer) signal.getMethod("getNumber").invoke(arguments[0]));
                                return null;
                            case "hashCode":
                                return System.identityHashCode(proxy);
                            case "equals":
                                return proxy == arguments[0];
                            default:
                                return "the stop's signal handler";
                        }
                    });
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

    /**
     * Whether a signal that came now is one to act on, not a copy of the one taken just before
     * (which then stands for both).
     */
    private static synchronized boolean taken() {
        long now = System.nanoTime();
        if (took && now - takenAt < COPY_NANOS) {
            return false;
        }
        if (!took && !HostStop.begun()) {
            // The stop this asks for says what it waits on once its copies are past.
            FileWatch.stopAsked(now + COPY_NANOS);
        }
        took = true;
        takenAt = now;
        return true;
    }

    /** A stopping signal: the stop, or a further one's end of it. */
    private static void handle(int number) {
        if (!taken()) {
            return;
        }
        int status = 128 + number;
        if (!HostStop.begun()) {
            HostStop.exit(status);
            return;
        }
        Thread thread = waiting;
        if (thread != null && !FileStamps.anyOut()) {
            // A wait on a pipe's reader ends; a call the disk holds would not.
            thread.interrupt();
            return;
        }
        // Its line goes out at once, not behind a line of the stop that waits on a slow reader.
        FileWatch.StoppedAgain again = FileWatch.stoppedAgain(saving);
        HostOutput.tellAtOnce(again.line);
        // A save cut short fails the stop where it loses a setting; one of the counters alone does not.
        boolean failed = stopFailed && (!saving || again.losesSettings);
        Runtime.getRuntime().halt(failed ? ExitStatus.FAILED : status);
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

    /** A further signal from now on interrupts the calling thread, until {@link #done}. */
    static void interruptCaller() {
        waiting = Thread.currentThread();
    }

    /** No thread waits any more; an interrupt that came meanwhile is cleared. */
    static void done() {
        waiting = null;
        Thread.interrupted();
    }
}
