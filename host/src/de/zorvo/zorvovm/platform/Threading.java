package de.zorvo.zorvovm.platform;

import java.util.concurrent.locks.Condition;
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
    /** Guards {@link #turn} and {@link #interrupts}. */
    private final ReentrantLock lock = new ReentrantLock();

    /** Signalled when the turn passes and after every interrupt call. */
    private final Condition changed = lock.newCondition();

    /** The kernel thread that may run. */
    private ZvmThread turn;

    /** Interrupt calls so far; read without the lock on the everyday path. */
    private volatile long interrupts;

    /** The host side of one kernel thread. */
    public static final class ZvmThread {
        private final Threading threading;
        private final long block;
        private final Thread thread;
        /** The interrupt count when this thread last returned from a switch or an idle. */
        private long interruptsSeen;

        ZvmThread(Threading threading, long block) {
            this.threading = threading;
            this.block = block;
            this.thread = new Thread(this::body, "zvm-kernel-" + Long.toHexString(block));
            // Kernel threads never end by themselves; they must not keep the JVM alive.
            thread.setDaemon(true);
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

    /** First run of a kernel thread: a new Java thread calls into its entry. */
    protected void startThreadInternal(ZvmThread from, long block) {
        ZvmThread next = new ZvmThread(this, block);
        lock.lock();
        try {
            turn = next;
        } finally {
            lock.unlock();
        }
        next.thread.start();
        if (from != null) {
            awaitTurn(from);
        }
    }

    /** Lets {@code to} run and blocks {@code from} until it is resumed itself. */
    protected void resumeThreadInternal(ZvmThread from, ZvmThread to) {
        if (from == to) {
            // The everyday path: the scheduler chose the thread that asked.
            if (from != null) {
                from.interruptsSeen = interrupts;
            }
            return;
        }
        if (to == null) {
            throw new IllegalArgumentException("no kernel thread to resume");
        }
        lock.lock();
        try {
            turn = to;
            changed.signalAll();
        } finally {
            lock.unlock();
        }
        if (from != null) {
            awaitTurn(from);
        }
    }

    /**
     * Blocks the running kernel thread for at most {@code ticks} microseconds (-1: no limit),
     * or less when an interrupt call has come in since it last returned from a switch or an
     * idle: that call may have made a thread runnable after the scheduler looked.
     */
    protected void enterIdleModeInternal(ZvmThread from, long ticks) {
        if (ticks == 0) {
            return;
        }
        boolean endless = ticks < 0 || ticks > Long.MAX_VALUE / 1000;
        long left = endless ? Long.MAX_VALUE : ticks * 1000;
        boolean interrupted = false;
        lock.lock();
        try {
            long seen = from != null ? from.interruptsSeen : interrupts;
            while (interrupts == seen && left > 0) {
                if (endless) {
                    changed.awaitUninterruptibly();
                    continue;
                }
                long end = System.nanoTime() + left;
                try {
                    left = changed.awaitNanos(left);
                } catch (InterruptedException e) {
                    // The idle goes on; the thread gets its interrupt status back afterwards.
                    interrupted = true;
                    left = end - System.nanoTime();
                }
            }
            if (from != null) {
                from.interruptsSeen = interrupts;
            }
        } finally {
            lock.unlock();
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Called after every interrupt call: ends the current idle early. */
    public void interruptOccurred() {
        lock.lock();
        try {
            interrupts++;
            changed.signalAll();
        } finally {
            lock.unlock();
        }
    }

    private void awaitTurn(ZvmThread self) {
        lock.lock();
        try {
            // A kernel thread must not run out of turn, so Java interrupts do not end the wait.
            while (turn != self) {
                changed.awaitUninterruptibly();
            }
            self.interruptsSeen = interrupts;
        } finally {
            lock.unlock();
        }
    }
}
