package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.WindowAccess;
import de.zorvo.zorvovm.platform.InterruptGate;
import de.zorvo.zorvovm.platform.Threading;

import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/** The host's interrupt gate and idling, and its probe of a display server, without the library. */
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

    /** Waits for the latch; an interrupt ends the wait and is kept. */
    static void awaitQuietly(CountDownLatch latch) {
        try {
            latch.await();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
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
        Check.that(joined(caller, 30_000) && ran.get(), "the held interrupt call runs once unmasked");
    }

    static void maskWaitsForRunningCall() throws InterruptedException {
        InterruptGate gate = new InterruptGate(() -> {});
        CountDownLatch entered = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        AtomicBoolean callFinished = new AtomicBoolean();
        AtomicBoolean finishedBeforeMask = new AtomicBoolean();
        Thread caller = start(() -> gate.run(() -> {
            entered.countDown();
            awaitQuietly(release);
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
        Check.that(joined(masker, 30_000) && finishedBeforeMask.get(), "the mask returns after the call finished");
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
        Check.that(joined(caller, 30_000), "an interrupt call that masks for itself does not deadlock");
    }

    static void idleEndsByDeadline() {
        IdleThreading threading = new IdleThreading();
        long begin = System.nanoTime();
        threading.idle(50_000);
        long millis = (System.nanoTime() - begin) / 1_000_000;
        Check.that(millis >= 50 && millis < 10_000, "an idle of 50 ms ends by its deadline (" + millis + " ms)");
        begin = System.nanoTime();
        threading.idle(0);
        Check.that(System.nanoTime() - begin < 1_000_000_000L, "an idle of 0 returns at once");
    }

    static void idleEndsAfterInterrupt(long ticks) throws InterruptedException {
        IdleThreading threading = new IdleThreading();
        Thread idler = start(() -> threading.idle(ticks));
        Thread.sleep(100);
        Check.that(idler.isAlive(), "an idle of " + ticks + " waits");
        InterruptGate gate = new InterruptGate(threading::interruptOccurred);
        gate.run(() -> {});
        Check.that(joined(idler, 30_000), "an idle of " + ticks + " ends after an interrupt call");
    }

    /** A tick source with one tick at a fixed time, run through a gate like the host's. */
    static final class OneTick implements Threading.TickSource {
        final InterruptGate gate;
        volatile long due;
        final AtomicLong servedAt = new AtomicLong();
        final AtomicInteger tries = new AtomicInteger();

        OneTick(Threading threading, long due) {
            this.gate = new InterruptGate(threading::interruptOccurred);
            this.due = due;
        }

        @Override
        public long nextDue() {
            return due;
        }

        @Override
        public void runDue() {
            if (due - System.nanoTime() <= 0) {
                tries.incrementAndGet();
                gate.tryRun(() -> {
                    servedAt.set(System.nanoTime());
                    due = Long.MAX_VALUE;
                });
            }
        }
    }

    static void idleServesTicks() {
        // A tick due well before the end of an idle is served at its time and ends the idle.
        IdleThreading threading = new IdleThreading();
        long begin = System.nanoTime();
        OneTick tick = new OneTick(threading, begin + 30_000_000);
        threading.setTickSource(tick);
        threading.idle(2_000_000);
        long ended = System.nanoTime();
        Check.that(tick.servedAt.get() - begin >= 30_000_000, "a tick is served at its due time, not before");
        Check.that(ended - begin < 1_900_000_000L, "a tick served by the idle ends it before its deadline ("
                + (ended - begin) / 1_000_000 + " ms)");
        // One due shortly before the end waits for the end: one wake-up serves both. Due 1 ms
        // before the end as the idle begins; a thread held up between that and the idle's own look
        // at the clock (a busy machine) moves the end away, so a few tries are made.
        boolean atEnd = false;
        for (int attempt = 0; attempt < 5 && !atEnd; attempt++) {
            OneTick late = new OneTick(threading, Long.MAX_VALUE);
            AtomicLong idleBegun = new AtomicLong();
            threading.setTickSource(new Threading.TickSource() {
                @Override
                public long nextDue() {
                    return late.nextDue();
                }

                @Override
                public void runDue() {
                    late.runDue();
                }

                @Override
                public void idleBegins(boolean kernel) {
                    idleBegun.set(System.nanoTime());
                    late.due = idleBegun.get() + 49_000_000;
                }
            });
            threading.idle(50_000);
            atEnd = late.servedAt.get() - idleBegun.get() >= 50_000_000;
        }
        Check.that(atEnd, "a tick due just before the end is served at the end");
        // An idle without limit serves the ticks as they fall due.
        begin = System.nanoTime();
        tick = new OneTick(threading, begin + 20_000_000);
        threading.setTickSource(tick);
        threading.idle(-1);
        Check.that(tick.servedAt.get() - begin >= 20_000_000, "an idle without limit ends with a tick it served");
        // A tick the gate will not take (masked) is not tried again and again; the idle ends
        // at its deadline.
        begin = System.nanoTime();
        tick = new OneTick(threading, begin + 5_000_000);
        tick.gate.setEnabled(false);
        threading.setTickSource(tick);
        threading.idle(60_000);
        long millis = (System.nanoTime() - begin) / 1_000_000;
        Check.that(millis >= 60 && tick.servedAt.get() == 0, "a masked tick waits; the idle ends at its deadline");
        Check.that(tick.tries.get() <= 2, "a masked tick is tried at most twice (" + tick.tries.get() + ")");
        // An idle of no time (passes that follow each other at once) runs a tick that fell due
        // and returns at once; one not yet due stays.
        tick = new OneTick(threading, System.nanoTime() - 1);
        threading.setTickSource(tick);
        threading.idle(0);
        Check.that(tick.servedAt.get() != 0, "an idle of no time runs a tick that fell due");
        tick = new OneTick(threading, System.nanoTime() + 60_000_000_000L);
        threading.setTickSource(tick);
        begin = System.nanoTime();
        threading.idle(0);
        Check.that(tick.servedAt.get() == 0 && System.nanoTime() - begin < 1_000_000_000L,
                "an idle of no time leaves a tick not due and does not wait for it");
        threading.setTickSource(null);
    }

    static void gateTryRunNeverWaits() throws InterruptedException {
        AtomicInteger after = new AtomicInteger();
        InterruptGate gate = new InterruptGate(after::incrementAndGet);
        AtomicBoolean ran = new AtomicBoolean();
        Check.that(gate.tryRun(() -> ran.set(true)) && ran.get() && after.get() == 1,
                "an unmasked gate runs a call at once");
        gate.setEnabled(false);
        Check.that(!gate.tryRun(() -> ran.set(false)) && ran.get() && after.get() == 1,
                "a masked gate refuses the call without waiting");
        gate.setEnabled(true);
        CountDownLatch entered = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        Thread caller = start(() -> gate.run(() -> {
            entered.countDown();
            awaitQuietly(release);
        }));
        entered.await(5, TimeUnit.SECONDS);
        Check.that(!gate.tryRun(() -> ran.set(false)) && ran.get(), "a busy gate refuses the call without waiting");
        release.countDown();
        Check.that(joined(caller, 30_000), "the running call ends");
    }

    /** The host object's ticks, counted instead of run in a library. */
    static final class TickController extends Controller {
        final IdleThreading idle = new IdleThreading();
        final AtomicInteger ticks20ms = new AtomicInteger();
        volatile Thread servedOn;

        @Override
        public Threading getThreading() {
            return idle;
        }

        @Override
        protected void timer5ms() {}

        @Override
        protected void timer20ms() {
            ticks20ms.incrementAndGet();
            servedOn = Thread.currentThread();
        }

        @Override
        protected void timer1s() {}
    }

    static boolean timerThreadAlive() {
        return Thread.getAllStackTraces().keySet().stream().anyMatch(t -> t.getName().equals("zvm-timer"));
    }

    static void ticksWithoutAWatchdog() {
        TickController controller = new TickController();
        controller.initializationCompleted();
        Check.that(Check.eventually(2000, () -> controller.ticks20ms.get() > 0),
                "before a kernel thread idles, the timer thread serves the ticks");
        // A kernel thread idles: from now on the idles and the unmasks serve the ticks.
        controller.idle.idle(1000);
        Check.that(Check.eventually(2000, () -> !timerThreadAlive()), "the timer thread ends once a kernel thread idled");
        int before = controller.ticks20ms.get();
        // Nothing idles or unmasks for three ticks' time: no thread wakes up for them.
        Check.sleep(60);
        Check.equal(before, controller.ticks20ms.get(), "no thread wakes up for the ticks by itself");
        controller.setInterruptsEnabled(false);
        controller.setInterruptsEnabled(true);
        Check.that(controller.ticks20ms.get() > before && controller.servedOn == Thread.currentThread(),
                "an unmask runs the ticks that fell due, on the unmasking thread");
    }

    /**
     * The probe of a display server behind a refused window: one that answers is found, and one
     * whose host drops the connection's packets (a listener with its backlog full, as a firewall
     * does) is given up within seconds, not after the minutes of the system's connect.
     */
    static void displayProbe() throws IOException, InterruptedException {
        InetAddress loopback = InetAddress.getLoopbackAddress();
        // A display number whose TCP port is free; a listener of a backlog of one.
        ServerSocket server = null;
        for (int number = 200; server == null && number < 10_000; number += 37) {
            try {
                server = new ServerSocket(6000 + number, 1, loopback);
            } catch (IOException e) {
                // In use: the next.
            }
        }
        Check.that(server != null, "a free display port");
        String display = loopback.getHostAddress() + ":" + (server.getLocalPort() - 6000);
        ServerSocket listening = server;
        // It answers: the server takes the connection and replies to its opening.
        Thread answering = start(() -> {
            try (Socket peer = listening.accept()) {
                peer.getInputStream().readNBytes(12);
                peer.getOutputStream().write(0);
            } catch (IOException e) {
                // The probe tells.
            }
        });
        Check.that(WindowAccess.displayServerRuns(display), "a display server that answers is found");
        Check.that(joined(answering, 30_000), "the server answered");
        // It takes no more: connections fill its backlog, and the system drops the next ones' packets.
        List<Socket> waiting = new ArrayList<>();
        try {
            for (boolean full = false; !full && waiting.size() < 16; ) {
                Socket filling = new Socket();
                waiting.add(filling);
                try {
                    filling.connect(listening.getLocalSocketAddress(), 1000);
                } catch (SocketTimeoutException e) {
                    full = true;
                }
            }
            AtomicInteger found = new AtomicInteger(-1);
            Thread probe = start(() -> found.set(WindowAccess.displayServerRuns(display) ? 1 : 0));
            // The system's connect holds for minutes; the probe's limit is seconds.
            Check.that(joined(probe, 60_000) && found.get() == 0, "a display server that takes no connection is"
                    + " given up within its limit");
        } finally {
            for (Socket each : waiting) {
                each.close();
            }
            listening.close();
        }
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        maskHoldsInterruptCalls();
        maskWaitsForRunningCall();
        callsRunOneAtATime();
        callMayMaskForItself();
        idleEndsByDeadline();
        idleEndsAfterInterrupt(-1);
        idleEndsAfterInterrupt(60_000_000);
        idleServesTicks();
        gateTryRunNeverWaits();
        ticksWithoutAWatchdog();
        displayProbe();
        Check.finish();
    }
}
