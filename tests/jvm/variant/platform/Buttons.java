package de.zorvo.zorvovm.platform;

/**
 * Buttons whose mask of touched buttons is named otherwise (put before the host's own Buttons class
 * on the class path): the library must refuse to start on it, not poll every button through it.
 */
public class Buttons extends PlatformComponent {
    private volatile long touchedButtons;

    public Buttons(int[] buttonNumbers) {
        super(buttonNumbers);
    }

    public int getButtonState(int index) {
        return (touchedButtons >> index & 1) != 0 ? 1 : 0;
    }
}
