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
import java.util.concurrent.locks.LockSupport;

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
    private Ticks ticks;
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

    /**
     * A value's description into {@code out}: exists, type, flags, where it is kept (0 nowhere,
     * 1 settings, 2 kept store, 3 volatile), kind, minimum, maximum, step, nominal minimum and
     * maximum, candidate blocked, the id an alias leads to, available; see {@link ValueInfo}.
     */
    public native void nativeDescribeValue(int id, int candidate, int[] out);

    /** The value's text for {@code value} as the controller prints it (number and unit). */
    public native String nativeFormatValue(int id, int value);

    /**
     * Writes a value as its editor does (change routines, unit copies, settings saved) after
     * checking it against its type, width, limits, step and rules; 0 or why it was refused
     * ({@link ValueInfo#refusal}).
     */
    public native int nativeSetValueChecked(int id, int value);

    /** 0 when a raw write of {@code value} stores it as it is; else why not. */
    public native int nativeCheckRawWrite(int id, int value);

    /**
     * What {@code length} bytes of settings buffers hold, into {@code out}: chunks, the first
     * chunk that is no settings buffer (-1 none), settings the import applies, settings found again,
     * settings of a whole export, bytes of a short last chunk (0 none), settings found that the
     * import leaves as they are (not in their value's form). Nothing is applied.
     */
    public native void nativeSurveySettings(int length, byte[] buffer, int[] out);

    /**
     * Loads the settings of {@code length} bytes of settings buffers over the defaults or, with
     * {@code overCurrent}, over the current settings; the number of settings applied, or negative
     * when a buffer is no settings buffer (nothing changed then).
     */
    public native int nativeImportSettings(int length, byte[] buffer, boolean overCurrent);

    /**
     * The resistance in milliohms at which a temperature sensor of the type (1 KTY, 2 Pt500, 3
     * Pt1000) reads {@code tenthDegrees} (0.1 degC) by the controller's curve; negative outside it.
     */
    public native int nativeSensorResistance(int type, int tenthDegrees);

    /** A value's description; see {@link #nativeDescribeValue}. */
    public ValueInfo describe(int id, int candidate) {
        int[] fields = new int[ValueInfo.FIELDS];
        nativeDescribeValue(id, candidate, fields);
        return new ValueInfo(id, fields);
    }

    /** The text of a value's current value. */
    public String format(int id) {
        return nativeFormatValue(id, getValues(new int[] {id})[0]);
    }

    /**
     * Asks the controller's storage to save the settings now: every settings block and the
     * storage statistics ({@code everything}), or only what changed since it was last stored.
     * Returns the save's number; {@link SaveMonitor} waits for it.
     */
    public native int nativeRequestSave(boolean everything);

    /**
     * The state of the storage's saves into {@code status} (see {@link SaveMonitor}); the number
     * of entries written.
     */
    public native int nativeGetSaveStatus(int[] status);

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

    /**
     * The platform start is complete: the timer interrupts begin. The kernel thread that idles
     * serves them at their due times (see {@link Threading.TickSource}); a watchdog thread serves
     * those that no idle served, for example while a kernel thread computes for a while.
     */
    public synchronized void initializationCompleted() {
        if (ticks != null) {
            return;
        }
        ticks = new Ticks(System.nanoTime());
        getThreading().setTickSource(ticks);
        Thread watchdog = new Thread(ticks::watch, "zvm-timer");
        watchdog.setDaemon(true);
        watchdog.start();
    }

    /**
     * The 5 ms, 20 ms and 1 s ticks on a fixed grid from the start. Ticks missed while no one
     * could serve them are caught up, up to a second's worth; beyond that the grid starts anew.
     *
     * <p>Tickless: the library's 5 ms handler has nothing to do, so nothing falls due at a 5 ms
     * tick that lies between two 20 ms ticks. No one wakes up for those: the 5 ms ticks that fell
     * due meanwhile are run as one call together with the next 20 ms or 1 s tick (their grids
     * meet every 20 ms). The tick counter of {@link #getTicksTimer} is the host's clock and
     * counts on regardless.
     */
    private final class Ticks implements Threading.TickSource {
        private static final long MS = 1_000_000;
        private static final long[] PERIODS = {5 * MS, 20 * MS, 1000 * MS};
        /** How late a tick may be before the watchdog serves it. */
        private static final long WATCHDOG_LATENESS = 5 * MS;
        /**
         * The watchdog looks this often while the idling kernel thread serves the ticks in time,
         * and every 20 ms tick while it finds them late (a kernel thread computes).
         */
        private static final long WATCHDOG_CALM_PERIOD = 200 * MS;
        private static final long WATCHDOG_ALERT_PERIOD = 20 * MS;
        private static final long MAX_BEHIND = 1000 * MS;

        /** Due times per period, guarded by this object; {@link #next} is the first of 20 ms, 1 s. */
        private final long[] due = new long[PERIODS.length];
        private volatile long next;
        private final Runnable serveCall = this::serve;
        /** 5 ms ticks run and 5 ms ticks passed over, guarded by this object. */
        private long fiveMsRun;
        private long fiveMsSkipped;

        Ticks(long start) {
            for (int i = 0; i < PERIODS.length; i++) {
                due[i] = start + PERIODS[i];
            }
            next = start + PERIODS[1];
        }

        @Override
        public long nextDue() {
            return next;
        }

        @Override
        public void runDue() {
            if (next - System.nanoTime() <= 0) {
                gate.tryRun(serveCall);
            }
        }

        /** Runs inside the gate: every tick due by now, in the order 5 ms, 20 ms, 1 s. */
        private void serve() {
            for (;;) {
                long now = System.nanoTime();
                int tick = -1;
                synchronized (this) {
                    for (int i = 0; i < PERIODS.length && tick < 0; i++) {
                        long late = now - due[i];
                        if (late < 0) {
                            continue;
                        }
                        tick = i;
                        if (late > MAX_BEHIND) {
                            due[i] = now + PERIODS[i];
                        } else if (i == 0) {
                            // One call for all the 5 ms ticks due by now.
                            long passed = late / PERIODS[0] + 1;
                            due[0] += passed * PERIODS[0];
                            fiveMsRun++;
                            fiveMsSkipped += passed - 1;
                        } else {
                            due[i] += PERIODS[i];
                        }
                    }
                    next = due[1] - due[2] < 0 ? due[1] : due[2];
                }
                if (tick < 0) {
                    return;
                }
                if (tick == 0) {
                    timer5ms();
                } else if (tick == 1) {
                    timer20ms();
                } else {
                    timer1s();
                }
            }
        }

        synchronized long[] fiveMsCounts() {
            return new long[] {fiveMsRun, fiveMsSkipped};
        }

        /** The watchdog: serves the ticks that are late, through the gate as any interrupt. */
        void watch() {
            long period = WATCHDOG_CALM_PERIOD;
            for (;;) {
                LockSupport.parkNanos(period);
                if (next - System.nanoTime() < -WATCHDOG_LATENESS) {
                    gate.run(serveCall);
                    period = WATCHDOG_ALERT_PERIOD;
                } else {
                    period = WATCHDOG_CALM_PERIOD;
                }
            }
        }
    }

    /**
     * The 5 ms ticks so far: {run as a call of the library, passed over by the tickless idle}.
     * Their sum is the number of 5 ms periods since the ticks began (give or take the one due).
     */
    public long[] getTimer5msCounts() {
        Ticks current;
        synchronized (this) {
            current = ticks;
        }
        return current != null ? current.fiveMsCounts() : new long[2];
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
