package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.Threading;

/**
 * Runs with a variant host object that lacks one platform method (its own class path puts the
 * variant Controller first). The argument names the missing method.
 */
public final class MissingMethodTest {
    private MissingMethodTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        String missing = args[0];
        Controller controller = new Controller();
        RecordingThreading threading = (RecordingThreading) controller.getThreading();
        Check.equal(-1024, controller.nativeRun(), "nativeRun without " + missing + " returns -1024");
        Check.equal(0, threading.starts.get(), "no kernel thread was started");
        long current = Threading.nativeGetCurrentThread();
        if (missing.equals("reportFatalError")) {
            Check.equal(0, current, "no kernel thread was created");
        } else {
            Check.that(current != 0, "the platform start created its threads before the failure");
        }
        Check.finish();
    }
}
