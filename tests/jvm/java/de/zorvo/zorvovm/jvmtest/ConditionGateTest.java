package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The condition of a held wait (Controller.advanceUntil) is looked at by the idling kernel thread,
 * which has left the kernel then: its value reads are host calls like any other and must wait
 * while another host call runs (the console's print thread formatting the outputs, the stop's
 * save), not run beside it. Here another thread holds a host call open while the condition reads a
 * value; the read must come only after that call ended.
 */
public final class ConditionGateTest {
    private ConditionGateTest() {}

    /** Runs {@code call} inside the host-call gate. */
    static native void nativeWithinHostCall(Runnable call);

    /** How long the other host call stays open for a read that does not wait for it. */
    private static final long HELD_MILLIS = 1000;

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        Controller controller = new Controller(HostSettings.defaults().withDataDirectory(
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
        Check.finish();
    }
}
