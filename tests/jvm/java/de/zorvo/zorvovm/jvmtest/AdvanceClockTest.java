package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Rtc;

import java.util.concurrent.atomic.AtomicLong;

/**
 * At the PC's pace (speed 1), an advance moves the controller's clock exactly as far as the steps
 * it gives, however long it takes on the PC: how far the clock is ahead of the last step given
 * stays as it was (less than a step, give or take how late the machine gives the steps), and the
 * clock's seconds keep with the one-second ticks. The advance is made slow on purpose (its
 * condition sleeps 8 ms after each of its 500 steps), so a clock that counted the advance's own PC
 * time would run 4 s ahead at least, on any machine.
 */
public final class AdvanceClockTest {
    private AdvanceClockTest() {}

    private static final long MS = 1_000_000L;
    private static final long SECOND = 1000 * MS;
    /** How late a loaded machine may give a step; the advance's 4 s of PC time lie well beyond. */
    private static final long LEEWAY = 2 * SECOND;

    static final class SecondCounter extends Controller {
        final AtomicLong seconds = new AtomicLong();

        SecondCounter(HostSettings settings) {
            super(settings);
        }

        @Override
        protected void timer1s() {
            super.timer1s();
            seconds.incrementAndGet();
        }
    }

    /** How far the clock is ahead of the last step given. */
    private static long ahead(Controller controller) {
        long step = controller.getTickNanos();
        return controller.getControllerNanos() - step;
    }

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        SecondCounter controller = new SecondCounter(HostSettings.defaults().withDataDirectory(
                TestFiles.freshDataDirectory()));
        Check.equal(0, controller.nativeRun(), "the controller starts at speed 1");
        Check.that(Check.eventually(3000, () -> controller.seconds.get() >= 1), "the first second passes");
        Rtc rtc = controller.getComponent(Rtc.class);

        long aheadBefore = ahead(controller);
        long clockBefore = rtc.getTime();
        long secondsBefore = controller.seconds.get();
        long stepBefore = controller.getTickNanos();
        long[] looks = {0};
        boolean held = controller.advanceUntil(10 * SECOND, () -> {
            looks[0]++;
            Check.sleep(8);
            return false;
        });
        long stepAfter = controller.getTickNanos();
        long secondsAfter = controller.seconds.get();
        long clockAfter = rtc.getTime();
        long aheadAfter = ahead(controller);
        Check.that(!held && looks[0] >= 500, "the advance ran its 500 steps, slowly (" + looks[0] + " looks)");
        Check.that(stepAfter - stepBefore >= 10 * SECOND, "the steps moved 10 s at least ("
                + (stepAfter - stepBefore) / MS + " ms)");
        Check.that(Math.abs(aheadAfter - aheadBefore) < LEEWAY, "the clock is as far ahead of the steps as"
                + " before the advance (" + aheadBefore / MS + " ms, then " + aheadAfter / MS + " ms)");
        long ticked = secondsAfter - secondsBefore;
        long counted = clockAfter - clockBefore;
        Check.that(ticked >= 10 && Math.abs(counted - ticked) <= LEEWAY / SECOND, "the clock's seconds keep with"
                + " the one-second ticks (" + counted + " s of the clock, " + ticked + " ticks)");

        // Real time goes on from there: the steps follow the clock at the PC's pace.
        Check.that(Check.eventually(3000, () -> controller.getTickNanos() - stepAfter >= SECOND),
                "the steps go on at the PC's pace after the advance");
        long aheadLater = ahead(controller);
        Check.that(Math.abs(aheadLater - aheadBefore) < LEEWAY, "and a second later (" + aheadLater / MS
                + " ms ahead)");
        Check.finish();
    }
}
