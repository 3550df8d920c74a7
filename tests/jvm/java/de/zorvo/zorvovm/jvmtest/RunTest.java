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

        Check.that(Check.eventually(3000, () -> controller.kernelTimerCallsAfterRun.get() > 0),
                "a kernel thread reads the precision timer after nativeRun returned");
        Check.that(Check.eventually(3000, () -> controller.threading.kernelIdles.get() > 0),
                "a kernel thread idles after nativeRun returned");
        Check.that(Check.eventually(3000, () -> controller.threading.starts.get() == 2),
                "the application thread and the event thread were started");

        Check.that(Check.eventually(3000, () -> controller.ticks1s.get() >= 1 && controller.ticks5ms.get() >= 50
                && controller.ticks20ms.get() >= 20), "the 5 ms, 20 ms and 1 s ticks arrive");
        Check.equal(0, controller.ticksBeforeCompletion.get(), "no tick before initializationCompleted");
        // The bus task asks for the next pass within a millisecond, so the application thread
        // idles hundreds of times a second.
        long idles = controller.threading.kernelIdles.get();
        Check.sleep(1000);
        Check.that(controller.threading.kernelIdles.get() - idles > 200,
                "the main cycle runs a pass about every millisecond");
        Check.equal(0, controller.threading.lateIdles.get(), "no idle overruns its limit");

        Check.equal(-1015, controller.nativeRun(), "a second nativeRun is refused");
        Check.equal(2, controller.threading.starts.get(), "the refused run started no thread");
        Check.finish();
    }
}
