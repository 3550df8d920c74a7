package de.zorvo.zorvovm.platform;

import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicIntegerArray;

/**
 * The fifteen input channels. Each channel offers the kinds of reading of its type mask (one bit
 * per kind: 0x20 a resistance in milliohms, 0x04 a voltage in microvolts, 0x02 a digital level,
 * ...); the library asks for one kind per call. The values are what a person or a test set, 0
 * until then; they are kept in the data directory's {@code inputs} file, so that a plant starts
 * again with the inputs it had (a read-only data directory is not written: they hold for the run).
 */
public class Input extends PlatformComponent {
    private final int[] typeMasks;
    /**
     * The values by channel and kind, a slot for each of the 32 one-bit kinds of a channel: what
     * the library reads several times a second of the controller's time, read without a lock.
     */
    private final AtomicIntegerArray values;
    private volatile Path file;
    /**
     * The channels the controller has read, a bit each: until it read one, what it shows of that
     * input is no measurement.
     */
    private final java.util.concurrent.atomic.AtomicInteger read = new java.util.concurrent.atomic.AtomicInteger();
    /** The inputs file's size at the most: a line of a few numbers for each kind of each channel. */
    private static final int INPUTS_FILE_LIMIT = 64 * 1024;
    private final DataFile.Keeper keeper = new DataFile.Keeper("Inputs: the inputs set by hand");

    public Input(int[] typeMasks) {
        super(typeMasks);
        this.typeMasks = typeMasks.clone();
        values = new AtomicIntegerArray(typeMasks.length * Integer.SIZE);
    }

    @Override
    protected void attached(PlatformHost host) {
        file = host.getSettings().getInputsFile();
        DataFile.Small kept = DataFile.readSmall(file, INPUTS_FILE_LIMIT, "an inputs file");
        if (kept.problem != null) {
            System.out.println("Inputs: " + file + " " + kept.problem + "; the inputs start at 0.");
        }
        if (kept.text == null) {
            return;
        }
        // Lines of "channel kind value"; a line that does not read so is left out.
        for (String line : kept.text.split("\\R")) {
            String[] fields = line.trim().split("\\s+");
            if (fields.length != 3 || line.startsWith("#")) {
                continue;
            }
            try {
                int channel = Integer.parseInt(fields[0]);
                int kind = Integer.parseInt(fields[1]);
                if (channel >= 0 && channel < typeMasks.length && Integer.bitCount(kind) == 1) {
                    put(channel, kind, Integer.parseInt(fields[2]));
                }
            } catch (NumberFormatException e) {
                // Left out.
            }
        }
    }

    /** The controller's read of a channel's value of one kind (see {@link #valueOf}). */
    public int getInputValueForType(int channel, int kind) {
        int value = valueOf(channel, kind);
        int bit = 1 << channel;
        if ((read.get() & bit) == 0) {
            read.getAndUpdate(mask -> mask | bit);
        }
        return value;
    }

    /** A channel's value of one kind; 0 for a kind of no bit or several, which nothing sets. */
    public int valueOf(int channel, int kind) {
        checkedChannel(channel);
        return Integer.bitCount(kind) == 1 ? values.get(slot(channel, kind)) : 0;
    }

    /**
     * Sets a channel's value of one kind (one bit) for the controller; whether it is also kept for
     * the next start (a data directory that does not take it holds it for this run, and keeps it
     * once it can).
     */
    public boolean setInputValue(int channel, int kind, int value) {
        checkedChannel(channel);
        if (Integer.bitCount(kind) != 1) {
            throw new IllegalArgumentException("an input's kind is one bit, not 0x" + Integer.toHexString(kind));
        }
        put(channel, kind, value);
        boolean kept = save();
        changed();
        return kept;
    }

    /** Whether every input set is kept in the data directory. */
    public boolean isKept() {
        return keeper.isKept();
    }

    @Override
    public void close() {
        Path target = file;
        if (target != null) {
            keeper.finish(target, content(), "the next start begins with the inputs kept before.");
        }
    }

    /** Whether the controller has read the channel. */
    public boolean wasRead(int channel) {
        return (read.get() & 1 << checkedChannel(channel)) != 0;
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

    private void put(int channel, int kind, int value) {
        values.set(slot(channel, kind), value);
    }

    private static int slot(int channel, int kind) {
        return channel * Integer.SIZE + Integer.numberOfTrailingZeros(kind);
    }

    /** Values set are kept in the data directory only once {@link #keepHeld} (guarded by this). */
    private boolean held;
    /** A value was set while {@link #held}. */
    private boolean setWhileHeld;

    /**
     * From now on a value set goes to the controller at once and to the data directory only once
     * the run keeps what it made ({@link #keepHeld}): a start taken back leaves the file as it was.
     */
    public synchronized void holdKeeping() {
        held = true;
    }

    /** Keeps what was set while held, and each value set from now on; whether it is kept. */
    public synchronized boolean keepHeld() {
        held = false;
        if (!setWhileHeld) {
            return true;
        }
        setWhileHeld = false;
        return save();
    }

    /** Writes the values set to the data directory; a failure keeps them for this run only. */
    private synchronized boolean save() {
        Path target = file;
        if (held) {
            setWhileHeld = true;
            // A read-only directory takes nothing later either.
            return DataDirectoryLock.readOnlyReason() == null;
        }
        return target == null || keeper.keep(target, content());
    }

    /** The values that are not 0 (what an input reads until it is set), by channel and kind. */
    private String content() {
        StringBuilder lines = new StringBuilder();
        lines.append("# The inputs set by hand: channel, kind, value (milliohms, microvolts, level)\n");
        for (int slot = 0; slot < values.length(); slot++) {
            int value = values.get(slot);
            if (value != 0) {
                lines.append(slot / Integer.SIZE).append(' ').append(1 << slot % Integer.SIZE).append(' ')
                        .append(value).append('\n');
            }
        }
        return lines.toString();
    }
}
