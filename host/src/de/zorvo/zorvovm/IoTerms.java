package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The controller's inputs, outputs and LED in the user's terms, for the window and the console:
 * inputs by the names the controller gives them (S1 .. S10, Ga1, Ga2, IMP) with their physical
 * unit and the controller's reading, outputs as relays R1 .. R7 and signal outputs A .. D.
 */
public final class IoTerms {
    /** Input kinds of the host's input channels. */
    static final int KIND_DIGITAL = 0x02;
    static final int KIND_VOLTAGE = 0x04;
    static final int KIND_RESISTANCE = 0x20;
    /** Output kinds. */
    static final int OUT_SWITCH = 0x02;
    static final int OUT_SIGNAL = 0x04;
    static final int OUT_PERCENT = 0x100;

    /** Channels 0 .. 9 are the sensor inputs S1 .. S10. */
    private static final int SENSOR_CHANNELS = 10;
    /** Channels of the analogue sensors: temperature and second signal of Ga2, then Ga1; then IMP. */
    private static final String[] OTHER_INPUTS = {"Ga2", "Ga2.2", "Ga1", "Ga1.2", "IMP"};
    private static final int[] OTHER_SENSORS = {22, 22, 21, 21, 16};
    /**
     * The type masks the controller hands its Input component, in the jar beside this class: the
     * library's own table (one mask a line, C comments), read here so that an input's value is
     * checked before the controller runs.
     */
    static final String CHANNELS_RESOURCE = "input_channels.inc";
    /** Channels 0 .. 6 are the relays R1 .. R7, channels 7 .. 10 the signal outputs A .. D. */
    private static final int RELAY_CHANNELS = 7;

    private final Controller controller;
    private final ValueNames names;

    public IoTerms(Controller controller, ValueNames names) {
        this.controller = controller;
        this.names = names;
    }

    // ---- Inputs

    /** The controller's name of an input channel. */
    public static String inputName(int channel) {
        if (channel < SENSOR_CHANNELS) {
            return "S" + (channel + 1);
        }
        int other = channel - SENSOR_CHANNELS;
        return other < OTHER_INPUTS.length ? OTHER_INPUTS[other] : "input " + channel;
    }

    /**
     * The input channels in the order people read them: S1 .. S10, Ga1, Ga1.2, Ga2, Ga2.2, IMP
     * (the host's channels hold Ga2 before Ga1).
     */
    public static int[] listingOrder(int count) {
        return java.util.stream.IntStream.range(0, count).boxed()
                .sorted(java.util.Comparator.comparing((Integer channel) -> channel >= SENSOR_CHANNELS)
                        .thenComparing(channel -> channel < SENSOR_CHANNELS ? "" : inputName(channel)))
                .mapToInt(Integer::intValue).toArray();
    }

    /** The channel of an input name (any case), or -1. */
    public static int inputChannel(String name, int count) {
        for (int channel = 0; channel < count; channel++) {
            if (inputName(channel).equalsIgnoreCase(name)) {
                return channel;
            }
        }
        return -1;
    }

    /**
     * The kind the controller reads an input channel as (the lowest of its type mask's kinds), known
     * before it starts: an input's value on the command line is checked before anything runs.
     */
    public static int channelKind(int channel) {
        int[] masks = Channels.MASKS;
        return channel >= 0 && channel < masks.length ? Integer.lowestOneBit(masks[channel]) : 0;
    }

    /** The number of the controller's input channels, known before it starts. */
    static int inputChannels() {
        return Channels.MASKS.length;
    }

    /** The type masks of {@link #CHANNELS_RESOURCE}, read once they are needed. */
    private static final class Channels {
        static final int[] MASKS = typeMasks();

        private static int[] typeMasks() {
            InputStream stream = IoTerms.class.getResourceAsStream(CHANNELS_RESOURCE);
            if (stream == null) {
                throw new IllegalStateException("the jar lacks " + CHANNELS_RESOURCE);
            }
            String text;
            try (stream) {
                text = new String(stream.readAllBytes(), StandardCharsets.US_ASCII);
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
            return text.lines().map(line -> line.replaceFirst("//.*", "").strip()).filter(line -> !line.isEmpty())
                    .mapToInt(line -> Integer.decode(line.replaceFirst(",$", ""))).toArray();
        }
    }

    /** The sensor number the controller reads the channel as. */
    private static int sensorOf(int channel) {
        int other = channel - SENSOR_CHANNELS;
        return channel < SENSOR_CHANNELS ? channel + 1 : other < OTHER_SENSORS.length ? OTHER_SENSORS[other] : 0;
    }

    /** What the input holds now, in its unit ("1077.9 Ω", "2.500 V", "on"). */
    static String inputText(Input input, int channel) {
        int kind = input.getMainKind(channel);
        int raw = input.valueOf(channel, kind);
        return inputText(kind, raw);
    }

    static String inputText(int kind, int raw) {
        switch (kind) {
            case KIND_RESISTANCE:
                return String.format(Locale.ROOT, "%.1f \u03a9", raw / 1000.0);
            case KIND_VOLTAGE:
                return String.format(Locale.ROOT, "%.3f V", raw / 1_000_000.0);
            case KIND_DIGITAL:
                return raw != 0 ? "on" : "off";
            default:
                return raw + " (kind 0x" + Integer.toHexString(kind) + ")";
        }
    }

    /** The value column's least width: the table keeps its shape while the values change. */
    private static final int VALUE_COLUMN = 12;

    /**
     * The inputs as the console lists them, a line each: the name, what the input holds and what
     * the controller reads from it. The values are padded as printed, to the widest of them: in
     * ASCII a unit grows ("1000000.0 Ohm" for 1 MΩ), and the readings start in one column all the same.
     */
    public String inputTable(Input input, boolean ascii) {
        int[] channels = listingOrder(input.getChannelCount());
        String[] values = new String[channels.length];
        int width = VALUE_COLUMN;
        for (int i = 0; i < channels.length; i++) {
            String value = inputText(input, channels[i]);
            values[i] = ascii ? AsciiSpelling.plain(value) : value;
            width = Math.max(width, values[i].length());
        }
        StringBuilder text = new StringBuilder();
        // The controller reads its sensor inputs in one pass, S1 first; before its first pass the
        // readings are no measurement (they stand at 0). An input it has no sensor for it does not read.
        boolean read = input.wasRead(0);
        for (int i = 0; i < channels.length; i++) {
            String reading = reading(channels[i]);
            text.append(String.format(Locale.ROOT, "%-6s %-" + width + "s %s%n", inputName(channels[i]), values[i],
                    reading.isEmpty() || reading.startsWith("(") ? reading : read ? "reads " + reading
                            : "not read yet"));
        }
        return text.toString().stripTrailing();
    }

    /** The unit a person gives the input in. */
    static String inputUnit(int kind) {
        switch (kind) {
            case KIND_RESISTANCE:
                return "\u03a9";
            case KIND_VOLTAGE:
                return "V";
            case KIND_DIGITAL:
                return "on/off";
            default:
                return "raw";
        }
    }

    /** The pulse input's sensor and the direct sensors of Ga1 and Ga2. */
    private static final int PULSE_SENSOR = 16;
    private static final String[] DIRECT_KINDS = {"no sensor set up", "temperature and flow",
        "temperature and pressure", "temperature and humidity"};

    /**
     * What the controller reads from the input: a sensor input its temperature and sensor type;
     * Ga1 and Ga2 the direct sensor's temperature, their second signal its flow, pressure or
     * humidity; IMP the pulse flow.
     */
    public String reading(int channel) {
        int sensor = sensorOf(channel);
        if (sensor == 0 || names == null) {
            return "";
        }
        if (sensor == PULSE_SENSOR) {
            return formatted("SensorVolumenstrom_Regler_S16_Wert") + " (pulse flow, "
                    + formatted("SensorVolumenstromImpuls_Regler_S16_VolumenProImpuls") + " a pulse)";
        }
        if (channel >= SENSOR_CHANNELS) {
            String kindName = "SensorGrundfosAnalog_Regler_S" + sensor + "_Type";
            ValueNames.Entry kindEntry = names.byName(kindName);
            int kind = kindEntry != null ? controller.getValues(new int[] {kindEntry.id})[0] : 0;
            String what = kind >= 0 && kind < DIRECT_KINDS.length ? DIRECT_KINDS[kind] : "kind " + kind;
            if (!inputName(channel).endsWith(".2")) {
                return formatted("Sensor_Regler_S" + sensor + "_Wert") + " (direct sensor: " + what + ")";
            }
            String[] second = {"", "SensorVolumenstrom_Regler_S", "SensorDruck_Regler_S", "SensorLuftfeuchtigkeit_Regler_S"};
            if (kind < 1 || kind >= second.length) {
                return "(second signal of " + inputName(channel - 1) + ": " + what + ", " + kindName + " " + kind + ")";
            }
            return formatted(second[kind] + sensor + "_Wert") + " (" + what.substring(what.indexOf("and ") + 4)
                    + " of " + inputName(channel - 1) + ")";
        }
        String value = formatted("Sensor_Regler_S" + sensor + "_Wert");
        String type = formatted("Sensor_Regler_S" + sensor + "_Type");
        return type.isEmpty() ? value : value + " (" + type + ")";
    }

    /** The electrical range of the inputs: resistances up to 1 MΩ, voltages 0 to 10 V. */
    static final long MAX_MILLIOHMS = 1_000_000_000L;
    static final long MAX_MICROVOLTS = 10_000_000L;

    private String formatted(String name) {
        ValueNames.Entry entry = names.byName(name);
        return entry != null ? controller.format(entry.id) : "";
    }

    /** A number and the unit after it, with or without a blank between them. */
    private static final Pattern QUANTITY = Pattern.compile("([-+]?\\d+(?:[.,]\\d+)?)\\s*(.*)");

    /**
     * The units an input's value is taken in: those the host prints (Ω, or Ohm in ASCII; V; the
     * temperatures' °C, degC) and their short forms; for each, the kind of input that takes it and
     * its raw value (milliohms, microvolts), or the temperature scale it names.
     */
    private enum Unit {
        OHM(KIND_RESISTANCE, 1e3, "", "\u03c9", "ohm"),
        KILO_OHM(KIND_RESISTANCE, 1e6, "k", "k\u03c9", "kohm"),
        VOLT(KIND_VOLTAGE, 1e6, "", "v"),
        MILLIVOLT(KIND_VOLTAGE, 1e3, "mv"),
        CELSIUS(KIND_RESISTANCE, Double.NaN, "c", "\u00b0c", "degc"),
        FAHRENHEIT(KIND_RESISTANCE, Double.NaN, "f", "\u00b0f", "degf");

        final int kind;
        /** The raw value of one unit; NaN for a temperature. */
        final double raw;
        /** Its spellings in lower case, without blanks. */
        final String[] spellings;

        Unit(int kind, double raw, String... spellings) {
            this.kind = kind;
            this.raw = raw;
            this.spellings = spellings;
        }

        /**
         * The unit of an input of that kind as written after a number, or null. Any case but a
         * prefix's: m is milli (an M would be mega), and a K is kilo only before ohms (alone it is a
         * kelvin).
         */
        static Unit of(int kind, String written) {
            String unit = written.replaceAll("\\s+", "").replace('\u2126', '\u03a9');
            if (unit.startsWith("M") || unit.equals("K")) {
                return null;
            }
            String lower = unit.toLowerCase(Locale.ROOT);
            for (Unit candidate : values()) {
                if (candidate.kind == kind && Arrays.asList(candidate.spellings).contains(lower)) {
                    return candidate;
                }
            }
            return null;
        }
    }

    /**
     * A value an input does not take: outside its electrical range or its sensor's curve. Its
     * form was right: it is refused, not mistyped.
     */
    public static final class Refused extends IllegalArgumentException {
        private static final long serialVersionUID = 1L;

        Refused(String message) {
            super(message);
        }
    }

    /** An input's value not taken, as the user's error: refused, or a wrong command when mistyped. */
    static UserError userError(IllegalArgumentException e) {
        return new UserError(e instanceof Refused ? ExitStatus.REFUSED : ExitStatus.USAGE, e.getMessage());
    }

    /** A person's text for an input, read by the input's kind: its raw value, or a temperature. */
    private static final class Given {
        final int raw;
        /** A temperature that the sensor's curve turns into a resistance, or NaN. */
        final double celsius;

        Given(int raw, double celsius) {
            this.raw = raw;
            this.celsius = celsius;
        }
    }

    /**
     * Reads a person's text for an input of that kind: a resistance input ohms ("1077.9",
     * "1077.9 Ohm", "1.2k") or a temperature ("45.0C", "45.0 degC", "113F"), a voltage input volts
     * ("2.5", "2.500 V", "2500mV"), the pulse input on/off or 1/0: any unit the host prints. Throws
     * IllegalArgumentException for a text that is none of them, {@link Refused} for a value
     * outside the input's electrical range.
     */
    private static Given read(String name, int kind, String text) {
        String given = text.trim();
        if (given.isEmpty()) {
            throw new IllegalArgumentException("no value given; " + name + " takes " + example(kind));
        }
        if (kind == KIND_DIGITAL) {
            switch (given.toLowerCase(Locale.ROOT)) {
                case "on":
                case "1":
                    return new Given(1, Double.NaN);
                case "off":
                case "0":
                    return new Given(0, Double.NaN);
                default:
                    throw new IllegalArgumentException(name + " takes on or off, not " + given);
            }
        }
        Matcher m = QUANTITY.matcher(given);
        Unit unit = m.matches() ? Unit.of(kind, m.group(2)) : null;
        if (unit == null) {
            throw new IllegalArgumentException(name + " takes " + example(kind) + ", not " + given);
        }
        double number = Double.parseDouble(m.group(1).replace(',', '.'));
        if (unit == Unit.CELSIUS || unit == Unit.FAHRENHEIT) {
            return new Given(0, unit == Unit.FAHRENHEIT ? (number - 32) / 1.8 : number);
        }
        int raw = (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, Math.round(number * unit.raw)));
        long limit = kind == KIND_VOLTAGE ? MAX_MICROVOLTS : MAX_MILLIOHMS;
        if (raw < 0 || raw > limit) {
            throw new Refused(name + " takes " + (kind == KIND_VOLTAGE ? "0 to 10 V" : "0 to 1000 k\u03a9")
                    + ", not " + given);
        }
        return new Given(raw, Double.NaN);
    }

    /**
     * Checks an input's value before the controller starts, by the kind the channel is read as:
     * throws as {@link #read} does. A temperature's curve is the controller's, checked once it runs.
     */
    public static void checkInput(int channel, String text) {
        read(inputName(channel), channelKind(channel), text);
    }

    /** An input's value read and checked, to be set by {@link #set}. */
    public static final class InputSetting {
        final int channel;
        final int kind;
        final int raw;
        final String note;

        InputSetting(int channel, int kind, int raw, String note) {
            this.channel = channel;
            this.kind = kind;
            this.raw = raw;
            this.note = note;
        }
    }

    /**
     * Reads a person's text for an input (see {@link #read}), a temperature turned into the
     * resistance by the controller's own curve of the input's KTY, Pt500 or Pt1000 sensor; sets
     * nothing. Throws IllegalArgumentException, or {@link Refused} for a value the input or its
     * sensor does not reach.
     */
    public InputSetting inputSetting(Input input, int channel, String text) {
        int kind = input.getMainKind(channel);
        String name = inputName(channel);
        Given given = read(name, kind, text);
        if (Double.isNaN(given.celsius)) {
            return new InputSetting(channel, kind, given.raw, "");
        }
        int type = sensorType(channel);
        if (type < 1 || type > 3) {
            throw new Refused(name + " is not set up for a KTY, Pt500 or Pt1000 sensor ("
                    + formatted("Sensor_Regler_S" + sensorOf(channel) + "_Type") + "); give its resistance in ohms");
        }
        int raw = controller.nativeSensorResistance(type, (int) Math.round(given.celsius * 10));
        if (raw < 0) {
            throw new Refused(String.format(Locale.ROOT, "%.1f °C lies outside the curve of the sensor of %s",
                    given.celsius, name));
        }
        return new InputSetting(channel, kind, raw, String.format(Locale.ROOT, " (%.1f °C)", given.celsius));
    }

    /** Sets an input as read; what was set, in words. */
    public static String set(Input input, InputSetting setting) {
        boolean kept = input.setInputValue(setting.channel, setting.kind, setting.raw);
        return inputName(setting.channel) + " = " + inputText(setting.kind, setting.raw) + setting.note
                + keptNote(kept);
    }

    /** {@link #inputSetting} and {@link #set}: sets an input from a person's text; what was set. */
    public String setInput(Input input, int channel, String text) {
        return set(input, inputSetting(input, channel, text));
    }

    /**
     * Said of an input set that the data directory did not take: a read-only one never does (told
     * at the start); another is tried again (told above in a line of its own).
     */
    private static String keptNote(boolean kept) {
        return kept ? "" : DataDirectoryLock.readOnlyReason() != null ? " (for this run: not kept for the next start)"
                : " (for this run: not kept for the next start yet)";
    }

    private int sensorType(int channel) {
        ValueNames.Entry entry = names.byName("Sensor_Regler_S" + sensorOf(channel) + "_Type");
        return entry != null ? controller.getValues(new int[] {entry.id})[0] : 0;
    }

    private static String example(int kind) {
        return kind == KIND_RESISTANCE ? "ohms (1077.9) or a temperature (20.5C)" : kind == KIND_VOLTAGE
                ? "volts (2.5V)" : "a number";
    }

    // ---- Outputs

    /** The controller's name of an output channel. */
    static String outputName(int channel) {
        return channel < RELAY_CHANNELS ? "relay R" + (channel + 1)
                : "output " + (char) ('A' + channel - RELAY_CHANNELS);
    }

    /**
     * The channel of an output as a person names it ("relay R2", "R2", "output A", "A"; any case),
     * or -1.
     */
    public static int outputChannel(String name, int count) {
        String given = name.trim().toLowerCase(Locale.ROOT).replaceFirst("^(relay|output)\\s+", "");
        for (int channel = 0; channel < count; channel++) {
            String own = outputName(channel).toLowerCase(Locale.ROOT);
            if (own.endsWith(" " + given)) {
                return channel;
            }
        }
        return -1;
    }

    /** What an output does, in words: "relay R2 on", "relay R1 at 40 %", "output A (0-10 V) at 40 %". */
    public String outputText(Output output, int channel) {
        int kind = output.getOutputKind(channel);
        int value = output.getOutputValue(channel);
        String state;
        switch (kind) {
            case OUT_SWITCH:
                state = value != 0 ? "on" : "off";
                break;
            case OUT_PERCENT:
                state = percent(value / 1000.0);
                break;
            case OUT_SIGNAL:
                state = percent(value / 100000.0);
                break;
            case 0:
                state = "off";
                break;
            default:
                state = value + " (kind 0x" + Integer.toHexString(kind) + ")";
        }
        String name = outputName(channel);
        if (channel >= RELAY_CHANNELS && names != null) {
            String signal = formatted("Ausgang_Regler_A" + (channel - RELAY_CHANNELS + 1) + "_Signal");
            if (!signal.isEmpty()) {
                name += " (" + signal + ")";
            }
        }
        return name + " " + state;
    }

    private static String percent(double share) {
        if (share <= 0) {
            return "off";
        }
        return share >= 100 ? "on (100 %)" : String.format(Locale.ROOT, "at %.0f %%", share);
    }

    // ---- LED

    /** The LED in words: "LED off", "LED green", "LED red blinking", "LED green and red". */
    public static String ledText(int pattern) {
        String[] colours = {"red", "amber", "green", "white"};
        int[] shifts = {0, 8, 12, 16};
        StringBuilder text = new StringBuilder();
        for (int channel = 0; channel < colours.length; channel++) {
            int phases = pattern >>> shifts[channel] & 0xF;
            if (phases == 0) {
                continue;
            }
            text.append(text.length() == 0 ? "" : ", ").append(colours[channel]);
            if (phases != 0xF) {
                text.append(phases == 0x5 || phases == 0xA ? " blinking fast" : " blinking");
            }
        }
        return "LED " + (text.length() == 0 ? "off" : text);
    }

    static String ledText(Led led) {
        return ledText(led.getLedState(0));
    }
}
