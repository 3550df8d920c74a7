package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;

import java.util.concurrent.atomic.AtomicLong;

/**
 * The whole start-up in the Java host, then some seconds of the main cycle (5 unless given): the
 * 20 ms and 1 s ticks arrive at their rates, each one reaches the work of a pass, and the idle
 * controller runs a pass for each tick rather than one every millisecond.
 */
public final class CycleTest {
    static final class TickCounter extends Controller {
        final AtomicLong ticks20ms = new AtomicLong();
        final AtomicLong ticks1s = new AtomicLong();
        /**
         * 20 ms ticks that the host ran right after the one before, catching up after its own
         * thread got no processor for a while (a loaded machine): two ticks between two passes,
         * which the controller sees as one.
         */
        final AtomicLong caughtUp20ms = new AtomicLong();
        private long last20ms;

        @Override
        protected void timer20ms() {
            super.timer20ms();
            long now = System.nanoTime();
            if (ticks20ms.getAndIncrement() > 0 && now - last20ms < 5_000_000) {
                caughtUp20ms.incrementAndGet();
            }
            last20ms = now;
        }

        @Override
        protected void timer1s() {
            super.timer1s();
            ticks1s.incrementAndGet();
        }
    }

    /**
     * {passes, bus tasks, passes with 20-ms work, passes with one-second work, storage steps with more
     * to do} so far.
     */
    static native long[] nativeCycleCounts();

    private CycleTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        long seconds = args.length > 0 ? Long.parseLong(args[0]) : 5;
        TickCounter controller = new TickCounter();
        Check.equal(0, controller.nativeRun(), "the whole start-up returns 0");
        Check.that(Check.eventually(3000, () -> controller.ticks1s.get() >= 1), "the first second passes");

        long[] before = nativeCycleCounts();
        long ticks20Before = controller.ticks20ms.get();
        long caughtUpBefore = controller.caughtUp20ms.get();
        long ticks1Before = controller.ticks1s.get();
        long begin = System.nanoTime();
        Check.sleep(seconds * 1000);
        long[] after = nativeCycleCounts();
        long ticks20 = controller.ticks20ms.get() - ticks20Before;
        long ticks1 = controller.ticks1s.get() - ticks1Before;
        long caughtUp = controller.caughtUp20ms.get() - caughtUpBefore;
        double elapsed = (System.nanoTime() - begin) / 1e9;
        long passes = after[0] - before[0];
        long busTasks = after[1] - before[1];
        long work20 = after[2] - before[2];
        long work1 = after[3] - before[3];
        long storageSteps = after[4] - before[4];
        System.out.printf("%.1f s: %d passes, %d of %d 20-ms ticks (%d of them caught up by the host) and %d of %d "
                + "1-s ticks reached a pass%n", elapsed, passes, work20, ticks20, caughtUp, work1, ticks1);

        // The host's timers keep their rates.
        Check.atLeast((long) (elapsed * 50 * 0.8), ticks20, "20-ms ticks at their rate");
        Check.that(Math.abs(ticks1 - elapsed) <= 2.5, "1-s ticks at their rate (" + ticks1 + " in " + elapsed + " s)");
        // A pass at each 20 ms tick (and at the wake-ups of 20 ms without a tick); an idle bus
        // asks for no pass in between.
        Check.atLeast(work20, passes, "the main cycle runs a pass at each 20 ms tick");
        // A save (the first start saves the settings the start-up changed) takes a pass a millisecond
        // while it writes; apart from that the cycle idles.
        Check.that(passes - storageSteps <= elapsed * 150, "the idle main cycle runs no pass every millisecond ("
                + passes + " in " + elapsed + " s, " + storageSteps + " of them storage steps)");
        Check.that(Math.abs(busTasks - passes) <= 1, "every pass runs the bus task");
        // On a machine loaded by the rest of the test suite the host's tick thread and the kernel
        // thread are sometimes starved together, so two ticks set the one flag before a pass takes
        // it; that no tick is lost to a race is the cycle-flag stress test's (exact) business.
        Check.that(work20 <= ticks20 + 1 && work20 >= (ticks20 - caughtUp) * 95 / 100,
                "the 20-ms ticks reach the 20-ms work (" + work20 + " of " + ticks20 + ", " + caughtUp + " caught up)");
        Check.that(Math.abs(work1 - ticks1) <= 1, "every 1-s tick reaches the one-second work (" + work1 + " of "
                + ticks1 + ")");
        Check.finish();
    }
}
