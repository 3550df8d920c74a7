package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;

import java.util.concurrent.atomic.AtomicLong;

/** A host method that throws on a kernel thread: the library reports it and runs on. */
public final class HostFaultTest {
    static final class FaultyController extends Controller {
        final AtomicLong kernelCalls = new AtomicLong();

        /** Asked on every timed wait of a kernel thread. */
        @Override
        public long getPrecisionInterval(long microseconds) {
            if (Thread.currentThread().getName().startsWith("zvm-kernel-")
                    && kernelCalls.incrementAndGet() == 20) {
                throw new IllegalStateException("host fault on a kernel thread");
            }
            return super.getPrecisionInterval(microseconds);
        }
    }

    private HostFaultTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        FaultyController controller = new FaultyController();
        Check.equal(0, controller.nativeRun(), "nativeRun returns 0");
        Check.that(Check.eventually(10000, () -> controller.kernelCalls.get() > 100),
                "the kernel threads run on after the host's exception");
        Check.finish();
    }
}
