package de.zorvo.zorvovm.platform;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.List;

/**
 * The seven buttons. The library polls {@link #getButtonState} every 20 ms with the button's
 * index; a person (the window's keys and mouse, the console) or a test presses and releases them.
 * Each press and each release is seen by at least one poll: a click shorter than a poll is still
 * one press, and a release followed by a new press before the next poll is still two presses.
 */
public class Buttons extends PlatformComponent {
    /** Changes kept per button until the polls have seen them; more are merged into the last. */
    private static final int PENDING_LIMIT = 64;

    /** Per button the level the polls see now, followed by the changes they have not seen yet. */
    private final List<ArrayDeque<Boolean>> levels = new ArrayList<>();

    public Buttons(int[] buttonNumbers) {
        super(buttonNumbers);
        for (int i = 0; i < buttonNumbers.length; i++) {
            ArrayDeque<Boolean> queue = new ArrayDeque<>();
            queue.add(Boolean.FALSE);
            levels.add(queue);
        }
    }

    /**
     * 1 while the button is held down, else 0 (also for an index without a button). Each call is
     * one poll: a change not yet seen becomes the level of this poll.
     */
    public int getButtonState(int index) {
        if (index < 0 || index >= levels.size()) {
            return 0;
        }
        synchronized (levels) {
            ArrayDeque<Boolean> queue = levels.get(index);
            if (queue.size() > 1) {
                queue.removeFirst();
            }
            return queue.getFirst() ? 1 : 0;
        }
    }

    public void setPressed(int index, boolean down) {
        if (index < 0 || index >= levels.size()) {
            throw new IllegalArgumentException("no button " + index);
        }
        synchronized (levels) {
            ArrayDeque<Boolean> queue = levels.get(index);
            if (queue.getLast() != down) {
                if (queue.size() >= PENDING_LIMIT) {
                    // A flood of changes: the last one still decides where the button ends.
                    queue.removeLast();
                } else {
                    queue.addLast(down);
                }
            }
        }
        changed();
    }

    public int getButtonCount() {
        return levels.size();
    }
}
