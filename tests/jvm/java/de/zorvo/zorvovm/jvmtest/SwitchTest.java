package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.Threading;

/** Thousands of switches between kernel threads, one running at a time. */
public final class SwitchTest {
    private static final int ROUNDS = 5000;

    private SwitchTest() {}

    public static void main(String[] args) {
        System.load(Check.library());
        SwitchController controller = new SwitchController();
        Check.equal(0, controller.nativeRunSwitchTest(ROUNDS), "the test run starts");
        Check.that(Check.eventually(60_000, () -> SwitchController.nativeRounds() >= ROUNDS),
                "the players pass the event " + ROUNDS + " times");
        Check.that(Check.eventually(5000, () -> SwitchController.nativeSleeperWakeUps() >= 100),
                "the sleeper wakes up by its time-outs");
        long finisherBlock = SwitchController.nativeFinisherBlock();
        Check.that(Check.eventually(5000, () -> SwitchController.nativeFinisherRuns() == 5),
                "a thread whose entry returned is started again");
        Check.equal(5, controller.threading.startsByBlock.get(finisherBlock).get(),
                "each start of the finisher went through the host");
        String finisherName = "zvm-kernel-" + Long.toHexString(finisherBlock);
        Check.that(Check.eventually(5000, () -> Thread.getAllStackTraces().keySet().stream()
                .filter(t -> t.getName().equals(finisherName)).count() == 1),
                "the host threads of the finished runs ended, the last one stays");

        Threading.ZvmThread finisher = Threading.ZvmThread.nativeGetJniObject(finisherBlock);
        Check.that(finisher != null && finisher.getThread().getName().equals(finisherName)
                && finisher.getThread().isAlive(), "a control block's host object is its latest host thread");
        Check.that(Threading.ZvmThread.nativeGetJniObject(finisherBlock + 8) == null,
                "an address that is no control block has no host object");

        Check.atLeast(ROUNDS, controller.threading.switches.get(), "switches between kernel threads");
        Check.equal(0, SwitchController.nativeOverlaps(), "the library never saw two kernel threads inside");
        Check.equal(1, controller.mostInside.get(), "the host never saw two kernel threads inside");
        Check.equal(0, controller.strayCalls.get(), "every kernel-thread call came from the running kernel thread");
        // Three players, the sleeper and the finisher's host threads (one per start), at least.
        Check.atLeast(7, controller.kernelThreads.size(), "kernel threads seen");
        Check.equal(0, controller.threading.lateIdles.get(), "no idle overruns its limit");
        Check.finish();
    }
}
