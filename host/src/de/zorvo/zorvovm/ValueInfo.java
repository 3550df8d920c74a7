package de.zorvo.zorvovm;

/** What the controller says about a value at one moment: its type, where it is kept, its limits. */
public final class ValueInfo {
    static final int FIELDS = 13;

    /**
     * Where the value's variable lives; CARRIED: it has none, a number set is carried into other
     * values (a heat meter's carry value into its totals).
     */
    public enum Kept { NOWHERE, SETTINGS, STORED, VOLATILE, CARRIED }

    public final int id;
    public final boolean exists;
    public final int type;
    public final int flags;
    public final Kept kept;
    public final int kind;
    public final int min;
    public final int max;
    public final int step;
    public final int nominalMin;
    public final int nominalMax;
    public final boolean blocked;
    public final int target;
    public final boolean active;

    ValueInfo(int id, int[] fields) {
        this.id = id;
        exists = fields[0] != 0;
        type = fields[1];
        flags = fields[2];
        kept = Kept.values()[Math.max(0, Math.min(Kept.values().length - 1, fields[3]))];
        kind = fields[4];
        min = fields[5];
        max = fields[6];
        step = Math.max(1, fields[7]);
        nominalMin = fields[8];
        nominalMax = fields[9];
        blocked = fields[10] > 0;
        target = fields[11];
        active = fields[12] != 0;
    }

    /** Computed from other values, so it cannot be set (a carry value takes a number). */
    public boolean isComputed() {
        return type == 0 && kept != Kept.CARRIED;
    }

    public boolean isAlias() {
        return type == 0x1000;
    }

    public boolean isGroup() {
        return type == 0x2000;
    }

    /**
     * The range as a person reads it, "min .. max", with the step when it is not 1 as
     * {@code stepText} gives it ("1.0 K").
     */
    public String range(java.util.function.IntFunction<String> text, String stepText) {
        String range = text.apply(min) + " .. " + text.apply(max);
        return step > 1 ? range + " in steps of " + stepText : range;
    }

    /**
     * A write refused, as a sentence about the value: "NAME cannot be set: why" or "NAME: why";
     * its hints in the words the user gives the commands in.
     */
    static String refusal(String name, int status, ValueCommand.Words words) {
        boolean readOnly = status == -2 || status == -3 || status == -5;
        return name + (readOnly ? " cannot be set: " : ": ") + refusal(status, words);
    }

    /** The reason of a refused write, for a status of {@link Controller#nativeSetValueChecked}. */
    static String refusal(int status, ValueCommand.Words words) {
        switch (status) {
            case -1: return "no such value";
            case -2: return "it is computed by the controller from other values";
            case -3: return "it is a group of other values and holds nothing to set";
            case -4: return "it is a block of bytes" + words.blockWrite();
            case -5: return "it is a constant: its range holds one value only";
            case -6: return "below its minimum";
            case -7: return "above its maximum";
            case -8: return "between two steps of its grid";
            case -9: return "the controller does not allow this choice now";
            case -10: return "it does not fit the value's width";
            case -11: return "it is a unit alias, which holds nothing itself: use " + words.set()
                    + ", which writes both unit copies";
            case -12: return "the controller changed it at once";
            case -13: return "the scheme table has no such system (" + words.list() + " Solar_SystemId lists them)";
            case -14: return "this device has no such preset";
            case -15: return "a raw write runs no change routine, so it carries nothing into the meter's totals: use "
                    + words.set();
            case -16: return "a heating circuit, optional function or heat meter is added and deleted in its"
                    + " menu (or by a preset), which gives it its number, relays and settings; its Type"
                    + " is not set alone";
            default: return "refused (status " + status + ")";
        }
    }
}
