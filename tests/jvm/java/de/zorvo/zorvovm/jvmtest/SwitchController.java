package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.Threading;

import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/**
 * A host object for the test library: its native starts the platform with extra kernel threads
 * that switch thousands of times. Every precision-timer call (each kernel thread makes them on
 * every switch) checks that no other kernel thread is inside at the same time.
 */
public class SwitchController extends Controller {
    final RecordingThreading threading = new RecordingThreading();
    final AtomicInteger inside = new AtomicInteger();
    final AtomicInteger mostInside = new AtomicInteger();
    /** Calls from a kernel thread's Java thread that is not the running kernel thread's. */
    final AtomicLong strayCalls = new AtomicLong();
    final Set<Thread> kernelThreads = ConcurrentHashMap.newKeySet();

    /** Binds, starts the platform, adds the test threads and starts the kernel. */
    native int nativeRunSwitchTest(int rounds);

    static native long nativeRounds();

    static native long nativeOverlaps();

    static native long nativeSleeperWakeUps();

    static native long nativeFinisherRuns();

    static native long nativeFinisherBlock();

    @Override
    public Threading getThreading() {
        return threading;
    }

    @Override
    public long getPrecisionTimer() {
        int now = inside.incrementAndGet();
        mostInside.accumulateAndGet(now, Math::max);
        Thread self = Thread.currentThread();
        if (self.getName().startsWith("zvm-kernel-")) {
            kernelThreads.add(self);
            if (!RecordingThreading.onRunningKernelThread()) {
                strayCalls.incrementAndGet();
            }
        }
        long time = super.getPrecisionTimer();
        inside.decrementAndGet();
        return time;
    }
}
