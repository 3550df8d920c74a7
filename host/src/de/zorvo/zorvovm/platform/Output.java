package de.zorvo.zorvovm.platform;

/**
 * The eleven output channels: relays and signal outputs. The library sets a value of one kind per
 * call (0x100 percent * 1000, 0x02 on/off, 0x04 percent * 100000, ...); this component keeps the
 * last kind and value of each channel for a person or a test to read.
 */
public class Output extends PlatformComponent {
    private final int[] typeMasks;
    private final int[] kinds;
    private final int[] values;

    public Output(int[] typeMasks) {
        super(typeMasks);
        this.typeMasks = typeMasks.clone();
        kinds = new int[typeMasks.length];
        values = new int[typeMasks.length];
    }

    /** Listeners hear only of a new kind or value (the library repeats them every second). */
    public void setOutputValueForType(int channel, int kind, int value) {
        synchronized (this) {
            checkedChannel(channel);
            if (kinds[channel] == kind && values[channel] == value) {
                return;
            }
            kinds[channel] = kind;
            values[channel] = value;
        }
        changed();
    }

    public synchronized int getOutputValue(int channel) {
        return values[checkedChannel(channel)];
    }

    public synchronized int getOutputKind(int channel) {
        return kinds[checkedChannel(channel)];
    }

    public int getChannelCount() {
        return typeMasks.length;
    }

    public int getTypeMask(int channel) {
        return typeMasks[checkedChannel(channel)];
    }

    private int checkedChannel(int channel) {
        if (channel < 0 || channel >= typeMasks.length) {
            throw new IllegalArgumentException("no output channel " + channel);
        }
        return channel;
    }
}
