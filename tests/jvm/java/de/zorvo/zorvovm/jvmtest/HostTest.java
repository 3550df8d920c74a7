package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.InterruptGate;
import de.zorvo.zorvovm.platform.Threading;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/** The host's interrupt gate and idling, without the library. */
public final class HostTest {
    private HostTest() {}

    /** Gives the tests the idle of a thread that is not a kernel thread. */
    static final class IdleThreading extends Threading {
        void idle(long ticks) {
            enterIdleModeInternal(null, ticks);
        }
    }

    static Thread start(Runnable body) {
        Thread thread = new Thread(body);
        thread.setDaemon(true);
        thread.start();
        return thread;
    }

    static boolean joined(Thread thread, long millis) throws InterruptedException {
        thread.join(millis);
        return !thread.isAlive();
    }

    static void maskHoldsInterruptCalls() throws InterruptedException {
        InterruptGate gate = new InterruptGate(() -> {});
        AtomicBoolean ran = new AtomicBoolean();
        gate.setEnabled(false);
        gate.setEnabled(false);
        Thread caller = start(() -> gate.run(() -> ran.set(true)));
        Thread.sleep(100);
        Check.that(!ran.get(), "an interrupt call waits while masked");
        gate.setEnabled(true);
        Check.that(joined(caller, 5000) && ran.get(), "the held interrupt call runs once unmasked");
    }

    static void maskWaitsForRunningCall() throws InterruptedException {
        InterruptGate gate = new InterruptGate(() -> {});
        CountDownLatch entered = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        AtomicBoolean callFinished = new AtomicBoolean();
        AtomicBoolean finishedBeforeMask = new AtomicBoolean();
        Thread caller = start(() -> gate.run(() -> {
            entered.countDown();
            try {
                release.await();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            callFinished.set(true);
        }));
        Check.that(entered.await(5, TimeUnit.SECONDS), "the interrupt call runs");
        Thread masker = start(() -> {
            gate.setEnabled(false);
            finishedBeforeMask.set(callFinished.get());
        });
        Thread.sleep(100);
        Check.that(masker.isAlive(), "a mask waits while an interrupt call runs");
        release.countDown();
        Check.that(joined(masker, 5000) && finishedBeforeMask.get(), "the mask returns after the call finished");
        caller.join(5000);
        gate.setEnabled(true);
    }

    static void callsRunOneAtATime() throws InterruptedException {
        AtomicLong after = new AtomicLong();
        InterruptGate gate = new InterruptGate(after::incrementAndGet);
        AtomicInteger inside = new AtomicInteger();
        AtomicInteger most = new AtomicInteger();
        Thread[] callers = new Thread[4];
        for (int i = 0; i < callers.length; i++) {
            callers[i] = start(() -> {
                for (int n = 0; n < 500; n++) {
                    gate.run(() -> {
                        most.accumulateAndGet(inside.incrementAndGet(), Math::max);
                        Thread.onSpinWait();
                        inside.decrementAndGet();
                    });
                }
            });
        }
        boolean all = true;
        for (Thread caller : callers) {
            all &= joined(caller, 10_000);
        }
        Check.that(all, "concurrent interrupt calls all finish");
        Check.equal(1, most.get(), "interrupt calls run one at a time");
        Check.equal(2000, after.get(), "the after-call hook runs once per call");
    }

    static void callMayMaskForItself() throws InterruptedException {
        InterruptGate gate = new InterruptGate(() -> {});
        Thread caller = start(() -> gate.run(() -> {
            gate.setEnabled(false);
            gate.setEnabled(true);
        }));
        Check.that(joined(caller, 5000), "an interrupt call that masks for itself does not deadlock");
    }

    static void idleEndsByDeadline() {
        IdleThreading threading = new IdleThreading();
        long begin = System.nanoTime();
        threading.idle(50_000);
        long millis = (System.nanoTime() - begin) / 1_000_000;
        Check.that(millis >= 50 && millis < 2000, "an idle of 50 ms ends by its deadline (" + millis + " ms)");
        begin = System.nanoTime();
        threading.idle(0);
        Check.that(System.nanoTime() - begin < 50_000_000, "an idle of 0 returns at once");
    }

    static void idleEndsAfterInterrupt(long ticks) throws InterruptedException {
        IdleThreading threading = new IdleThreading();
        Thread idler = start(() -> threading.idle(ticks));
        Thread.sleep(100);
        Check.that(idler.isAlive(), "an idle of " + ticks + " waits");
        InterruptGate gate = new InterruptGate(threading::interruptOccurred);
        gate.run(() -> {});
        Check.that(joined(idler, 2000), "an idle of " + ticks + " ends after an interrupt call");
    }

    public static void main(String[] args) throws InterruptedException {
        maskHoldsInterruptCalls();
        maskWaitsForRunningCall();
        callsRunOneAtATime();
        callMayMaskForItself();
        idleEndsByDeadline();
        idleEndsAfterInterrupt(-1);
        idleEndsAfterInterrupt(60_000_000);
        Check.finish();
    }
}
