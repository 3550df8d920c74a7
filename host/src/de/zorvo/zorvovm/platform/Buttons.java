package de.zorvo.zorvovm.platform;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.List;

/**
 * The seven buttons. The library polls {@link #getButtonState} on every 20 ms tick with the
 * button's index; a person (the window's keys and mouse, the console) or a test presses and
 * releases them. Each press and each release is seen by at least one poll: a click shorter than a
 * poll is still one press, and a release followed by a new press before the next poll is still two
 * presses.
 *
 * <p>A {@link #tap} is timed in the controller's time instead of the PC's: it is held from the
 * poll that first sees it until its hold has passed by the ticks' clock, then reads released for
 * its pause. So a tap is the same press to the controller however late the tapping thread runs
 * and however fast the controller's time goes.
 */
public class Buttons extends PlatformComponent {
    /** Changes kept per button until the polls have seen them; more are merged into the last. */
    private static final int PENDING_LIMIT = 64;

    /** Per button the level the polls see now, followed by the changes they have not seen yet. */
    private final List<ArrayDeque<Level>> levels = new ArrayList<>();

    /**
     * One bit per button whose queue holds more than the released level (guarded by {@code levels}
     * for writing). The library reads it by this name before each poll (src/jni/jni_components.cpp)
     * and answers a button without its bit itself: the polls of buttons nobody touches, 350 a
     * second of the controller's time, cost no call. A host whose Buttons class lacks it does not
     * start.
     */
    private volatile long touched;

    /** A level queued for the polls: held or released until the next, or a timed tap. */
    private static class Level {
        final boolean down;

        Level(boolean down) {
            this.down = down;
        }

        /** The level once this one is over: what a following change is compared with. */
        boolean endsDown() {
            return down;
        }
    }

    private static final Level UP = new Level(false);
    private static final Level DOWN = new Level(true);

    /** A tap: held for its hold, then released for its pause, both by the ticks' clock. */
    public static final class Tap extends Level {
        private final long holdNanos;
        private final long pauseNanos;
        /** The tick time at which the hold ends; set by the poll that first sees the tap. */
        private long releaseAt;
        private boolean started;
        private boolean releaseSeen;
        private volatile boolean over;

        Tap(long holdNanos, long pauseNanos) {
            super(true);
            this.holdNanos = holdNanos;
            this.pauseNanos = pauseNanos;
        }

        @Override
        boolean endsDown() {
            return false;
        }

        void start(long now) {
            started = true;
            releaseAt = now + holdNanos;
        }

        /** Down while the hold lasts; the first poll after it sees the release. */
        boolean downAt(long now) {
            if (started && now - releaseAt < 0) {
                return true;
            }
            releaseSeen = true;
            return false;
        }

        /** Its release was seen and the pause has passed: the next change may follow. */
        boolean endedAt(long now) {
            return releaseSeen && now - (releaseAt + pauseNanos) >= 0;
        }

        /** True once the controller has seen the tap's press, its release and its pause. */
        public boolean isOver() {
            return over;
        }
    }

    public Buttons(int[] buttonNumbers) {
        super(buttonNumbers);
        for (int i = 0; i < buttonNumbers.length; i++) {
            ArrayDeque<Level> queue = new ArrayDeque<>();
            queue.add(UP);
            levels.add(queue);
        }
    }

    /**
     * 1 while the button is held down, else 0 (also for an index without a button). Each call is
     * one poll: a change not yet seen becomes the level of this poll, a tap once it has ended.
     */
    public int getButtonState(int index) {
        if (index < 0 || index >= levels.size()) {
            return 0;
        }
        long now = tickNanos();
        boolean down;
        synchronized (levels) {
            ArrayDeque<Level> queue = levels.get(index);
            Level head = queue.getFirst();
            boolean next = head instanceof Tap ? ((Tap) head).endedAt(now) : queue.size() > 1;
            if (next) {
                queue.removeFirst();
                if (head instanceof Tap) {
                    ((Tap) head).over = true;
                }
                if (queue.isEmpty()) {
                    queue.add(UP);
                }
                head = queue.getFirst();
                if (head instanceof Tap) {
                    ((Tap) head).start(now);
                }
            }
            down = head instanceof Tap ? ((Tap) head).downAt(now) : head.down;
            if (head == UP && queue.size() == 1) {
                touched &= ~bit(index);
            }
        }
        return down ? 1 : 0;
    }

    /** Held down ({@code down}) until released: the PC's time decides how long. */
    public void setPressed(int index, boolean down) {
        checkIndex(index);
        synchronized (levels) {
            ArrayDeque<Level> queue = levels.get(index);
            if (queue.getLast().endsDown() != down) {
                enqueue(queue, down ? DOWN : UP);
                touched |= bit(index);
            }
        }
        changed();
    }

    /**
     * Presses the button for {@code holdNanos} of the controller's time, counted by the ticks from
     * the poll that first sees the press, then leaves it released for at least {@code pauseNanos}
     * before a change queued after it is seen (a pause longer than the double-press window keeps a
     * following tap a press of its own). Returns at once; the tap tells when it is over.
     */
    public Tap tap(int index, long holdNanos, long pauseNanos) {
        checkIndex(index);
        if (holdNanos <= 0 || pauseNanos < 0) {
            throw new IllegalArgumentException("a tap is held for some time and paused for none or more");
        }
        Tap tap = new Tap(holdNanos, pauseNanos);
        synchronized (levels) {
            enqueue(levels.get(index), tap);
            touched |= bit(index);
        }
        changed();
        return tap;
    }

    public int getButtonCount() {
        return levels.size();
    }

    /** The button's bit of {@link #touched}; none beyond the 64th (those are always polled). */
    private static long bit(int index) {
        return index < Long.SIZE ? 1L << index : 0;
    }

    private void checkIndex(int index) {
        if (index < 0 || index >= levels.size()) {
            throw new IllegalArgumentException("no button " + index);
        }
    }

    private static void enqueue(ArrayDeque<Level> queue, Level level) {
        if (queue.size() >= PENDING_LIMIT) {
            // A flood of changes: the last one still decides where the button ends.
            Level dropped = queue.removeLast();
            if (dropped instanceof Tap) {
                ((Tap) dropped).over = true;
            }
        }
        queue.addLast(level);
    }

    /** The controller's time of the tick that polls: the ticks' clock, which the taps go by. */
    private long tickNanos() {
        PlatformHost current = host();
        return current != null ? current.getTickNanos() : System.nanoTime();
    }
}
