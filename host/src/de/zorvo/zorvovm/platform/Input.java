package de.zorvo.zorvovm.platform;

import java.util.concurrent.ConcurrentHashMap;

/**
 * The fifteen input channels. Each channel offers the kinds of reading of its type mask (one bit
 * per kind: 0x20 a resistance in milliohms, 0x04 a voltage in microvolts, 0x02 a digital level,
 * ...); the library asks for one kind per call. The values are what a person or a test set, 0
 * until then.
 */
public class Input extends PlatformComponent {
    private final int[] typeMasks;
    private final ConcurrentHashMap<Long, Integer> values = new ConcurrentHashMap<>();

    public Input(int[] typeMasks) {
        super(typeMasks);
        this.typeMasks = typeMasks.clone();
    }

    public int getInputValueForType(int channel, int kind) {
        return values.getOrDefault(key(checkedChannel(channel), kind), 0);
    }

    public void setInputValue(int channel, int kind, int value) {
        values.put(key(checkedChannel(channel), kind), value);
        changed();
    }

    public int getChannelCount() {
        return typeMasks.length;
    }

    public int getTypeMask(int channel) {
        return typeMasks[checkedChannel(channel)];
    }

    /** The kind a channel is usually read as: the lowest bit of its type mask (0 without one). */
    public int getMainKind(int channel) {
        return Integer.lowestOneBit(getTypeMask(channel));
    }

    private int checkedChannel(int channel) {
        if (channel < 0 || channel >= typeMasks.length) {
            throw new IllegalArgumentException("no input channel " + channel);
        }
        return channel;
    }

    private static long key(int channel, int kind) {
        return (long) channel << 32 | (kind & 0xFFFFFFFFL);
    }
}
