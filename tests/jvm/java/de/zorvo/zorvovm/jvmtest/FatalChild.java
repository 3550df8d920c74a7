package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;

/** Runs in a child JVM of {@link FatalTest}: starts the controller, then requests a reset. */
public final class FatalChild {
    static final String MARKER = "host: reportFatalError called";

    static final class FatalController extends Controller {
        @Override
        public void reportFatalError() {
            super.reportFatalError();
            System.out.println(MARKER + (isFatalErrorReported() ? "" : " but not recorded"));
            System.out.flush();
        }
    }

    /** The reset request of the main cycle, which this platform answers with a fatal stop. */
    static native void nativeRequestReset();

    private FatalChild() {}

    public static void main(String[] args) {
        System.load(Check.library());
        FatalController controller = new FatalController();
        int result = controller.nativeRun();
        System.out.println("nativeRun: " + result);
        nativeRequestReset();
        System.out.println("the reset request returned");
    }
}
