package de.zorvo.zorvovm.platform;

import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;

/**
 * The base of the host's hardware components (LED, buttons, display, ...). The library creates
 * each component with its parameter arrays and registers it with the host object, which attaches
 * itself so that the component finds the host's settings and interrupt gate.
 */
public class PlatformComponent {
    private final int[][] parameters;
    private final List<Runnable> listeners = new CopyOnWriteArrayList<>();
    private volatile PlatformHost host;

    protected PlatformComponent(int[]... parameters) {
        this.parameters = new int[parameters.length][];
        for (int i = 0; i < parameters.length; i++) {
            this.parameters[i] = parameters[i] == null ? new int[0] : parameters[i].clone();
        }
    }

    /** The number of parameter arrays the component was created with. */
    public int getParameterCount() {
        return parameters.length;
    }

    /** A copy of the constructor's parameter array at {@code index}. */
    public int[] getParameters(int index) {
        return parameters[index].clone();
    }

    /** Called by the host object when the component is registered with it. */
    public final void attach(PlatformHost host) {
        this.host = host;
        attached(host);
    }

    /** The host the component was registered with, or null. */
    protected final PlatformHost host() {
        return host;
    }

    /** The host's settings, or the defaults when the component was never registered. */
    protected final HostSettings settings() {
        PlatformHost current = host;
        return current != null ? current.getSettings() : HostSettings.defaults();
    }

    /** Hook for components that set up resources of the host when registered. */
    protected void attached(PlatformHost host) {}

    /**
     * Runs {@code listener} after every change the library or a person makes (a new frame, an
     * LED pattern, an output value...). Listeners run on the changing thread, often a kernel
     * thread of the library: they must return quickly.
     */
    public void addChangeListener(Runnable listener) {
        listeners.add(listener);
    }

    protected final void changed() {
        for (Runnable listener : listeners) {
            listener.run();
        }
    }

    /** Releases what the component holds of the host (files, sockets); the host is ending. */
    public void close() {}
}
