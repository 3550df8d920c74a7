package de.zorvo.zorvovm;

import java.lang.invoke.LambdaMetafactory;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;

/**
 * Ctrl-C, SIGTERM and SIGHUP are requests to stop ({@link StopState}), taken over from the JVM so
 * that a further one never cuts a save short unasked. The signal API is the JDK's unsupported one,
 * reached by name, so that a JDK without it only loses the further signal (the JVM's own handling
 * runs the stop, which then ends by the bounds of its waits).
 */
final class StopSignals {
    private StopSignals() {}

    private static boolean installed;

    /** The signals that stop the host. */
    private static final String[] STOPPING = {"INT", "TERM", "HUP"};

    /** Takes over the stopping signals from the JVM; once. */
    static synchronized void install() {
        if (installed) {
            return;
        }
        installed = true;
        StopState.install(status -> {
            if (status > 128) {
                HostStop.exit(status);
            } else {
                HostStop.end(status);
            }
        }, FileWatch::endsAtOnce);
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
        StopState.request(128 + number);
    }
}
