package de.zorvo.zorvovm;

import java.util.concurrent.CountDownLatch;

/** Runs the controller in this host until the process is stopped (Ctrl-C). */
public final class Main {
    /** System property with the path of the controller library; set by the launcher. */
    public static final String LIBRARY_PROPERTY = "zorvovm.library";

    private Main() {}

    public static void main(String[] args) throws InterruptedException {
        for (String arg : args) {
            if (arg.equals("--help") || arg.equals("-h")) {
                usage();
                return;
            }
            System.err.println("Unknown option: " + arg);
            usage();
            System.exit(2);
        }
        String library = System.getProperty(LIBRARY_PROPERTY);
        try {
            if (library != null) {
                System.load(library);
            } else {
                System.loadLibrary("zorvovm");
            }
        } catch (UnsatisfiedLinkError e) {
            System.err.println("Cannot load the controller library: " + e.getMessage());
            System.exit(1);
        }
        Controller controller = new Controller();
        int result = controller.nativeRun();
        System.out.println("nativeRun: " + result);
        if (result != 0) {
            System.exit(1);
        }
        System.out.println("The controller runs; Ctrl-C stops it.");
        // The kernel's threads are daemons: this thread keeps the host alive.
        new CountDownLatch(1).await();
    }

    private static void usage() {
        System.out.println("Usage: run-host [--help]");
        System.out.println("Runs the controller library in this host until Ctrl-C.");
    }
}
