package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.Threading;

import java.util.concurrent.atomic.AtomicLong;

/** The production library in the host: start, kernel threads, idling and timer ticks. */
public final class RunTest {
    static final class RunController extends Controller {
        final RecordingThreading threading = new RecordingThreading();
        volatile boolean initializationCompleted;
        volatile boolean runReturned;
        final AtomicLong kernelTimerCallsAfterRun = new AtomicLong();
        final AtomicLong ticksBeforeCompletion = new AtomicLong();
        final AtomicLong ticks5ms = new AtomicLong();
        final AtomicLong ticks20ms = new AtomicLong();
        final AtomicLong ticks1s = new AtomicLong();

        @Override
        public Threading getThreading() {
            return threading;
        }

        @Override
        public long getPrecisionTimer() {
            if (runReturned && RecordingThreading.onRunningKernelThread()) {
                kernelTimerCallsAfterRun.incrementAndGet();
            }
            return super.getPrecisionTimer();
        }

        @Override
        public void initializationCompleted() {
            initializationCompleted = true;
            super.initializationCompleted();
        }

        private void tick(AtomicLong counter) {
            if (!initializationCompleted) {
                ticksBeforeCompletion.incrementAndGet();
            }
            counter.incrementAndGet();
        }

        @Override
        protected void timer5ms() {
            tick(ticks5ms);
            super.timer5ms();
        }

        @Override
        protected void timer20ms() {
            tick(ticks20ms);
            super.timer20ms();
        }

        @Override
        protected void timer1s() {
            tick(ticks1s);
            super.timer1s();
        }
    }

    private RunTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        RunController controller = new RunController();
        Check.equal(0, controller.nativeRun(), "nativeRun returns 0");
        controller.runReturned = true;
        Check.that(controller.initializationCompleted, "initializationCompleted was called during nativeRun");

        Check.that(Check.eventually(3000, () -> controller.threading.kernelIdles.get() > 0),
                "a kernel thread idles after nativeRun returned");
        Check.that(Check.eventually(3000, () -> controller.threading.starts.get() == 3),
                "the application thread, the event thread and the memory-card thread were started");

        Check.that(Check.eventually(3000, () -> controller.ticks1s.get() >= 1 && controller.ticks5ms.get() >= 50
                && controller.ticks20ms.get() >= 20), "the 5 ms, 20 ms and 1 s ticks arrive");
        Check.equal(0, controller.ticksBeforeCompletion.get(), "no tick before initializationCompleted");
        // An idle controller runs a pass at each 20 ms tick (with the yield inside the pass,
        // two idles), not one every millisecond. Judged by the ticks the host gave, not by the
        // clock: on a loaded machine the host gives fewer, and the controller runs fewer passes.
        long idles = controller.threading.kernelIdles.get();
        // The host counts a step of four 5 ms periods before it gives the step's 20 ms tick: the
        // 20 ms ticks read before and after the count bracket the steps it holds.
        long given20Before = controller.ticks20ms.get();
        long[] fiveMs = controller.getTimer5msCounts();
        long given20BeforeEnd = controller.ticks20ms.get();
        Check.sleep(1000);
        long given20After = controller.ticks20ms.get();
        long[] fiveMsAfter = controller.getTimer5msCounts();
        long given20AfterEnd = controller.ticks20ms.get();
        idles = controller.threading.kernelIdles.get() - idles;
        long ticks20 = given20AfterEnd - given20Before;
        Check.that(ticks20 > 0, "the host gave 20 ms ticks");
        Check.that(idles >= ticks20, "the main cycle runs a pass at each 20 ms tick (" + idles + " idles, "
                + ticks20 + " ticks)");
        // One idle a millisecond would be twenty a tick.
        Check.that(idles <= 6 * ticks20 + 8, "the main cycle idles between its ticks (" + idles + " idles, "
                + ticks20 + " ticks)");
        Check.equal(0, controller.threading.lateIdles.get(), "no idle overruns its limit");
        // The idle passes over the 5 ms ticks between two 20 ms ticks, and counts them.
        long run = fiveMsAfter[0] - fiveMs[0];
        long all = run + fiveMsAfter[1] - fiveMs[1];
        Check.that(all >= 4 * (given20After - given20BeforeEnd - 1) && all <= 4 * (given20AfterEnd + 1 - given20Before),
                "the 5 ms ticks are counted, four a 20 ms tick (" + all + " for " + (given20After - given20BeforeEnd)
                + " to " + (given20AfterEnd - given20Before) + " 20 ms ticks)");
        Check.that(run <= all / 3, "most 5 ms ticks are passed over (" + run + " of " + all + " run)");
        // The precision timer is read in the library, not through the host.
        Check.equal(0, controller.kernelTimerCallsAfterRun.get(), "no precision-timer call after nativeRun");

        Check.equal(-1015, controller.nativeRun(), "a second nativeRun is refused");
        Check.equal(3, controller.threading.starts.get(), "the refused run started no thread");
        Check.finish();
    }
}
