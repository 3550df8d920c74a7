package de.zorvo.zorvovm.jvmtest;

import static de.zorvo.zorvovm.jvmtest.ComponentsController.*;

import de.zorvo.zorvovm.platform.HostSettings;

/**
 * A kernel thread calls the component wrappers thousands of times without ever returning to
 * Java: every local reference they make must be released (the runner fails on the JVM's report of
 * local references beyond a frame's capacity).
 */
public final class KernelThreadCallsTest {
    private KernelThreadCallsTest() {}

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        ComponentsController controller =
                new ComponentsController(HostSettings.defaults().withDataDirectory(TestFiles.freshDataDirectory()));
        int rounds = 400;
        Check.equal(0, controller.nativeRunWorker(rounds), "the kernel starts with the worker thread");
        Check.that(Check.eventually(120_000, () -> nativeWorkerRounds() == rounds),
                "the worker made its rounds (" + nativeWorkerRounds() + ")");
        Check.equal(0, nativeWorkerError(), "every call of the worker succeeded");
        Check.finish();
    }
}
