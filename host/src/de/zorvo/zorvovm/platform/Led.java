package de.zorvo.zorvovm.platform;

/**
 * The status LED. The library sets a 32-bit pattern word per LED; this host reads it as five
 * colour channels of four bits (bits 0-3 red, 8-11 amber, 12-15 green, 16-19 white; the other
 * bits are unused), each bit one quarter of a one-second blink cycle, lowest bit first.
 */
public class Led extends PlatformComponent {
    /** Length of one quarter of the blink cycle. */
    public static final long PHASE_NANOS = 250_000_000L;

    private final int[] patterns;

    public Led(int[] parameters) {
        super(parameters);
        patterns = new int[Math.max(1, parameters.length)];
    }

    /** Listeners hear only of a new pattern (the library sets the same one every second). */
    public void setLedState(int led, int pattern) {
        synchronized (this) {
            int index = checkedLed(led);
            if (patterns[index] == pattern) {
                return;
            }
            patterns[index] = pattern;
        }
        changed();
    }

    public synchronized int getLedState(int led) {
        return patterns[checkedLed(led)];
    }

    public int getLedCount() {
        return patterns.length;
    }

    /** The channels lit in the blink phase of {@code nanos}: bit 0 red, 1 amber, 2 green, 3 white. */
    public int litChannels(int led, long nanos) {
        int pattern = getLedState(led);
        int phase = (int) Math.floorMod(nanos / PHASE_NANOS, 4L);
        int lit = 0;
        int[] shifts = {0, 8, 12, 16};
        for (int channel = 0; channel < shifts.length; channel++) {
            if ((pattern >>> (shifts[channel] + phase) & 1) != 0) {
                lit |= 1 << channel;
            }
        }
        return lit;
    }

    private int checkedLed(int led) {
        if (led < 0 || led >= patterns.length) {
            throw new IllegalArgumentException("no LED " + led);
        }
        return led;
    }
}
