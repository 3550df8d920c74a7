package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.InterruptGate;
import de.zorvo.zorvovm.platform.Platform;
import de.zorvo.zorvovm.platform.PlatformComponent;
import de.zorvo.zorvovm.platform.PlatformHost;
import de.zorvo.zorvovm.platform.Threading;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * The host object: {@link #nativeRun} starts the controller on it, and the library calls its
 * methods for time, the interrupt mask, printing, thread switching and the platform start.
 *
 * <p>Precision ticks are microseconds. The tick counter counts 20 ms per tick: one tick per poll
 * of the buttons.
 */
public class Controller implements PlatformHost {
    /** Length of one tick of {@link #getTicksTimer} in nanoseconds. */
    public static final long TICK_NANOS = 20_000_000L;

    /** Bytes of one settings buffer of the export and import. */
    public static final int SETTINGS_BUFFER_SIZE = 512;

    private final long origin = System.nanoTime();
    private final HostSettings settings;
    private final Threading threading = new Threading();
    // Interrupt calls end the idle of whichever Threading object the library was given.
    private final InterruptGate gate = new InterruptGate(() -> getThreading().interruptOccurred());
    private final List<PlatformComponent> components = new ArrayList<>();
    private ScheduledExecutorService timers;
    private volatile boolean fatalErrorReported;

    /** A host with the settings of the system properties (see {@link HostSettings#defaults}). */
    public Controller() {
        this(HostSettings.defaults());
    }

    public Controller(HostSettings settings) {
        this.settings = settings;
    }

    /**
     * Starts the controller: platform start, application start-up, then the kernel's threads.
     * Returns 0 once the threads run, else the negative status of the step that failed.
     */
    public native int nativeRun();

    /**
     * Hands the controller a configuration blob, kept under (id, index) for the life of the
     * process; before {@link #nativeRun} for what the start-up reads.
     */
    public native void nativeSetConfiguration(int id, int index, byte[] data);

    /**
     * Reads values by request word (the value id in bits 0..15, in bits 16..23 the 4-byte word of
     * a raw or byte-block value) into {@code values}; a slot whose request names nothing keeps its
     * value. At most as many as both arrays hold.
     */
    public native void nativeGetValuesById(int count, int[] ids, int[] values);

    /**
     * Writes values by request word, raw: no change routines run and nothing is saved by this call
     * (the settings keep the values until the next save of the settings stores them).
     */
    public native void nativeSetValuesById(int count, int[] ids, int[] values);

    /**
     * The settings as consecutive 512-byte settings buffers, as many whole ones as {@code buffer}
     * holds; the bytes written. {@code size} is not looked at.
     */
    public native int nativeStorageToBuffer(int size, byte[] buffer);

    /**
     * Loads the settings from the first {@code length} bytes of {@code buffer}, 512-byte settings
     * buffers in a row, over the defaults, and saves them. Throws IllegalArgumentException, and
     * leaves the settings as they were, when the bytes are no settings buffers.
     */
    public native void nativeBufferToStorage(int length, byte[] buffer);

    /** Each request word's value. */
    public int[] getValues(int[] requests) {
        int[] values = new int[requests.length];
        nativeGetValuesById(requests.length, requests, values);
        return values;
    }

    public void setValues(int[] requests, int[] values) {
        if (requests.length != values.length) {
            throw new IllegalArgumentException("one value per request");
        }
        nativeSetValuesById(requests.length, requests, values);
    }

    /** All of the settings as settings buffers: the buffer grows until every buffer fits. */
    public byte[] exportSettings() {
        for (int size = 64 * 1024; size <= 64 * 1024 * 1024; size *= 2) {
            byte[] buffer = new byte[size];
            int written = nativeStorageToBuffer(size, buffer);
            if (written <= 0) {
                throw new IllegalStateException("the settings could not be exported");
            }
            // Room was left for another buffer: there was none to write.
            if (written + SETTINGS_BUFFER_SIZE <= size) {
                return Arrays.copyOf(buffer, written);
            }
        }
        throw new IllegalStateException("the settings do not fit 64 MiB");
    }

    /** Loads the settings from settings buffers; see {@link #nativeBufferToStorage}. */
    public void importSettings(byte[] buffers) {
        nativeBufferToStorage(buffers.length, buffers);
    }

    @Override
    public HostSettings getSettings() {
        return settings;
    }

    /** Precision time in microseconds since this object was made. */
    public long getPrecisionTimer() {
        return (System.nanoTime() - origin) / 1000;
    }

    /** Precision ticks of a time in microseconds: the same number on this host. */
    public long getPrecisionInterval(long microseconds) {
        return microseconds;
    }

    /** The tick counter of the buttons and pulse inputs: 20 ms per tick. */
    public long getTicksTimer() {
        return (System.nanoTime() - origin) / TICK_NANOS;
    }

    public void setInterruptsEnabled(boolean enabled) {
        gate.setEnabled(enabled);
    }

    /** Prints the library's text as it is (it brings its own line ends). */
    public void print(int unused1, int unused2, String text) {
        System.out.print(text);
        System.out.flush();
    }

    public Threading getThreading() {
        return threading;
    }

    public void addPlatformComponent(PlatformComponent component) {
        synchronized (components) {
            components.add(component);
        }
        component.attach(this);
    }

    /** The components registered so far. */
    public List<PlatformComponent> getComponents() {
        synchronized (components) {
            return new ArrayList<>(components);
        }
    }

    /** The registered component of a class, or null. */
    public <T extends PlatformComponent> T getComponent(Class<T> type) {
        for (PlatformComponent component : getComponents()) {
            if (type.isInstance(component)) {
                return type.cast(component);
            }
        }
        return null;
    }

    /** Releases the components' files and sockets; the host is ending. */
    public void close() {
        for (PlatformComponent component : getComponents()) {
            component.close();
        }
    }

    /** Host timers of the unthreaded loop; this host has none to run there. */
    public void processTimers() {}

    /** Called by the library's fatal stop after its report; the library then ends the process. */
    public void reportFatalError() {
        fatalErrorReported = true;
    }

    public boolean isFatalErrorReported() {
        return fatalErrorReported;
    }

    /** The platform start is complete: the timer interrupts begin. */
    public synchronized void initializationCompleted() {
        if (timers != null) {
            return;
        }
        timers = Executors.newSingleThreadScheduledExecutor(runnable -> {
            Thread thread = new Thread(runnable, "zvm-timer");
            thread.setDaemon(true);
            return thread;
        });
        timers.scheduleAtFixedRate(() -> gate.run(this::timer5ms), 5, 5, TimeUnit.MILLISECONDS);
        timers.scheduleAtFixedRate(() -> gate.run(this::timer20ms), 20, 20, TimeUnit.MILLISECONDS);
        timers.scheduleAtFixedRate(() -> gate.run(this::timer1s), 1000, 1000, TimeUnit.MILLISECONDS);
    }

    /** Runs an interrupt call through the interrupt gate, as the timers do. */
    @Override
    public void interrupt(Runnable call) {
        gate.run(call);
    }

    protected void timer5ms() {
        Platform.nativeTimer5msInterrupt();
    }

    protected void timer20ms() {
        Platform.nativeTimer20msInterrupt();
    }

    protected void timer1s() {
        Platform.nativeTimer1sInterrupt();
    }
}
