package de.zorvo.zorvovm;

import java.lang.reflect.Proxy;

/**
 * Ctrl-C or SIGTERM while the stop waits on a user's file (a picture written into a pipe whose
 * reader is slow) ends that wait at once: the settings are saved by then, and the system would
 * otherwise pass over a signal that comes while the host is already stopping. The signal API is
 * the JDK's unsupported one, reached by name, so that a JDK without it only loses the shortcut
 * (the wait still ends by its own bound).
 */
final class StopSignals {
    private StopSignals() {}

    /** The thread that a signal interrupts, or null while none waits. */
    private static volatile Thread waiting;
    private static boolean installed;

    /** Signals from now on interrupt the calling thread, until {@link #done}. */
    static synchronized void interruptCaller() {
        waiting = Thread.currentThread();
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
                                Thread thread = waiting;
                                if (thread != null) {
                                    thread.interrupt();
                                }
                                return null;
                            case "hashCode":
                                return System.identityHashCode(proxy);
                            case "equals":
                                return proxy == arguments[0];
                            default:
                                return "the stop's signal handler";
                        }
                    });
            for (String name : new String[] {"INT", "TERM"}) {
                Object which = signal.getConstructor(String.class).newInstance(name);
                signal.getMethod("handle", signal, handlerType).invoke(null, which, handler);
            }
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            // The wait ends by its own bound.
        }
    }

    /** No thread waits any more; an interrupt that came meanwhile is cleared. */
    static void done() {
        waiting = null;
        Thread.interrupted();
    }
}
