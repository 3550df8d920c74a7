package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.ConsoleAccess;
import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ScreenText;
import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.PlatformHost;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * A console tap is one press of the same length to the controller whatever the console thread's
 * scheduling: the buttons' polls alone, on a clock of their own, see exactly the hold and the
 * pause; and the real controller at 20 times speed, with the console thread held up for 300 ms of
 * the PC's time (six seconds of the controller's) at every look at the clock, moves the wizard's
 * cursor one line per tap, where a hold by that thread would repeat the key.
 */
public final class TapTest {
    private TapTest() {}

    private static final long MS = 1_000_000L;

    /** A host whose tick clock the test sets, as the 20 ms ticks would. */
    private static final class TickClock implements PlatformHost {
        long now = 1_000 * MS;

        @Override
        public HostSettings getSettings() {
            return HostSettings.defaults();
        }

        @Override
        public void interrupt(Runnable call) {
            call.run();
        }

        @Override
        public long getTickNanos() {
            return now;
        }
    }

    /** The levels of {@code count} polls of button 0, one per 20 ms tick, as a string of 0 and 1. */
    private static String polls(Buttons buttons, TickClock clock, int count) {
        StringBuilder seen = new StringBuilder();
        for (int i = 0; i < count; i++) {
            clock.now += 20 * MS;
            seen.append(buttons.getButtonState(0));
        }
        return seen.toString();
    }

    static void polledLevels() {
        TickClock clock = new TickClock();
        Buttons buttons = new Buttons(new int[] {1, 2});
        buttons.attach(clock);

        Buttons.Tap first = buttons.tap(0, 100 * MS, 200 * MS);
        Buttons.Tap second = buttons.tap(0, 100 * MS, 200 * MS);
        Check.that(!first.isOver(), "a tap is not over before a poll has seen it");
        String seen = polls(buttons, clock, 34);
        Check.that(seen.equals("11111" + "0000000000" + "11111" + "0000000000" + "0000"),
                "two taps queued at once: each held five polls (100 ms), released ten (200 ms): " + seen);
        Check.that(first.isOver() && second.isOver(), "both are over after their pauses");

        // The ticks' clock alone counts: polls that come late in the PC's time change nothing,
        // and a poll of the other button does not move this one's time.
        Buttons.Tap slow = buttons.tap(0, 100 * MS, 0);
        StringBuilder levels = new StringBuilder();
        for (int i = 0; i < 7; i++) {
            clock.now += 20 * MS;
            buttons.getButtonState(1);
            Check.sleep(i == 1 ? 50 : 0);
            levels.append(buttons.getButtonState(0));
        }
        Check.that(levels.toString().equals("1111100"), "a tap without a pause: five polls down: " + levels);
        Check.that(slow.isOver(), "and it is over once a poll saw the release");

        // Held presses keep their form: a click between two polls is one poll down, a press after
        // a tap is a press of its own, a release after a tap adds nothing.
        buttons.setPressed(0, true);
        buttons.setPressed(0, false);
        Check.that(polls(buttons, clock, 3).equals("100"), "a press and release between polls is one poll down");
        buttons.tap(0, 40 * MS, 0);
        buttons.setPressed(0, false);
        buttons.setPressed(0, true);
        Check.that(polls(buttons, clock, 5).equals("11011"), "a press after a tap is seen as a press of its own");
        buttons.setPressed(0, false);
        Check.that(polls(buttons, clock, 2).equals("00"), "and is released as before");
    }

    /** A controller whose console thread is held up at every look at the controller's clock. */
    private static final class SlowConsoleController extends Controller {
        volatile Thread console;

        SlowConsoleController(HostSettings settings) {
            super(settings);
        }

        @Override
        public long getControllerNanos() {
            if (Thread.currentThread() == console) {
                Check.sleep(300);
            }
            return super.getControllerNanos();
        }
    }

    private static List<String> rows(Controller controller) {
        return Arrays.asList(ScreenText.render(controller, true).split("\n"));
    }

    private static int selectedRow(List<String> rows) {
        for (int i = 0; i < rows.size(); i++) {
            if (rows.get(i).startsWith("> ")) {
                return i;
            }
        }
        return -1;
    }

    static void tapsOfASlowConsole() throws Exception {
        SlowConsoleController controller =
                new SlowConsoleController(HostSettings.defaults().withDataDirectory(TestFiles.freshDataDirectory()));
        controller.setSpeed(20);
        Check.equal(0, controller.nativeRun(), "the controller starts at 20 times speed");
        // A fresh data directory: the wizard's language list after the start-up screen.
        Check.that(Check.eventually(60_000, () -> selectedRow(rows(controller)) >= 0), "the wizard's first list shows");
        ConsoleAccess console = new ConsoleAccess(controller);
        controller.console = Thread.currentThread();
        List<String> moves = new ArrayList<>();
        // Down, down, up: the line the cursor goes to stands on the screen before the tap.
        for (String key : new String[] {"down", "down", "up"}) {
            List<String> before = rows(controller);
            int row = selectedRow(before) + (key.equals("down") ? 1 : -1);
            String next = row >= 0 && row < before.size() ? before.get(row).substring(2) : "?";
            String printed = console.run("tap " + key);
            List<String> after = rows(controller);
            int now = selectedRow(after);
            String selected = now >= 0 ? after.get(now).substring(2) : "(none)";
            moves.add(selected);
            Check.that(printed.isEmpty() && selected.equals(next),
                    "tap " + key + " moves the cursor one line, to " + next + " (selected: " + selected + ")"
                            + (printed.isEmpty() ? "" : "; " + printed));
        }
        controller.console = null;
        System.out.println("selected after each tap: " + moves);
    }

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        polledLevels();
        tapsOfASlowConsole();
        Check.finish();
    }
}
