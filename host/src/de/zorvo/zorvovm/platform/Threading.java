package de.zorvo.zorvovm.platform;

import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.LockSupport;
import java.util.concurrent.locks.ReentrantLock;

/**
 * Runs the controller's kernel threads: each on a Java thread of its own, one at a time.
 *
 * <p>The library's scheduler decides which kernel thread runs; these methods carry the
 * decision out. A thread that hands over (start, resume) blocks until some thread resumes it
 * again, unless it passes {@code null} as itself: the thread inside {@code nativeRun} and a
 * thread whose entry returned do so, and go on at once. Idling blocks the running thread until
 * its deadline or until an interrupt call has come in since it last returned from here.
 */
public class Threading {
    /** Guards {@link #interruptCame}. */
    private final ReentrantLock lock = new ReentrantLock();

    /**
     * Signalled after every interrupt call for a second idling thread (see {@link #await}). A
     * thread waiting for its turn waits apart, so that an interrupt call wakes none of them.
     */
    private final Condition interruptCame = lock.newCondition();

    /** Threads waiting on {@link #interruptCame}. */
    private final AtomicInteger conditionWaiters = new AtomicInteger();

    /** The Java thread that idles now, parked until its deadline or an interrupt call. */
    private final AtomicReference<Thread> idler = new AtomicReference<>();

    /**
     * The kernel thread that may run. Each waiting thread parks by itself and is unparked alone
     * when its turn comes: a wake-up of every waiting thread at every hand-over cost each of them a
     * thread switch for nothing.
     */
    private volatile ZvmThread turn;

    /** Interrupt calls so far. */
    private final AtomicLong interrupts = new AtomicLong();

    /** The host side of one kernel thread. */
    public static final class ZvmThread {
        private final Threading threading;
        private final long block;
        private final Thread thread;
        /** The interrupt count when this thread last returned from a switch or an idle. */
        private long interruptsSeen;

        ZvmThread(Threading threading, long block, Spare spare) {
            this.threading = threading;
            this.block = block;
            this.thread = spare.thread;
            spare.begin(this);
        }

        /** The Java thread that runs this kernel thread. */
        public Thread getThread() {
            return thread;
        }

        private void body() {
            threading.awaitTurn(this);
            // Returns only when the kernel thread's entry returned and it handed over.
            nativeStartThread(block);
        }

        private native void nativeStartThread(long block);

        /** The host object of the kernel thread with this control block, or null. */
        public static native ZvmThread nativeGetJniObject(long block);
    }

    /** The control block address of the kernel's current thread (0 before any exists). */
    public static native long nativeGetCurrentThread();

    /** The host object of the running kernel thread, null before the first switch. */
    public static native ZvmThread nativeGetJniCurrentThreadObject();

    /** The calling thread's JNIEnv pointer. */
    public static native long nativeGetEnv();

    /**
     * A Java thread started beforehand that waits to run a kernel thread: a kernel thread's start
     * hands the processor over at once and cannot fail, so the thread it runs on exists before.
     */
    static final class Spare {
        final Thread thread;
        private volatile ZvmThread kernel;

        /** Starts the thread; an OutOfMemoryError when the system refuses it. */
        Spare() {
            thread = new Thread(this::await, "zvm-kernel-spare");
            // Kernel threads never end by themselves; they must not keep the JVM alive.
            thread.setDaemon(true);
            thread.start();
        }

        private void await() {
            ZvmThread assigned;
            while ((assigned = kernel) == null) {
                LockSupport.park(this);
            }
            // Named by itself, so that the system shows the name too.
            thread.setName("zvm-kernel-" + Long.toHexString(assigned.block));
            assigned.body();
        }

        void begin(ZvmThread assigned) {
            kernel = assigned;
            LockSupport.unpark(thread);
        }
    }

    /** The threads of the next kernel threads' starts. */
    private final java.util.ArrayDeque<Spare> spares = new java.util.ArrayDeque<>();
    /** Runs when the system refuses a new thread (null: nobody listens). */
    private volatile Runnable refused;

    /**
     * {@code action} runs (on the thread that found it) when the system refuses a thread the
     * controller needs later, a kernel thread's or another: the kernel threads that run go on,
     * and the host can still stop in order. It must not wait.
     */
    public void onRefusedThread(Runnable action) {
        refused = action;
    }

    /** Whether the error is the JVM's refusal of a new thread (not a full heap). */
    public static boolean refused(OutOfMemoryError e) {
        return e.getMessage() != null && e.getMessage().contains("native thread");
    }

    /** The system refused a thread the controller needs ({@link #onRefusedThread}). */
    public void threadRefused() {
        Runnable action = refused;
        if (action != null) {
            action.run();
        }
    }

    /**
     * Starts the threads of the next {@code count} kernel threads' starts beforehand (as many as
     * the controller starts with, and one): a system that refuses a thread later leaves the
     * kernel whole, so that the host can still save and stop. An OutOfMemoryError when the system
     * refuses one now.
     */
    public void prepareThreads(int count) {
        synchronized (spares) {
            while (spares.size() < count) {
                spares.add(new Spare());
            }
        }
    }

    /** First run of a kernel thread: a Java thread started beforehand calls into its entry. */
    protected void startThreadInternal(ZvmThread from, long block) {
        Spare ready;
        synchronized (spares) {
            ready = spares.poll();
        }
        ZvmThread next = new ZvmThread(this, block, ready != null ? ready : new Spare());
        turn = next;
        LockSupport.unpark(next.thread);
        try {
            synchronized (spares) {
                spares.add(new Spare());
            }
        } catch (OutOfMemoryError e) {
            threadRefused();
        }
        if (from != null) {
            awaitTurn(from);
        }
    }

    /** Lets {@code to} run and blocks {@code from} until it is resumed itself. */
    protected void resumeThreadInternal(ZvmThread from, ZvmThread to) {
        if (from == to) {
            // The everyday path: the scheduler chose the thread that asked.
            if (from != null) {
                from.interruptsSeen = interrupts.get();
            }
            return;
        }
        if (to == null) {
            throw new IllegalArgumentException("no kernel thread to resume");
        }
        turn = to;
        LockSupport.unpark(to.thread);
        if (from != null) {
            awaitTurn(from);
        }
    }

    /**
     * The host's timer ticks, run by an idling kernel thread: a thread that wakes up every
     * millisecond anyway serves the ticks on its way, instead of a timer thread of their own
     * waking up (and waking it) every few milliseconds.
     */
    public interface TickSource {
        /**
         * {@link System#nanoTime} at which the next tick falls due that an idle must wake up for;
         * Long.MAX_VALUE for none.
         */
        long nextDue();

        /** Runs the ticks due by now through the interrupt gate, unless it is masked or busy. */
        void runDue();

        /**
         * The same from a kernel thread that does not idle (a yield, an unmask): by default as
         * {@link #runDue}; a source that gives a tick only to an idle gives none here.
         */
        default void runDueWithoutIdle() {
            runDue();
        }

        /**
         * An idle begins: every thread that the ticks given so far made ready has run. {@code kernel}
         * tells whether the idling thread is a kernel thread (it may then read the controller's
         * values: the kernel is idle, and each read goes through the host-call gate as a host
         * thread's does).
         */
        default void idleBegins(boolean kernel) {}
    }

    /** A tick that falls due at most this long before an idle's deadline waits for it. */
    private static final long TICK_TOLERANCE_NANOS = 2_000_000;

    private volatile TickSource tickSource;

    /** The idle of the library's HOST_IDLE_NO_LIMIT: it ends only with an interrupt call. */
    public static final long IDLE_NO_LIMIT = -1;

    /** Idles begun so far: the kernel had no thread to run at each. */
    private final AtomicLong idles = new AtomicLong();

    /**
     * How many idles the kernel has begun. An idle that begins after an event was posted comes
     * after every thread that waited for it ran (the kernel idles only when none is ready).
     */
    public long getIdleCount() {
        return idles.get();
    }

    /** The ticks that idling threads serve from now on (null: none). */
    public void setTickSource(TickSource source) {
        tickSource = source;
    }

    /**
     * Blocks the running kernel thread for at most {@code ticks} microseconds ({@link #IDLE_NO_LIMIT}),
     * or less when an interrupt call has come in since it last returned from a switch or an
     * idle: that call may have made a thread runnable after the scheduler looked. Ticks of the
     * tick source that fall due are run on the way: at the end of the idle, or at their due time
     * when that lies well before the end. (Not before the idle: a tick run there would end it at
     * once and cost the kernel another round.) An idle of no time only runs the ticks due.
     */
    protected void enterIdleModeInternal(ZvmThread from, long ticks) {
        TickSource source = tickSource;
        if (ticks == 0) {
            // A yield: no wait, but a tick that fell due is run now, so that passes that follow
            // each other at once still see their ticks.
            if (source != null) {
                source.runDueWithoutIdle();
            }
            return;
        }
        idles.incrementAndGet();
        if (source != null) {
            source.idleBegins(from != null);
        }
        long seen = from != null ? from.interruptsSeen : interrupts.get();
        // IDLE_NO_LIMIT, any other negative number and one too long to count all wait for an interrupt.
        boolean endless = ticks < 0 || ticks > Long.MAX_VALUE / 2000;
        long deadline = endless ? 0 : System.nanoTime() + ticks * 1000;
        boolean interrupted = false;
        // Cleared when the gate would not take a due tick (masked or busy): the idle then waits
        // for its end or an interrupt call instead of trying again and again.
        boolean serveTicks = source != null;
        while (interrupts.get() == seen) {
            boolean limited = !endless;
            long wakeAt = deadline;
            long due = serveTicks ? source.nextDue() : Long.MAX_VALUE;
            if (due != Long.MAX_VALUE && (endless || due - deadline < -TICK_TOLERANCE_NANOS)) {
                limited = true;
                wakeAt = due;
            }
            interrupted |= await(seen, limited, wakeAt);
            if (interrupts.get() != seen) {
                break;
            }
            if (serveTicks) {
                // A tick run now counts as an interrupt call: the loop ends.
                source.runDue();
                serveTicks = source.nextDue() - System.nanoTime() > 0;
            }
            if (!endless && System.nanoTime() - deadline >= 0) {
                break;
            }
        }
        if (from != null) {
            from.interruptsSeen = interrupts.get();
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Waits until the interrupt count differs from {@code seen}, or until {@code wakeAt} when
     * {@code limited}. The idling thread parks and is unparked by the interrupt call; a second
     * thread idling at the same time waits on the condition instead. True when a Java interrupt
     * came in meanwhile (it does not end the wait).
     */
    private boolean await(long seen, boolean limited, long wakeAt) {
        Thread self = Thread.currentThread();
        boolean interrupted = false;
        if (idler.compareAndSet(null, self)) {
            try {
                while (interrupts.get() == seen) {
                    if (limited) {
                        long left = wakeAt - System.nanoTime();
                        if (left <= 0) {
                            break;
                        }
                        LockSupport.parkNanos(this, left);
                    } else {
                        LockSupport.park(this);
                    }
                    // A park returns at once while the interrupt status is set.
                    interrupted |= Thread.interrupted();
                }
            } finally {
                idler.set(null);
            }
            return interrupted;
        }
        lock.lock();
        conditionWaiters.incrementAndGet();
        try {
            while (interrupts.get() == seen) {
                if (!limited) {
                    interruptCame.awaitUninterruptibly();
                    continue;
                }
                long left = wakeAt - System.nanoTime();
                if (left <= 0) {
                    break;
                }
                try {
                    interruptCame.awaitNanos(left);
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
        } finally {
            conditionWaiters.decrementAndGet();
            lock.unlock();
        }
        return interrupted;
    }

    /** Called after every interrupt call: ends the current idle early. */
    public void interruptOccurred() {
        interrupts.incrementAndGet();
        Thread waiting = idler.get();
        if (waiting != null) {
            LockSupport.unpark(waiting);
        }
        if (conditionWaiters.get() > 0) {
            lock.lock();
            try {
                interruptCame.signalAll();
            } finally {
                lock.unlock();
            }
        }
    }

    private void awaitTurn(ZvmThread self) {
        boolean interrupted = false;
        // A kernel thread must not run out of turn, so Java interrupts do not end the wait (a park
        // returns at once while the interrupt status is set: it is kept aside until the turn came).
        while (turn != self) {
            LockSupport.park(this);
            interrupted |= Thread.interrupted();
        }
        self.interruptsSeen = interrupts.get();
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }
}
