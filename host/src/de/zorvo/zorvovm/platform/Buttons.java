package de.zorvo.zorvovm.platform;

import java.util.concurrent.atomic.AtomicIntegerArray;

/**
 * The seven buttons. The library polls {@link #getButtonState} every 20 ms with the button's
 * index; a person (the window's keys) or a test presses and releases them.
 */
public class Buttons extends PlatformComponent {
    private final AtomicIntegerArray pressed;

    public Buttons(int[] buttonNumbers) {
        super(buttonNumbers);
        pressed = new AtomicIntegerArray(buttonNumbers.length);
    }

    /** 1 while the button is held down, else 0 (also for an index without a button). */
    public int getButtonState(int index) {
        return index >= 0 && index < pressed.length() ? pressed.get(index) : 0;
    }

    public void setPressed(int index, boolean down) {
        if (index < 0 || index >= pressed.length()) {
            throw new IllegalArgumentException("no button " + index);
        }
        pressed.set(index, down ? 1 : 0);
        changed();
    }

    public int getButtonCount() {
        return pressed.length();
    }
}
