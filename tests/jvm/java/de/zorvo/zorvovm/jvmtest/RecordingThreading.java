package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.Threading;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicLong;

/** The host's Threading, counting what the library asks of it. */
public class RecordingThreading extends Threading {
    public final AtomicLong starts = new AtomicLong();
    public final AtomicLong switches = new AtomicLong();
    public final AtomicLong kernelIdles = new AtomicLong();
    /** Idles of at least 10 ms that ended 3 ms or more before their limit. */
    public final AtomicLong earlyIdles = new AtomicLong();
    /** Idles that ended a second or more after their limit. */
    public final AtomicLong lateIdles = new AtomicLong();
    public final Map<Long, AtomicLong> startsByBlock = new ConcurrentHashMap<>();

    @Override
    protected void startThreadInternal(ZvmThread from, long block) {
        starts.incrementAndGet();
        startsByBlock.computeIfAbsent(block, b -> new AtomicLong()).incrementAndGet();
        super.startThreadInternal(from, block);
    }

    @Override
    protected void resumeThreadInternal(ZvmThread from, ZvmThread to) {
        if (from != to) {
            switches.incrementAndGet();
        }
        super.resumeThreadInternal(from, to);
    }

    @Override
    protected void enterIdleModeInternal(ZvmThread from, long ticks) {
        if (from != null && from.getThread() == Thread.currentThread()) {
            kernelIdles.incrementAndGet();
        }
        long begin = System.nanoTime();
        super.enterIdleModeInternal(from, ticks);
        long micros = (System.nanoTime() - begin) / 1000;
        if (ticks >= 10_000 && micros <= ticks - 3_000) {
            earlyIdles.incrementAndGet();
        }
        if (ticks > 0 && micros >= ticks + 1_000_000) {
            lateIdles.incrementAndGet();
        }
    }

    /** True when the calling Java thread is the one that runs the running kernel thread. */
    public static boolean onRunningKernelThread() {
        ZvmThread running = nativeGetJniCurrentThreadObject();
        return running != null && running.getThread() == Thread.currentThread();
    }
}
