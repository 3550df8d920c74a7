package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Rtc;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Host calls and the held time's ticks.
 *
 * <p>The condition of a held wait (Controller.advanceUntil) is looked at by the idling kernel thread,
 * which has left the kernel then: its value reads are host calls like any other and must wait
 * while another host call runs (the console's print thread formatting the outputs, the stop's
 * save), not run beside it. Here another thread holds a host call open while the condition reads a
 * value; the read must come only after that call ended.
 *
 * <p>Held advances of less than a tick, or not of whole ticks, move the ticks and the clock exactly
 * as far as they ask, together: the rest of a tick is carried to the next advance.
 *
 * <p>A tick hook that makes a host call from inside the tick (served by the idling kernel thread,
 * through the interrupt gate) is refused at once: such a call could wait for a mask that waits for
 * the tick to end.
 */
public final class ConditionGateTest {
    private ConditionGateTest() {}

    private static final long MS = 1_000_000L;

    /** Counts the ticks, and makes a host call from inside the next 20 ms tick when asked. */
    static final class TickHooks extends Controller {
        final AtomicLong ticks20ms = new AtomicLong();
        final AtomicLong ticks1s = new AtomicLong();
        volatile int[] callInTick;
        volatile String callAnswer;

        TickHooks(HostSettings settings) {
            super(settings);
        }

        @Override
        protected void timer20ms() {
            super.timer20ms();
            ticks20ms.incrementAndGet();
            int[] request = callInTick;
            if (request != null) {
                callInTick = null;
                try {
                    callAnswer = "read " + getValues(request)[0];
                } catch (IllegalStateException e) {
                    callAnswer = "refused: " + e.getMessage();
                }
            }
        }

        @Override
        protected void timer1s() {
            super.timer1s();
            ticks1s.incrementAndGet();
        }
    }

    /** Runs {@code call} inside the host-call gate. */
    static native void nativeWithinHostCall(Runnable call);

    /** How long the other host call stays open for a read that does not wait for it. */
    private static final long HELD_MILLIS = 1000;

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        TickHooks controller = new TickHooks(HostSettings.defaults().withDataDirectory(
                TestFiles.freshDataDirectory()));
        controller.setSpeed(0);
        Check.equal(0, controller.nativeRun(), "the controller starts, its time held");
        int[] request = {ValueNames.load().byName("Betriebssekunden").id};

        CountDownLatch holding = new CountDownLatch(1);
        CountDownLatch read = new CountDownLatch(1);
        AtomicBoolean readInside = new AtomicBoolean();
        Thread other = new Thread(() -> nativeWithinHostCall(() -> {
            holding.countDown();
            try {
                readInside.set(read.await(HELD_MILLIS, TimeUnit.MILLISECONDS));
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }), "other-host-call");
        int[] value = {-1};
        boolean held = controller.advanceUntil(10_000_000_000L, () -> {
            // The first look, on the idling kernel thread: another host call opens, then the read.
            other.start();
            try {
                if (!holding.await(30, TimeUnit.SECONDS)) {
                    return true;
                }
            } catch (InterruptedException e) {
                return true;
            }
            value[0] = controller.getValues(request)[0];
            read.countDown();
            return true;
        });
        other.join();
        Check.that(held, "the wait ended at its condition");
        Check.that(value[0] >= 0, "the condition read the value (" + value[0] + ")");
        Check.that(!readInside.get(), "the condition's read waited until the other host call had ended");

        heldAdvances(controller);

        controller.callInTick = request;
        controller.advance(20 * MS);
        String answer = controller.callAnswer;
        Check.that(answer != null && answer.startsWith("refused: a host call from inside an interrupt call"),
                "a host call from inside a tick is refused (" + answer + ")");
        Check.that(controller.getValues(request)[0] >= 0, "and the host calls outside the ticks go on");
        Check.finish();
    }

    /**
     * Advances of the held time that do not ask for whole ticks, {count, milliseconds each}: together
     * they move the ticks and the clock as far as they ask.
     */
    static void heldAdvances(TickHooks controller) throws InterruptedException {
        Rtc rtc = controller.getComponent(Rtc.class);
        long[][] cases = {{50, 10}, {100, 30}, {3, 50}};
        for (long[] row : cases) {
            String what = row[0] + " advances of " + row[1] + " ms";
            long asked = row[0] * row[1] * MS;
            long carriedBefore = controller.getCarriedNanos();
            long stepBefore = controller.getTickNanos();
            long ticksBefore = controller.ticks20ms.get();
            long secondsBefore = controller.ticks1s.get();
            long clockBefore = rtc.getTime();
            long ran = 0;
            for (long i = 0; i < row[0]; i++) {
                ran += controller.advance(row[1] * MS);
            }
            long carried = controller.getCarriedNanos();
            Check.equal(asked, ran + carried - carriedBefore, what + ": the time run and the rest carried are the time asked");
            Check.that(carried >= 0 && carried < 20 * MS, what + ": less than a tick is carried (" + carried + " ns)");
            Check.equal(ran, controller.getTickNanos() - stepBefore, what + ": the steps move as far as the time run");
            Check.equal(ran / (20 * MS), controller.ticks20ms.get() - ticksBefore, what + ": a 20 ms tick each 20 ms");
            if (ran % (1000 * MS) == 0) {
                Check.equal(ran / (1000 * MS), controller.ticks1s.get() - secondsBefore, what + ": a 1 s tick each second");
                Check.equal(ran / (1000 * MS), rtc.getTime() - clockBefore, what + ": the clock moves as far");
            }
        }
        Check.equal(10 * MS, controller.getCarriedNanos(), "the last 10 ms are carried");
        Check.equal(20 * MS, controller.advance(10 * MS), "and run with the next advance");
    }
}
