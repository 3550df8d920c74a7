package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.Threading;

import java.util.List;

/** The binding's host calls one by one: print, the nested mask, idle and interval arguments. */
public final class BindingTest {
    private BindingTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        BindingController controller = new BindingController();
        Check.equal(0, controller.nativeBind(), "the binding takes the host object");

        BindingController.nativePrint(12);
        BindingController.nativePrint(12_000);
        Check.equal(2, controller.prints.size(), "each print reaches the host once");
        Check.that(controller.prints.get(0).equals("012345678901"), "a short print arrives as it is");
        String longText = controller.prints.get(1);
        Check.equal(9999, longText.length(), "a print of 12,000 characters is cut to 9,999");
        Check.that(longText.startsWith("0123456789") && longText.endsWith("5678"), "the cut keeps the start");

        BindingController.nativeMaskNested();
        Check.that(controller.masks.equals(List.of(false, false, true)),
                "disable, disable, enable, enable masks twice and unmasks once: " + controller.masks);

        BindingController.nativeIdleWithoutLimit();
        Check.that(controller.idles.equals(List.of("null -1")),
                "an idle without limit arrives as -1, from no kernel thread: " + controller.idles);

        Check.equal(4_294_967_295L, BindingController.nativeInterval(-1),
                "the interval of 0xFFFFFFFF microseconds");
        Check.that(controller.intervals.equals(List.of(4_294_967_295L)),
                "the interval's argument is zero-extended: " + controller.intervals);

        // The library reads the host's clock itself, from the host's origin.
        for (int i = 0; i < 3; i++) {
            long host = controller.getPrecisionTimer() & 0xFFFF_FFFFL;
            long kernel = BindingController.nativePrecisionTimer();
            long after = controller.getPrecisionTimer() & 0xFFFF_FFFFL;
            Check.that(kernel >= host - 50 && kernel <= after + 50,
                    "the library's precision time lies between two of the host's, give or take 50 us: " + host + " "
                            + kernel + " " + after);
        }
        // Each thread keeps its own environment.
        Check.equal(Threading.nativeGetEnv(), BindingController.nativeEnvOfCalls(3), "the environment of this thread");
        long[] other = new long[1];
        Thread thread = new Thread(() -> other[0] = BindingController.nativeEnvOfCalls(3));
        thread.start();
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        Check.that(other[0] != 0 && other[0] != Threading.nativeGetEnv(), "another thread has an environment of its own");

        Check.equal(0, Threading.nativeGetCurrentThread(), "no kernel thread before the platform start");
        Check.that(Threading.nativeGetJniCurrentThreadObject() == null, "no running kernel thread yet");
        Check.that(Threading.nativeGetEnv() != 0, "the caller's JNI environment");
        Check.finish();
    }
}
