package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.InterruptGate;
import de.zorvo.zorvovm.platform.Platform;
import de.zorvo.zorvovm.platform.PlatformComponent;
import de.zorvo.zorvovm.platform.PlatformHost;
import de.zorvo.zorvovm.platform.StartState;
import de.zorvo.zorvovm.platform.Threading;
import de.zorvo.zorvovm.platform.Uart;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;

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
    private volatile Ticks ticks;
    private volatile int speed = 1;
    private volatile boolean fatalErrorReported;
    private volatile Runnable restartHandler;
    private final java.util.concurrent.atomic.AtomicBoolean restartRequested =
            new java.util.concurrent.atomic.AtomicBoolean();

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

    /** The configuration blob of the configuration-record chain. */
    static final int RECORD_CHAIN_BLOB = 0x07669AFA;

    /** The configuration-record chain handed over, or null: its value presets are Schema's too. */
    private volatile byte[] recordChain;

    /** Hands a configuration blob over as {@link #nativeSetConfiguration} does, keeping a record chain. */
    public void setConfiguration(int id, int index, byte[] data) {
        if (id == RECORD_CHAIN_BLOB) {
            recordChain = data.clone();
        }
        nativeSetConfiguration(id, index, data);
    }

    /** The configuration-record chain the controller holds (--config), or null. */
    public byte[] getRecordChain() {
        byte[] chain = recordChain;
        return chain != null ? chain.clone() : null;
    }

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
     * checking it against its type, width, limits, step and rules; 0, -12 when it was written
     * but reads back otherwise at once (the controller's rules changed it), or why it was
     * refused ({@link ValueInfo#refusal}).
     */
    public native int nativeSetValueChecked(int id, int value);

    /**
     * Keeps a copy of both settings blocks ({@code restore} false), or puts the copy back and
     * marks the blocks changed ({@code restore} true), so that commands change all or nothing.
     */
    public native void nativeKeepSettings(boolean restore);

    /**
     * The value whose text is {@code text} as the controller prints it (current language or
     * English; case and blanks do not matter), into {@code out}: {0, value}, or {-1} when no
     * value reads so, {-2} when the range is too wide to look through.
     */
    public native void nativeFindValue(int id, String text, int[] out);

    /**
     * 1 once the controller has set its plant up (collector fields, stores, the functions linked
     * to the inputs), which the value ranges follow; 0 during the start.
     */
    public native int nativeIsPlantKnown();

    /** The checks of {@link #nativeSetValueChecked} without the write: 0 or why it would be refused. */
    public native int nativeCheckValue(int id, int value);

    /** 0 when a raw write of {@code value} stores it as it is; else why not. */
    public native int nativeCheckRawWrite(int id, int value);

    /**
     * What {@code length} bytes of settings buffers hold, into {@code out}: chunks, the first
     * chunk that is no settings buffer (-1 none), settings the import applies, settings found again,
     * settings of a whole export, bytes of a short last chunk (0 none), settings found that the
     * import leaves as they are (not in their value's form), settings whose key names no value
     * (damaged). Nothing is applied.
     */
    public native void nativeSurveySettings(int length, byte[] buffer, int[] out);

    /**
     * Loads the settings of {@code length} bytes of settings buffers over the defaults or, with
     * {@code overCurrent}, over the current settings; the number of settings applied, or negative
     * when a buffer is no settings buffer or holds a value that {@link #nativeCheckImportValues}
     * refuses (nothing changed then).
     */
    public native int nativeImportSettings(int length, byte[] buffer, boolean overCurrent);

    /**
     * The values of {@code length} bytes of settings buffers that an import refuses (too wide for
     * their variable, or out of their range), as triples (id, value, reason as
     * {@link #nativeSetValueChecked} answers it) in {@code refused} as far as it holds them; their
     * number. An import of such a buffer changes nothing.
     */
    public native int nativeCheckImportValues(int length, byte[] buffer, int[] refused);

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

    /**
     * The texts and marks of the display's last frame, a line each: "T x y width height", a tab and
     * the text, or "B ..." and the name of a mark (see {@link ScreenText}).
     */
    public native String nativeGetScreenText();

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

    /**
     * The changes of settings blocks 1 and 2 into {@code counts}, five a block: made, made as of
     * the last change someone made (not the controller of its own accord), begun (when the block's
     * last write took its data), saved (its flush returned and it read back as written), at the
     * start (the start's own); see {@link SaveState}. Answers without the controller: a call that holds it does not
     * hold this one. The number of entries written.
     */
    public native int nativeGetSettingsChanges(int[] counts);

    /**
     * Opens the remote procedure server on serial port {@code port}; {@code allowed} is the set of
     * method groups a peer may use beyond reading ({@link RemoteAccess}). 0, or a negative status:
     * -1020 a port without a transmit buffer, -1015 the server is open already.
     */
    public native int nativeOpenRemoteServer(int port, int allowed);

    /** The value AutoSommerWinterzeit: the controller's local time follows EU summer time. */
    private static final int SUMMER_TIME_VALUE = 72;

    /** The controller's setting, read as its clock is read (from the kernel's own thread). */
    @Override
    public boolean isSummerTimeFollowed() {
        int[] value = {1};
        try {
            nativeGetValuesById(1, new int[] {SUMMER_TIME_VALUE}, value);
        } catch (UnsatisfiedLinkError e) {
            // A library without the value functions (a test's) keeps the setting's default.
        }
        return value[0] != 0;
    }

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

    /** The tick counter of the buttons and pulse inputs: 20 ms per tick of the controller's time. */
    public long getTicksTimer() {
        return getControllerNanos() / TICK_NANOS;
    }

    /**
     * The library's interrupt mask. At an unmask a tick that fell due meanwhile is run at once, as
     * a processor takes a pending interrupt: a kernel thread that computes for a while (it unmasks
     * after each critical section) thus serves the ticks itself, and no watchdog thread has to
     * look for late ones.
     */
    public void setInterruptsEnabled(boolean enabled) {
        gate.setEnabled(enabled);
        Ticks current = ticks;
        if (enabled && current != null) {
            current.runDueWithoutIdle();
        }
    }

    /**
     * Prints the library's text as it is (it brings its own line ends); nothing of a run that a
     * stop took back at its start, whose last line the stop tells.
     */
    public void print(int unused1, int unused2, String text) {
        if (StartState.stoppedAtStart()) {
            return;
        }
        if (StartState.hold() == StartState.Hold.READ && text.endsWith(SAVED_ANEW)) {
            // A line that only reads keeps its storage's writes in memory: the save it promises
            // is the next run's.
            text = text.substring(0, text.length() - SAVED_ANEW.length()) + SAVED_LATER;
        }
        System.out.print(text);
        System.out.flush();
    }

    /** How the storage's lines of a copy it repairs end. */
    private static final String SAVED_ANEW = "saved anew.\n";
    private static final String SAVED_LATER = "saved anew by the next run that keeps what it does (a line that only"
            + " reads writes nothing).\n";

    public Threading getThreading() {
        return threading;
    }

    @Override
    public long getIdleCount() {
        return getThreading().getIdleCount();
    }

    @Override
    public void threadRefused() {
        getThreading().threadRefused();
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
        // A remote reset ends here: the peer still hears the reply it was given.
        Uart uart = getComponent(Uart.class);
        if (uart != null) {
            uart.drain(1000);
        }
    }

    /**
     * Called by the library when the controller asks for a reset: true when this host restarts
     * it (the handler of {@link #setRestartHandler} runs on a thread of its own, once; the
     * controller runs on meanwhile), false when it has no restart (the library then stops).
     */
    public boolean requestRestart() {
        Runnable handler = restartHandler;
        if (handler == null) {
            return false;
        }
        if (restartRequested.compareAndSet(false, true)) {
            Thread restart = new Thread(handler, "zvm-restart");
            restart.setDaemon(true);
            try {
                restart.start();
            } catch (OutOfMemoryError e) {
                getThreading().threadRefused();
            }
        }
        return true;
    }

    /** What this host does when the controller asks for a reset; null: it has no restart. */
    public void setRestartHandler(Runnable handler) {
        restartHandler = handler;
    }

    public boolean isFatalErrorReported() {
        return fatalErrorReported;
    }

    /**
     * The platform start is complete: the timer interrupts begin. The kernel thread that idles
     * serves them at their due times (see {@link Threading.TickSource}), a kernel thread that
     * computes serves them when it yields or unmasks interrupts (see {@link #setInterruptsEnabled}),
     * and so does a host call that masked them meanwhile. Until a kernel thread idles for the
     * first time (while the start-up runs, or when the kernel is not started at all) a timer
     * thread of its own serves them; it ends then, so that nothing wakes up for the ticks but the
     * idle.
     */
    public synchronized void initializationCompleted() {
        initialized = true;
        if (ticksHeld || ticks != null) {
            return;
        }
        Ticks started = new Ticks(System.nanoTime(), speed);
        getThreading().setTickSource(started);
        ticks = started;
        Thread timer = new Thread(started::serveUntilTheKernelIdles, "zvm-timer");
        timer.setDaemon(true);
        try {
            timer.start();
        } catch (OutOfMemoryError e) {
            // The kernel's first idle serves the ticks all the same.
            getThreading().threadRefused();
        }
    }

    /** The platform start is complete (the ticks begin unless held). Guarded by this. */
    private boolean initialized;
    /** The ticks wait for {@link #releaseTicks}. Guarded by this. */
    private boolean ticksHeld;

    /**
     * The controller's time will not begin at the platform's start but at {@link #releaseTicks}:
     * a window that takes its time to open still shows the start from its first picture. Before
     * {@link #nativeRun}.
     */
    public synchronized void holdTicks() {
        ticksHeld = true;
    }

    /** Lets the controller's time begin (at once when the platform's start is complete). */
    public void releaseTicks() {
        synchronized (this) {
            if (!ticksHeld) {
                return;
            }
            ticksHeld = false;
        }
        if (isInitialized()) {
            // Through the gate, as the library's own call comes: the ticks begin with interrupts.
            interrupt(this::initializationCompleted);
        }
    }

    private synchronized boolean isInitialized() {
        return initialized;
    }

    /**
     * Lets the controller's time run {@code factor} times faster than the PC's (1 or more): its
     * ticks and its clock; 0 holds it: it runs only by {@link #advance} (a script's time then does
     * not depend on how fast the machine runs the script). Takes effect at
     * {@link #initializationCompleted}, so it is set before {@link #nativeRun}.
     */
    public void setSpeed(int factor) {
        if (factor < 0) {
            throw new IllegalArgumentException("the speed is a whole factor of 1 or more, or 0");
        }
        speed = factor;
    }

    public int getSpeed() {
        return speed;
    }

    /** The controller's time runs only by {@link #advance} (speed 0, until {@link #releaseTime}). */
    public boolean isTimeHeld() {
        Ticks current = currentTicks();
        return current != null ? current.isHeld() : speed == 0;
    }

    /**
     * A held time runs on from now as the PC's clock goes (the stop: the controller saves what
     * changed in its own time).
     */
    public void releaseTime() {
        Ticks current = currentTicks();
        if (current != null) {
            current.release();
        }
    }

    /**
     * The controller's time in nanoseconds since this object was made: the PC's time at speed 1
     * (plus the steps {@link #advance} gave, less the PC's time it took: an advance moves it as far
     * as its steps), else, once the ticks began, the time of the last tick it was given.
     */
    @Override
    public long getControllerNanos() {
        Ticks current = currentTicks();
        return current != null ? current.start - origin + current.controllerNanos() : System.nanoTime() - origin;
    }

    @Override
    public long getTickNanos() {
        Ticks current = currentTicks();
        return current != null ? current.start - origin + current.tickNanos() : getControllerNanos();
    }

    /**
     * Runs the controller's time forward by {@code nanos} as fast as the controller takes its
     * ticks: every 20 ms and 1 s tick is given and each one is taken by a pass of the main cycle
     * before the next is given. The time runs in whole 20 ms ticks: what is left of a tick is
     * carried to the next advance ({@link #getCarriedNanos}), so that advances move the clock
     * exactly as far as they ask, together. Returns the time run, once it has been run and the
     * kernel idled after the last tick (what the tick started has run).
     */
    public long advance(long nanos) throws InterruptedException {
        return advance(nanos, null);
    }

    /**
     * Runs the time forward as {@link #advance(long)} does, and ends it after the first tick after
     * which {@code cut} holds (looked at as {@link #advanceUntil} looks at its condition; null:
     * never); the time run.
     */
    public long advance(long nanos, BooleanSupplier cut) throws InterruptedException {
        Ticks current = currentTicks();
        if (current == null) {
            throw new IllegalStateException("the controller has not started");
        }
        return current.advanceCarrying(nanos, cut);
    }

    /** What advances asked for beyond their whole ticks so far: the next advance runs it first. */
    public long getCarriedNanos() {
        Ticks current = currentTicks();
        return current != null ? current.carried() : 0;
    }

    /**
     * Runs the controller's time forward as {@link #advance} does, by at most {@code nanos}, and
     * ends it after the first step after which {@code until} holds; true when it held. The
     * condition is looked at after each step by the idling kernel thread, while the kernel idles:
     * it may read values (each read a host call, which waits for one under way on another thread)
     * and the components, and must not wait for anything else.
     */
    public boolean advanceUntil(long nanos, BooleanSupplier until) throws InterruptedException {
        Ticks current = currentTicks();
        if (current == null) {
            throw new IllegalStateException("the controller has not started");
        }
        return current.advance(nanos, until);
    }

    private Ticks currentTicks() {
        return ticks;
    }

    /**
     * The 5 ms, 20 ms and 1 s ticks in the controller's time, one step of 20 ms at a time: the 5 ms
     * ticks of the step as one call (the library's 5 ms handler has nothing to do), then the 20 ms
     * tick, then at every full second the 1 s tick. At speed 1 the steps follow the PC's time;
     * the idling kernel thread serves those due, a kernel thread that yields or unmasks those
     * that fell due while it computed, and up to a second's worth missed is caught up at once,
     * beyond that the pacing starts anew from now.
     *
     * <p>Faster (a speed above 1, or while {@link #advance} runs): a step is given only by an idling
     * kernel thread, one step per idle, so the main cycle has taken the step's ticks before the
     * next comes (the cycle flags are bits: two ticks between two passes would count as one); a
     * yield or an unmask gives none. The speed is then what the machine holds: when it falls
     * behind, it goes on from where it is.
     *
     * <p>Held (speed 0): no step falls due but those of {@link #advance}, until {@link #release}
     * lets the time go on as the PC's clock does (still one step per idle).
     */
    private final class Ticks implements Threading.TickSource {
        private static final long MS = 1_000_000;
        private static final long STEP = 20 * MS;
        private static final long SECOND = 1000 * MS;
        private static final int FIVE_MS_PER_STEP = 4;
        /** How late a tick may be before the timer thread serves it. */
        private static final long LATENESS = 5 * MS;
        /** Behind the PC's time by more than this, the pacing starts anew (speed 1; faster). */
        private static final long MAX_BEHIND = 1000 * MS;
        private static final long MAX_BEHIND_FAST = 100 * MS;
        /** Faster than speed 1, the least an idle waits for the next step. */
        private static final long MIN_WAIT_FAST = MS;

        final long start;
        private final int factor;
        /** The time counts the steps given, not the PC's clock (faster than speed 1, or held). */
        private final boolean stepped;
        /** No step falls due but an advance's. Guarded by this. */
        private boolean held;
        /**
         * The controller time of the step last given when a kernel thread last began to idle, kept
         * while an advance waits for it.
         */
        private volatile long idledAt;
        /** The step whose idle an advance waits for (Long.MAX_VALUE: none). */
        private volatile long awaitedIdle = Long.MAX_VALUE;
        /** Whether an advance waits: only then does an idle look at {@link #idledAt}. */
        private volatile boolean advanceWaits;
        /**
         * What an advance waits on. Not this object: a monitor that was waited on is a heavy one
         * from then on, and this object's lock is taken several times a tick.
         */
        private final Object idleSignal = new Object();
        /** Controller time of the last step given; the pacing's anchor. Written under this. */
        private volatile long time;
        private long anchorReal;
        private long anchorTime;
        /** Steps are given at once until the time reaches this. Written under this. */
        private volatile long advanceTo;
        /**
         * What advances moved the clock beyond the PC's (speed 1): their steps less the PC's time
         * they took, so that an advance moves the clock as far as its steps and no further.
         */
        private long advanced;
        /** {@link System#nanoTime} at which the next step falls due. */
        private volatile long next;
        /** What advances asked beyond their whole steps, less than a step: the next one runs it. Guarded by this. */
        private long carried;
        /** When the advance under way began: its steps are due since. */
        private long advanceBegan;
        /** The time of the last step given when the advance under way began. */
        private long advanceFrom;
        private final Runnable serveCall = this::serve;
        /** 5 ms ticks run and 5 ms ticks passed over, guarded by this object. */
        private long fiveMsRun;
        private long fiveMsSkipped;

        Ticks(long start, int speed) {
            this.start = start;
            this.factor = Math.max(1, speed);
            stepped = speed != 1;
            held = speed == 0;
            anchorReal = start;
            next = held ? Long.MAX_VALUE : start + STEP;
        }

        private boolean fast() {
            return stepped || advanceTo > time;
        }

        synchronized boolean isHeld() {
            return held;
        }

        void release() {
            synchronized (this) {
                if (!held) {
                    return;
                }
                held = false;
                if (advanceTo > time) {
                    // The pacing goes on from the end of the advance under way (see advanceEnded).
                    anchorReal = advanceBegan;
                    anchorTime = advanceFrom;
                } else {
                    anchorReal = System.nanoTime();
                    anchorTime = time;
                }
                next = dueReal();
            }
            // The idling kernel thread looks at the new due time.
            getThreading().interruptOccurred();
        }

        synchronized long controllerNanos() {
            if (stepped) {
                return time;
            }
            if (advanceTo > time) {
                // The PC's time stands still for the clock while an advance runs: its steps move it.
                return advanceBegan - start + advanced + time - advanceFrom;
            }
            return System.nanoTime() - start + advanced;
        }

        /** The controller's time of the step last given. */
        synchronized long tickNanos() {
            return time;
        }

        /** When the step after {@link #time} falls due, guarded by this. */
        private long dueReal() {
            if (advanceTo > time) {
                return advanceBegan;
            }
            if (held) {
                return Long.MAX_VALUE;
            }
            return anchorReal + (time + STEP - anchorTime) / factor;
        }

        /** Set when an idling kernel thread first asks for the next tick: it serves them from now on. */
        private volatile boolean kernelIdles;

        @Override
        public long nextDue() {
            if (!kernelIdles) {
                kernelIdles = true;
            }
            long due = next;
            if (factor > 1 && due != Long.MAX_VALUE) {
                // Faster than the PC, a step falls due every 20 ms / speed (40 us at 500): an idle
                // waits for the steps a millisecond at least, and those that fell due meanwhile
                // follow at once, one per idle, instead of a wake-up of the kernel for each.
                long wait = due - System.nanoTime();
                if (wait > 0 && wait < MIN_WAIT_FAST) {
                    return due - wait + MIN_WAIT_FAST;
                }
            }
            return due;
        }

        @Override
        public void idleBegins(boolean kernel) {
            if (!advanceWaits) {
                return;
            }
            long now = time;
            BooleanSupplier until = stopWhen;
            if (until != null && kernel && now != lookedAt) {
                // Looked at by the idling kernel thread, at once after each step: the waiting
                // thread is woken once, when it holds, not after every step to look itself.
                lookedAt = now;
                boolean holds;
                try {
                    holds = until.getAsBoolean();
                } catch (RuntimeException e) {
                    stopFailure = e;
                    holds = true;
                }
                if (holds) {
                    synchronized (this) {
                        // The advance ends here (unless its last step had ended it already).
                        if (advanceTo > time) {
                            advanceTo = time;
                            advanceEnded(System.nanoTime());
                            next = dueReal();
                        }
                    }
                    stopped = true;
                }
            }
            idledAt = now;
            // Only the idle after the advance's last step wakes it: a wake-up for every step
            // would cost the advance a thread switch per tick.
            if (now >= awaitedIdle || stopped) {
                synchronized (idleSignal) {
                    idleSignal.notifyAll();
                }
            }
        }

        /** What ends the advance under way once it holds (null: its time alone). */
        private volatile BooleanSupplier stopWhen;
        /** The step after which {@link #stopWhen} was last looked at. Idling kernel thread only. */
        private long lookedAt = -1;
        /** {@link #stopWhen} held, or failed (then {@link #stopFailure}). */
        private volatile boolean stopped;
        private volatile RuntimeException stopFailure;

        @Override
        public void runDue() {
            long due = next;
            if (due != Long.MAX_VALUE && due - System.nanoTime() <= 0) {
                // Not when masked or another interrupt call runs: the unmask or that call's end
                // brings the tick (the idle ends at every interrupt call).
                gate.tryRun(serveCall);
            }
        }

        @Override
        public void runDueWithoutIdle() {
            long due = next;
            if (due == Long.MAX_VALUE || due - System.nanoTime() > 0) {
                return;
            }
            if (fast()) {
                return;
            }
            gate.tryRun(serveCall);
        }

        /**
         * Runs inside the gate: the steps due by now (speed 1), or one step (faster), each in
         * the order 5 ms, 20 ms, 1 s.
         */
        private void serve() {
            for (;;) {
                boolean second;
                boolean more;
                synchronized (this) {
                    long now = System.nanoTime();
                    long due = dueReal();
                    boolean advancing = advanceTo > time;
                    if (due == Long.MAX_VALUE || now - due < 0) {
                        next = due;
                        return;
                    }
                    if (!advancing && now - due > (stepped ? MAX_BEHIND_FAST : MAX_BEHIND)) {
                        // Too far behind: the pacing goes on from now.
                        anchorReal = now - STEP / factor;
                        anchorTime = time;
                    }
                    time += STEP;
                    if (advancing && advanceTo <= time) {
                        advanceEnded(now);
                    }
                    second = time % SECOND == 0;
                    fiveMsRun++;
                    fiveMsSkipped += FIVE_MS_PER_STEP - 1;
                    next = dueReal();
                    more = !fast();
                }
                timer5ms();
                timer20ms();
                if (second) {
                    timer1s();
                }
                if (!more) {
                    return;
                }
            }
        }

        /**
         * The advance under way gave its last step at {@code now}: the time stood still for the PC
         * meanwhile, but for the steps. The clock (speed 1) goes on from where the steps brought it,
         * and the pacing as it would have without the advance, its next step as far off as it was
         * when the advance began; so the clock and the steps keep in step after any number of
         * advances. Guarded by this.
         */
        private void advanceEnded(long now) {
            long pause = now - advanceBegan;
            long given = time - advanceFrom;
            anchorReal += pause;
            anchorTime += given;
            if (!stepped) {
                advanced += given - pause;
            }
        }

        /**
         * Runs the time forward by {@code nanos} and what earlier advances carried, or until
         * {@code cut} holds after a step; the time run.
         */
        long advanceCarrying(long nanos, BooleanSupplier cut) throws InterruptedException {
            long steps;
            long from;
            synchronized (this) {
                long asked = carried + Math.max(0, nanos);
                steps = asked / STEP;
                carried = asked - steps * STEP;
                from = time;
            }
            if (!runSteps(steps, cut)) {
                return steps * STEP;
            }
            synchronized (this) {
                return Math.min(steps * STEP, time - from);
            }
        }

        synchronized long carried() {
            return carried;
        }

        /**
         * Runs the time forward by {@code nanos} (in whole steps, the last one begun included), or
         * until {@code until} holds after a step (looked at by the idling kernel thread: it reads
         * values as a host call does while the kernel idles); true when it held.
         */
        boolean advance(long nanos, BooleanSupplier until) throws InterruptedException {
            return runSteps((Math.max(0, nanos) + STEP - 1) / STEP, until);
        }

        private boolean runSteps(long steps, BooleanSupplier until) throws InterruptedException {
            long target;
            synchronized (this) {
                stopped = false;
                stopFailure = null;
                lookedAt = time;
                // Written last: the idling thread that reads it sees the fields above as set here.
                stopWhen = until;
                target = Math.max(time, advanceTo) + steps * STEP;
                if (advanceTo <= time) {
                    advanceBegan = System.nanoTime();
                    advanceFrom = time;
                }
                advanceTo = target;
                next = advanceBegan;
                awaitedIdle = target;
                advanceWaits = true;
            }
            // The idling kernel thread looks at the new due time.
            getThreading().interruptOccurred();
            synchronized (idleSignal) {
                try {
                    while (idledAt < target && !stopped) {
                        idleSignal.wait();
                    }
                } finally {
                    stopWhen = null;
                    awaitedIdle = Long.MAX_VALUE;
                    advanceWaits = false;
                }
            }
            RuntimeException failure = stopFailure;
            if (failure != null) {
                throw failure;
            }
            return stopped;
        }

        synchronized long[] fiveMsCounts() {
            return new long[] {fiveMsRun, fiveMsSkipped};
        }

        /**
         * The timer thread: serves the ticks that are late, through the gate as any interrupt,
         * until a kernel thread idles (faster than speed 1 only an idle gives a tick).
         */
        void serveUntilTheKernelIdles() {
            while (!kernelIdles) {
                boolean late;
                long wait;
                synchronized (this) {
                    wait = fast() ? STEP : Math.max(next - System.nanoTime() + LATENESS, MS);
                }
                LockSupport.parkNanos(wait);
                synchronized (this) {
                    late = !kernelIdles && !fast() && next - System.nanoTime() < -LATENESS;
                }
                if (late) {
                    gate.run(serveCall);
                }
            }
        }
    }

    /**
     * The 5 ms ticks so far: {run as a call of the library, passed over by the tickless idle}.
     * Their sum is the number of 5 ms periods since the ticks began (give or take the one due).
     */
    public long[] getTimer5msCounts() {
        Ticks current = currentTicks();
        return current != null ? current.fiveMsCounts() : new long[2];
    }

    /**
     * Whether the calling thread runs an interrupt call (a tick, received bytes): the library
     * refuses its host calls there (IllegalStateException), since a mask of the kernel's or of
     * another host call waits for the interrupt call to end while the host call waits for them.
     */
    public boolean isInInterruptCall() {
        return gate.isCalling();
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
