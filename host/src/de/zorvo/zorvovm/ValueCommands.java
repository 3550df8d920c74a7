package de.zorvo.zorvovm;

import java.io.IOException;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.HostSettings;

/**
 * The command-line access to the controller's values and settings: list, read and write values by
 * name or id, export the settings to a file and import them from one. Runs on a started controller;
 * settings that were written are saved before it returns.
 */
final class ValueCommands {
    /** Candidates a value's text is looked up among (choices, times of day). */
    private static final int MAX_CHOICES = 1500;

    /** Fields of the controller's survey of a settings file (Controller.nativeSurveySettings). */
    private static final int SURVEY_FIELDS = 8;

    private final Controller controller;
    private final ValueNames names;
    /** Set once a command wrote a setting (a refused one may have written before its fault). */
    private boolean wrote;
    /**
     * The commands change all or nothing ({@link #run}): a change that cannot be kept fails them,
     * where the console's holds for its run and says so.
     */
    private boolean allOrNothing;
    /** The note on the clock told in this command line, or null: a second time set does not repeat it. */
    private String clockNoteTold;
    /** Where the commands print; a buffer while a command runs (see {@link #run}). */
    private PrintStream out;
    private final PrintStream err;
    private final boolean partial;
    /** The words its messages name the commands in. */
    private final ValueCommand.Words words;
    /** Puts back what the command line changed beside the settings (its inputs) on a refusal. */
    private Runnable takeBack = () -> {};
    /** What that change printed: shown with the commands' output once all passed. */
    private String takenBackSaid = "";

    ValueCommands(Controller controller, ValueNames names, PrintStream out, PrintStream err, boolean partial) {
        this(controller, names, out, err, partial, ValueCommand.Words.COMMAND_LINE);
    }

    ValueCommands(Controller controller, ValueNames names, PrintStream out, PrintStream err, boolean partial,
            ValueCommand.Words words) {
        this.controller = controller;
        this.names = names;
        this.out = out;
        this.err = err;
        this.partial = partial;
        this.words = words;
    }

    /**
     * Checks the value names and the forms of the commands before the controller starts; throws
     * the first problem.
     */
    static void check(ValueNames names, List<ValueCommand> commands) {
        for (ValueCommand command : commands) {
            try {
                switch (command.kind) {
                    case GET:
                        names.parseReadable(command.argument);
                        break;
                    case SET:
                    case SET_RAW:
                        split(names, command, ValueCommand.Words.COMMAND_LINE);
                        break;
                    default:
                        break;
                }
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, command.written() + ": " + e.getMessage());
            }
        }
    }

    /**
     * What a refused line that changes settings puts back beside them ({@link #run}): the inputs
     * the command line set, so that its refusal changed nothing; what setting them printed shows
     * only when all passed, as the commands' output after a change does.
     */
    void takeBackWith(Runnable back, String said) {
        takeBack = back;
        takenBackSaid = said;
    }

    /** How long the commands wait at most for the controller to set its plant up. */
    private static final long PLANT_WAIT_MILLIS = 20_000;

    /**
     * Waits until the controller has set its plant up, so that the ranges that follow it
     * (collector fields, stores, the functions linked to an input) check and list as the menus
     * show them; a controller that does not get there in time is taken as it is.
     */
    private void awaitPlant() throws InterruptedException {
        long end = System.nanoTime() + PLANT_WAIT_MILLIS * 1_000_000;
        while (controller.nativeIsPlantKnown() == 0 && System.nanoTime() < end) {
            Thread.sleep(10);
        }
    }

    /**
     * Runs the controller's time on until it has set its plant up, as fast as it takes its ticks:
     * the plant is set up by the control steps of its first second, which the PC's clock would
     * bring only a second after the start. The commands then read and set what they would have
     * after that wait, and the host that ends after them does not wait for it. A controller that
     * does not get there within the time is taken as it is.
     */
    private void runToPlant() throws InterruptedException {
        if (controller.nativeIsPlantKnown() == 0) {
            // At the PC's pace the clock stays with the PC's, so that the commands read its time;
            // a held time moves its clock by the steps it runs, as an advance does.
            de.zorvo.zorvovm.platform.Rtc rtc = controller.isTimeHeld() ? null
                    : controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
            if (rtc != null) {
                rtc.setPcPace(true);
            }
            try {
                controller.advanceUntil(PLANT_WAIT_MILLIS * 1_000_000, () -> controller.nativeIsPlantKnown() != 0);
            } finally {
                if (rtc != null) {
                    rtc.setPcPace(false);
                }
            }
        }
    }

    /**
     * Runs the commands in order. The commands that change settings (--set, --set-raw, --import)
     * change all or nothing: they are carried out in order with every check, and when one is
     * refused the settings go back to what they were before the first of them; otherwise they
     * are saved once, at the end. What the commands print shows only when they all passed
     * (of a failed run, the output of the reading commands before the first change).
     */
    int run(List<ValueCommand> commands) throws InterruptedException {
        clockNoteTold = null;
        runToPlant();
        boolean changing = commands.stream().anyMatch(c -> c.kind.changes);
        if (changing) {
            // Told before anything is set: a change that cannot be kept is no change.
            String notKept = new SaveMonitor(controller).whyNotKept();
            if (notKept != null) {
                ValueCommand first = commands.stream().filter(c -> c.kind.changes).findFirst().get();
                takeBack.run();
                Refusal.report(err, new UserError(ExitStatus.FAILED, first.written() + ": nothing can be kept in this run: "
                        + notKept), true);
                return ExitStatus.FAILED;
            }
        }
        // Told here unless the refusal above told it.
        String readOnly = new SaveMonitor(controller).readOnlyNote();
        if (readOnly != null) {
            out.println(readOnly);
        }
        // The clock is one of the settings a line changes all or nothing: a time set before a
        // refusal is taken back with them.
        de.zorvo.zorvovm.platform.Rtc rtc = controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
        de.zorvo.zorvovm.platform.Rtc.Kept clock = null;
        if (changing) {
            controller.nativeKeepSettings(false);
            clock = rtc != null ? rtc.keep() : null;
        }
        long clockSetsBefore = rtc != null ? rtc.getSetCount() : 0;
        allOrNothing = true;
        if (rtc != null) {
            // A time set the data directory does not take fails its command, which tells why.
            rtc.setNotKeptTold(false);
        }
        try {
            return runInOrder(commands, rtc, clock, clockSetsBefore);
        } finally {
            allOrNothing = false;
            if (rtc != null) {
                rtc.setNotKeptTold(true);
            }
        }
    }

    /** {@link #run} once it may set: the clock as it stood before, to be put back on a refusal. */
    private int runInOrder(List<ValueCommand> commands, de.zorvo.zorvovm.platform.Rtc rtc,
            de.zorvo.zorvovm.platform.Rtc.Kept clock, long clockSetsBefore) throws InterruptedException {
        PrintStream shown = out;
        StringBuilder held = new StringBuilder(takenBackSaid);
        boolean toSave = false;
        boolean changed = false;
        // A refusal of a line that would change settings says that none did, whether or not one
        // before it was written and taken back.
        boolean changing = commands.stream().anyMatch(c -> c.kind.changes);
        UserError failure = null;
        for (ValueCommand command : commands) {
            java.io.ByteArrayOutputStream buffer = new java.io.ByteArrayOutputStream();
            out = new PrintStream(buffer, true, StandardCharsets.UTF_8);
            try {
                switch (command.kind) {
                    case GET:
                        get(names.parseReadable(command.argument, words));
                        break;
                    case LIST:
                        list(command.argument);
                        break;
                    case SET:
                        toSave |= set(command);
                        break;
                    case SET_RAW:
                        toSave |= setRaw(command);
                        break;
                    case EXPORT:
                        export(command);
                        break;
                    case IMPORT:
                        importFrom(command);
                        toSave = true;
                        break;
                }
            } catch (UserError e) {
                failure = e.about(command.written());
            } catch (IllegalArgumentException e) {
                failure = new UserError(ExitStatus.USAGE, e.getMessage()).about(command.written());
            } finally {
                out.flush();
                out = shown;
            }
            String text = buffer.toString(StandardCharsets.UTF_8);
            changed |= wrote;
            if (failure != null) {
                break;
            }
            if (changed || held.length() > 0) {
                held.append(text);
            } else {
                shown.print(text);
            }
        }
        if (failure != null) {
            if (changed) {
                controller.nativeKeepSettings(true);
            }
            if (clock != null && rtc.getSetCount() != clockSetsBefore) {
                // Back to the offset it had; the controller reads it within its next second.
                rtc.restore(clock);
            }
            if (changing) {
                takeBack.run();
            }
            if (changed) {
                // The settings as they were are stored at once, as a good line's are: the stop then
                // finds nothing left to write.
                new SaveMonitor(controller).awaitSaved();
            }
            Refusal.report(err, failure, changing);
            return failure.status;
        }
        shown.print(held);
        if (toSave) {
            // Every settings block is saved and read back, whichever the values were in (values
            // written raw included, which are not reported to the storage).
            SaveMonitor.tellSaving(out);
            SaveMonitor.SaveResult result = new SaveMonitor(controller).awaitSaved();
            if (!result.saved) {
                if (!result.toldElsewhere) {
                    err.println("Error: " + result.told(""));
                }
                return ExitStatus.FAILED;
            }
            out.println("The settings are saved.");
        }
        String unread = new SaveMonitor(controller).unreadStorage();
        if (unread != null) {
            err.println("Error: " + Refusal.sentence(unread));
            return ExitStatus.FAILED;
        }
        return ExitStatus.OK;
    }

    // ---- One command at a time (the console)

    /** Runs one value command given as its option's argument; true when a setting was written. */
    boolean runOne(ValueCommand.Kind kind, String argument) {
        clockNoteTold = null;
        // As --set does: until the plant is set up the ranges that follow it are empty (a store's
        // priority takes 1 .. 0), and a console's first line would be refused by them.
        try {
            awaitPlant();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        try {
            switch (kind) {
                case GET:
                    get(names.parseReadable(argument, words));
                    return false;
                case LIST:
                    list(argument);
                    return false;
                case SET:
                    return set(new ValueCommand(kind, argument));
                default:
                    throw new IllegalArgumentException("not a console command: " + kind.option);
            }
        } catch (IllegalArgumentException e) {
            throw new UserError(ExitStatus.USAGE, e.getMessage());
        }
    }

    /** The raw value of a text as --set reads it for the value; throws UserError. */
    int valueOf(ValueNames.Entry entry, String text) {
        return parseUserValue(entry, controller.describe(entry.id, 0), text);
    }

    // ---- Reading

    private void get(ValueNames.Request request) {
        show(request, controller.getValues(request.requestWords()));
    }

    /** Several values read at one moment (one call), printed as --get prints each. */
    void getAtOnce(List<String> references) {
        List<ValueNames.Request> requests = new ArrayList<>();
        int requestWords = 0;
        for (String reference : references) {
            try {
                requests.add(names.parseReadable(reference, words));
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, e.getMessage());
            }
            requestWords += requests.get(requests.size() - 1).requestWords().length;
        }
        int[] all = new int[requestWords];
        int at = 0;
        for (ValueNames.Request request : requests) {
            for (int word : request.requestWords()) {
                all[at++] = word;
            }
        }
        int[] values = controller.getValues(all);
        at = 0;
        for (ValueNames.Request request : requests) {
            int count = request.requestWords().length;
            show(request, java.util.Arrays.copyOfRange(values, at, at + count));
            at += count;
        }
    }

    /** What a computed value reads while its object is missing; it prints "---". */
    private static final int NO_VALUE = 0xDEADDEAD;

    /** The raw number beside a value's text, or that a computed value has none now. */
    private static String rawNote(ValueNames.Entry entry, int value) {
        return entry.type.equals("comp") && value == NO_VALUE ? "[no value]" : "[raw " + value + "]";
    }

    private void show(ValueNames.Request request, int[] values) {
        ValueNames.Entry entry = request.entry;
        if (request.word >= 0) {
            out.println(entry.name + ":" + request.word + " = " + values[0] + String.format(" (0x%08X)", values[0]));
        } else if (entry.blockLength() == 0) {
            out.println(entry.name + " = " + text(entry.id, values[0]) + "   " + rawNote(entry, values[0]));
        } else {
            byte[] bytes = new byte[entry.blockLength()];
            for (int i = 0; i < bytes.length; i++) {
                bytes[i] = (byte) (values[i / 4] >> (8 * (i % 4)));
            }
            StringBuilder line = new StringBuilder(entry.name).append(" =");
            if (entry.isText()) {
                int end = 0;
                while (end < bytes.length && bytes[end] != 0) {
                    end++;
                }
                line.append(" \"").append(new String(bytes, 0, end, StandardCharsets.UTF_8)).append("\"   [raw");
            } else {
                line.append(" [raw");
            }
            for (byte b : bytes) {
                line.append(String.format(" %02x", b & 0xFF));
            }
            out.println(line.append(']'));
        }
    }

    private void list(String pattern) {
        List<ValueNames.Entry> found = names.find(pattern);
        if (found.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "no value name matches \"" + pattern + "\"");
        }
        out.printf("%5s  %-40s %-11s %-9s %s%n", "id", "name", "type", "kept", "range");
        for (ValueNames.Entry entry : found) {
            ValueInfo info = controller.describe(entry.id, 0);
            out.printf("%5d  %-40s %-11s %-9s %s%n", entry.id, entry.name, entry.type, kept(info), rangeText(entry, info));
            List<String> choices = listedChoices(entry, info);
            if (!choices.isEmpty()) {
                out.println(wrapped("       choices: ", String.join(", ", choices)));
            }
            if (entry.name.equals(PRESET_VALUE)) {
                // Which numbers are presets depends on the article: the range alone does not tell. A
                // configuration is named where its sets add numbers (a base set alone adds none).
                java.util.SortedSet<Integer> sets = configurationSets(controller.getRecordChain());
                out.println("       presets of article " + controller.getSettings().getArticleNumber()
                        + (sets.isEmpty() || sets.last() == 0 ? "" : " and the configuration") + ": "
                        + presets(controller, names) + (sets.contains(0)
                                ? " (0 loads the defaults and the configuration's presets of 0)"
                                : " (0 loads the defaults alone)"));
            }
        }
        out.println(found.size() + (found.size() == 1 ? " value" : " values"));
    }

    /**
     * The candidates of a value's nominal range that the controller takes, as runs "1 .. 27, 100 .. 181"
     * (used for the preset numbers, which the range alone does not tell).
     */
    private String offeredRuns(int id, ValueInfo info) {
        return offeredRuns(controller, id, info, info.nominalMin);
    }

    private static String offeredRuns(Controller controller, int id, ValueInfo info, long from) {
        List<String> runs = new ArrayList<>();
        int step = Math.max(1, info.step);
        Integer first = null;
        int last = 0;
        for (long v = Math.max(from, info.nominalMin); v <= info.nominalMax + (long) step; v += step) {
            boolean taken = v <= info.nominalMax && controller.nativeCheckValue(id, (int) v) == 0;
            if (taken && first == null) {
                first = (int) v;
            }
            if (taken) {
                last = (int) v;
            } else if (first != null) {
                runs.add(first == last ? String.valueOf(first) : first + " .. " + last);
                first = null;
            }
        }
        return runs.isEmpty() ? "none" : String.join(", ", runs);
    }

    /** The value that holds the preset chosen last; its numbers depend on the article. */
    private static final String PRESET_VALUE = "Schema";

    /**
     * The numbers of the value-preset sets a configuration-record chain holds (none for null):
     * Schema offers each as a preset, and 0 loads set 0 over the defaults. The host checked the
     * chain before it handed it over.
     */
    static java.util.SortedSet<Integer> configurationSets(byte[] chain) {
        return chain == null ? new java.util.TreeSet<>() : ConfigurationFiles.check(chain).sets;
    }

    /** The presets this controller's article offers, as runs ("1 .. 9, 21 .. 22"), by its own check. */
    static String presets(Controller controller, ValueNames names) {
        ValueNames.Entry schema = names.byName(PRESET_VALUE);
        return offeredRuns(controller, schema.id, controller.describe(schema.id, 0), 1);
    }

    /**
     * A line about a preset the settings hold that this article does not offer (settings made with
     * another article or configuration), or null: the value reads as a number the controller would refuse.
     */
    static String unofferedPreset(Controller controller, ValueNames names) {
        ValueNames.Entry schema = names.byName(PRESET_VALUE);
        int held = controller.getValues(new int[] {schema.id})[0];
        if (held == 0 || controller.nativeCheckValue(schema.id, held) == 0) {
            return null;
        }
        return PRESET_VALUE + ": the settings hold preset " + held + ", which this article ("
                + controller.getSettings().getArticleNumber() + ") does not offer (its presets are "
                + presets(controller, names) + "): they were made with another article or configuration"
                + " (--config), and the controller runs on them as they are.";
    }

    /** Choice values with at most this many candidates list them. */
    private static final int LISTED_CHOICES = 64;

    /**
     * The choices of a choice value, "text (raw)" each: every candidate of a short range when they
     * all print a text of words; the systems the scheme table offers for Solar_SystemId. Empty
     * for other values.
     */
    private List<String> listedChoices(ValueNames.Entry entry, ValueInfo info) {
        List<String> listed = new ArrayList<>();
        if (info.isComputed() || info.isGroup() || entry.blockLength() > 0 || info.kept == ValueInfo.Kept.NOWHERE
                && !info.isAlias()) {
            return listed;
        }
        if (entry.name.equals("Solar_SystemId")) {
            for (int aa = 0; aa <= 3; aa++) {
                for (int bb = 0; bb <= 5; bb++) {
                    for (int cc = 0; cc <= 9; cc++) {
                        int number = aa * 10000 + bb * 100 + cc;
                        if (number > 0 && controller.nativeCheckValue(entry.id, number) == 0) {
                            listed.add(text(entry.id, number));
                        }
                    }
                }
            }
            return listed;
        }
        long count = ((long) info.nominalMax - info.nominalMin) / info.step + 1;
        // Two choices show in the range already ("Nein .. Ja").
        if (count < 3 || count > LISTED_CHOICES) {
            return listed;
        }
        Map<String, Integer> numbered = numberedChoices(entry, info);
        if (numbered != null) {
            numbered.forEach((text, v) -> listed.add(text + " (" + v + ")"));
            return listed;
        }
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = controller.nativeFormatValue(entry.id, (int) v).trim();
            if (text.isEmpty() || NUMBER.matcher(text).matches() || TIME.matcher(text).matches()) {
                return new ArrayList<>();
            }
            listed.add(text + " (" + v + ")");
        }
        return listed;
    }

    /** A long line broken at ", " to about 100 columns, the rest indented as the first. */
    private static String wrapped(String head, String text) {
        StringBuilder lines = new StringBuilder(head);
        int column = head.length();
        for (String part : text.split(", ")) {
            if (column > head.length() && column + part.length() + 2 > 100) {
                lines.append(",\n").append(" ".repeat(head.length()));
                column = head.length();
            } else if (column > head.length()) {
                lines.append(", ");
                column += 2;
            }
            lines.append(part);
            column += part.length();
        }
        return lines.toString();
    }

    private static String kept(ValueInfo info) {
        if (info.isComputed()) {
            return "computed";
        }
        if (info.isAlias()) {
            return "alias";
        }
        if (info.isGroup()) {
            return "group";
        }
        switch (info.kept) {
            case CARRIED:
                return "carried";
            case SETTINGS:
                return "setting";
            case STORED:
                return "stored";
            case VOLATILE:
                return "volatile";
            default:
                return "-";
        }
    }

    private String rangeText(ValueNames.Entry entry, ValueInfo info) {
        if (info.isGroup() || info.isComputed() || entry.blockLength() > 0) {
            return "-";
        }
        if (info.min == info.max && info.nominalMin == info.nominalMax) {
            // A kept value without a range of its own is a counter the controller runs, a volatile
            // one a reading or state it sets (SystemdatumLevel: 0..0, yet 3 or 6 when read).
            if (info.kept == ValueInfo.Kept.STORED) {
                return "counted by the controller";
            }
            return info.kept == ValueInfo.Kept.VOLATILE ? "set by the controller"
                    : "constant " + text(entry.id, info.min);
        }
        return info.range(v -> text(entry.id, v), stepText(entry, info));
    }

    /**
     * The step of a value in its own unit, as the difference of two neighbours' texts ("1.0 K"
     * for a temperature in 0.1 degrees with a step of 10); the raw step for texts that are no
     * numbers.
     */
    String stepText(ValueNames.Entry entry, ValueInfo info) {
        String first = controller.nativeFormatValue(entry.id, info.nominalMin);
        String second = controller.nativeFormatValue(entry.id, (int) Math.min(Integer.MAX_VALUE,
                (long) info.nominalMin + info.step));
        // A time first: "1:00" would also read as the number 1 with the unit ":00".
        Matcher ta = TIME.matcher(first);
        Matcher tb = TIME.matcher(second);
        if (ta.matches() && tb.matches()) {
            long minutes = Long.parseLong(tb.group(1)) * 60 + Long.parseLong(tb.group(2))
                    - Long.parseLong(ta.group(1)) * 60 - Long.parseLong(ta.group(2));
            return minutes / 60 + ":" + String.format("%02d", minutes % 60);
        }
        Matcher a = NUMBER.matcher(first);
        Matcher b = NUMBER.matcher(second);
        if (a.matches() && b.matches() && a.group(2).equals(b.group(2))) {
            BigDecimal difference = new BigDecimal(b.group(1).replace(',', '.'))
                    .subtract(new BigDecimal(a.group(1).replace(',', '.')));
            String unit = a.group(2);
            // A difference of temperatures is in kelvin (or degrees Rankine for Fahrenheit).
            unit = unit.equals("\u00b0C") ? "K" : unit.equals("\u00b0F") ? "\u00b0R" : unit;
            return difference.toPlainString() + (unit.isEmpty() ? "" : unit.startsWith("%") ? unit : " " + unit);
        }
        return info.step + " (raw)";
    }

    /** The value's text now, as get prints it. */
    String textNow(int id) {
        return text(id, controller.getValues(new int[] {id})[0]);
    }

    /**
     * A value's text as the commands print it: its number where the value prints none or cuts it
     * (a counter beyond nine digits), which --set takes back.
     */
    private String text(int id, int value) {
        String text = controller.nativeFormatValue(id, value);
        return text.isEmpty() || cutNumber(text, value) ? Integer.toString(value) : text;
    }

    // ---- Writing

    /** NAME=VALUE taken apart; the value's text is read once the controller runs. */
    private static Object[] split(ValueNames names, ValueCommand command, ValueCommand.Words words) {
        String text = command.argument;
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new IllegalArgumentException("needs NAME=VALUE");
        }
        if (text.substring(0, equals).isBlank()) {
            throw new IllegalArgumentException("no value named before \"=\" (" + words.list()
                    + " PATTERN lists the names)");
        }
        ValueNames.Request request = names.parse(text.substring(0, equals), words);
        String value = text.substring(equals + 1).trim();
        if (value.isEmpty()) {
            throw new IllegalArgumentException("no value after \"=\"");
        }
        if (command.kind == ValueCommand.Kind.SET_RAW) {
            if (request.entry.blockLength() > 0 && request.word < 0) {
                throw new IllegalArgumentException(request.entry.name + " is written a 4-byte word at a time: "
                        + request.entry.name + ":WORD=N");
            }
            parseRaw(value);
        } else if (request.word >= 0 || request.entry.blockLength() > 0) {
            throw new IllegalArgumentException(request.entry.name + " is a block of bytes" + words.blockWrite());
        }
        return new Object[] {request, value};
    }

    /** A raw number: decimal or 0x hexadecimal, 32 bits. */
    static int parseRaw(String number) {
        long value;
        try {
            boolean negative = number.startsWith("-");
            String digits = negative ? number.substring(1) : number;
            value = digits.startsWith("0x") || digits.startsWith("0X")
                    ? Long.parseLong(digits.substring(2), 16) : Long.parseLong(digits);
            value = negative ? -value : value;
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("not a number: " + number);
        }
        if (value < Integer.MIN_VALUE || value > 0xFFFFFFFFL) {
            throw new IllegalArgumentException("more than 32 bits: " + number);
        }
        return (int) value;
    }

    /** A checked write; true when a setting was written that must be saved. */
    private boolean set(ValueCommand command) {
        Object[] parsed = split(names, command, words);
        ValueNames.Entry entry = ((ValueNames.Request) parsed[0]).entry;
        String text = (String) parsed[1];
        ValueInfo info = controller.describe(entry.id, 0);
        refuseReadOnly(entry, info);
        int value = parseUserValue(entry, info, text);
        de.zorvo.zorvovm.platform.Rtc rtc = controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
        long clockSets = rtc != null ? rtc.getSetCount() : 0;
        int status = controller.nativeSetValueChecked(entry.id, value);
        wrote |= status == 0 || status == -12;
        ValueInfo target = info.isAlias() ? controller.describe(info.target, 0) : info;
        if (status == -12 && target.kept != ValueInfo.Kept.VOLATILE) {
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + " was not kept: "
                    + whyNotKept(entry, value));
        }
        if (status != 0 && status != -12) {
            throw refusal(entry, text, status, value);
        }
        // The command line refuses a run that can keep nothing before it sets anything; the console
        // sets the value for its run and says so, as its input command does.
        String notKept = new SaveMonitor(controller).whyNotKept() != null
                ? "   (for this run: not kept for the next start)" : "";
        String note;
        if (CLOCK_VALUES.contains(entry.name)) {
            String clock = clockNote(rtc, clockSets);
            note = clock.equals(clockNoteTold) ? "" : "   " + clock;
            clockNoteTold = clock;
            if (allOrNothing && rtc != null && !rtc.isKept()) {
                throw new UserError(ExitStatus.FAILED, "the time set cannot be kept: " + rtc.whyNotKept());
            }
        } else if (target.kept == ValueInfo.Kept.CARRIED) {
            // It reads 0 again: what was entered is shown.
            out.println(entry.name + " = " + text(entry.id, value) + "   [raw " + value
                    + "]   (carried into the meter's totals)" + notKept);
            return true;
        } else if (target.kept == ValueInfo.Kept.VOLATILE) {
            note = "   (a reading of the running controller: not stored, it lasts until the next start"
                    + (status == -12 ? "; the controller changed it at once" : "") + ")";
        } else {
            note = target.kept == ValueInfo.Kept.NOWHERE ? "   (not stored)" : notKept;
        }
        // Read after the clock was written: the value as the controller holds it then.
        int now = controller.getValues(new int[] {entry.id})[0];
        out.println(entry.name + " = " + text(entry.id, now) + "   " + rawNote(entry, now) + note);
        return target.kept == ValueInfo.Kept.SETTINGS || target.kept == ValueInfo.Kept.STORED;
    }

    /** A checked write refused: why, and for a value outside its range what the value takes. */
    private UserError refusal(ValueNames.Entry entry, String text, int status, int value) {
        ValueInfo now = controller.describe(entry.id, value);
        String range = status >= -9 && status <= -6 ? "; " + entry.name + " takes "
                + now.range(v -> text(entry.id, v), stepText(entry, now)) : "";
        if (status == -14) {
            range = "; it offers " + offeredRuns(entry.id, now);
        }
        return new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": " + ValueInfo.refusal(status, words)
                + range);
    }

    /** The values that set the controller's clock. */
    private static final java.util.Set<String> CLOCK_VALUES = java.util.Set.of("Systemzeit", "Systemdatum");

    /** How long the controller may take to write its clock after a change. */
    private static final long CLOCK_WRITE_MILLIS = 5_000;

    /**
     * Waits until the controller wrote its clock (its next pass does) and says what happens to
     * the time set.
     */
    private static String clockNote(de.zorvo.zorvovm.platform.Rtc rtc, long sets) {
        if (rtc == null) {
            return "(this host has no clock)";
        }
        long end = System.nanoTime() + CLOCK_WRITE_MILLIS * 1_000_000L;
        while (rtc.getSetCount() == sets && System.nanoTime() - end < 0) {
            java.util.concurrent.locks.LockSupport.parkNanos(5_000_000L);
        }
        if (rtc.getSetCount() == sets) {
            return "(the controller has not written its clock yet)";
        }
        if (DataDirectoryLock.readOnlyReason() != null) {
            return "(the controller's clock is set for this run only: the data directory is read-only, so a restart"
                    + " goes on from the clock kept before)";
        }
        if (!rtc.isKept()) {
            return "(the controller's clock is set for this run; the data directory did not take it, so a restart"
                    + " goes on from it only once it is kept)";
        }
        return "(the controller's clock is set: it goes on from this time, also after a restart, as the data"
                + " directory keeps its difference to the PC's clock in clock-offset; delete that file while"
                + " the host is stopped to return to the PC's time)";
    }

    /** Why the controller did not keep a value as written, and what it kept. */
    private String whyNotKept(ValueNames.Entry entry, int written) {
        int kept = controller.getValues(new int[] {entry.id})[0];
        String keptText = text(entry.id, kept);
        int article = controller.getSettings().getArticleNumber();
        if (entry.name.equals("Solar_SystemId")
                && (article == HostSettings.DEFAULT_ARTICLE_NUMBER || article == VARIANT_ARTICLE)) {
            return "with article " + article + " the edition's presets keep no solar scheme and set "
                    + entry.name + " back to " + keptText + "; with this article the plant is chosen by "
                    + PRESET_VALUE + " (its presets " + presets(controller, names)
                    + "), a solar scheme with another article" + words.article();
        }
        if (entry.name.equals("Bedienercode") && kept == 0 && written != 0) {
            return "it is none of the operator codes, so the controller keeps " + keptText;
        }
        return "the controller's rules for " + entry.name + " changed it at once to " + keptText + " [raw " + kept + "]";
    }

    /** The second article number of the variant presets. */
    private static final int VARIANT_ARTICLE = 10386250;

    private void refuseReadOnly(ValueNames.Entry entry, ValueInfo info) {
        int status = info.isComputed() ? -2 : info.isGroup() ? -3 : 0;
        if (status == 0 && !info.isAlias() && info.min == info.max && info.nominalMin == info.nominalMax) {
            status = -5;
        }
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, ValueInfo.refusal(entry.name, status, words));
        }
    }

    private static final Pattern TIME = Pattern.compile("\\s*(\\d{1,3}):([0-5]\\d)\\s*");
    private static final Pattern NUMBER = Pattern.compile("\\s*([-+]?\\d+(?:[.,]\\d+)?)\\s*(.*?)\\s*");
    /** Grouped numbers as the counters print them: "2 000.00". */
    private static final Pattern GROUPED = Pattern.compile("\\s*([-+]?\\d{1,3}(?: \\d{3})+(?:[.,]\\d+)?)\\s*(.*?)\\s*");
    private static final Pattern DATE = Pattern.compile("\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*");
    private static final Pattern DAYS_HOURS = Pattern.compile("\\s*(\\d+)\\s*d,?\\s*(\\d+)\\s*h\\s*");
    private static final Pattern SYSTEM = Pattern.compile("\\s*(\\d{1,2})-(\\d{1,2})-(\\d{1,2})\\s*");
    /** The first day of the controller's dates. */
    private static final java.time.LocalDate EPOCH = java.time.LocalDate.of(2001, 1, 1);

    /**
     * The value for a text as the user reads it: "raw:N" for the raw number; a number, with or
     * without the unit, in the value's own decimals; any text the value prints (a choice in the
     * current language or in English, a sensor or relay, a mask, a date, a duration, a system
     * number), case and blanks aside.
     */
    int parseUserValue(ValueNames.Entry entry, ValueInfo info, String text) {
        if (text.regionMatches(true, 0, "raw:", 0, 4)) {
            try {
                return parseRaw(text.substring(4).trim());
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, e.getMessage());
            }
        }
        if (text.trim().matches("-?\\d+")) {
            // A number that prints no text is given as it is (--get shows it so).
            try {
                int plain = parseRaw(text.trim());
                if (plain >= info.nominalMin && plain <= info.nominalMax
                        && controller.nativeFormatValue(entry.id, plain).isEmpty()) {
                    return plain;
                }
            } catch (IllegalArgumentException e) {
                // Not a 32-bit number: read on.
            }
        }
        UserError numberFault = null;
        Integer outside = null;
        try {
            Integer number = number(entry, info, text);
            if (number != null && number >= info.nominalMin && number <= info.nominalMax) {
                return number;
            }
            outside = number;
        } catch (UserError e) {
            numberFault = e;
        }
        int[] found = new int[2];
        for (String spelling : spellings(text)) {
            controller.nativeFindValue(entry.id, spelling, found);
            if (found[0] == 0) {
                return found[1];
            }
        }
        Map<String, Integer> choices = choices(entry, info);
        // --ascii prints a choice in ASCII (degF for \u00b0F) and lists it so when refusing: taken back as printed.
        for (Map.Entry<String, Integer> c : choices.entrySet()) {
            for (String spelling : spellings(text)) {
                if (normal(AsciiSpelling.plain(c.getKey())).equals(normal(spelling))) {
                    return c.getValue();
                }
            }
        }
        boolean choice = !choices.isEmpty() && choices.size() <= 40;
        if (outside != null && !choice) {
            return outside;  // refused by its range, with the range in the message
        }
        Integer shaped = shaped(entry, info, text);
        if (shaped != null) {
            return shaped;
        }
        if (numberFault != null) {
            throw numberFault;
        }
        if (choice) {
            throw new UserError(ExitStatus.REFUSED, "\"" + text + "\" is none of the choices of " + entry.name + ": "
                    + String.join(", ", choices.keySet()) + " (or raw:N)");
        }
        throw new UserError(ExitStatus.REFUSED, "cannot read \"" + text + "\" as a value of " + entry.name
                + " (it reads like \"" + textNow(entry.id) + "\"; a raw number is given as raw:N)");
    }

    /**
     * A number with or without the unit, in the value's decimals, that prints back as given; null
     * when the text or the value is no plain number. Throws for a wrong unit or too many decimals.
     */
    private Integer number(ValueNames.Entry entry, ValueInfo info, String text) {
        Matcher number = NUMBER.matcher(text);
        Matcher grouped = GROUPED.matcher(text);
        if (grouped.matches()) {
            number = grouped;
        }
        String sample = controller.nativeFormatValue(entry.id, info.min);
        Matcher shape = GROUPED.matcher(sample);
        if (!shape.matches()) {
            shape = NUMBER.matcher(sample);
        }
        if (!number.matches() || !shape.matches()) {
            return null;
        }
        String unit = number.group(2);
        if (!unit.isEmpty() && !Character.isLetter(unit.codePointAt(0)) && "°%µΩ".indexOf(unit.charAt(0)) < 0
                || !shape.group(2).isEmpty() && !Character.isLetter(shape.group(2).codePointAt(0))
                        && "°%µΩ".indexOf(shape.group(2).charAt(0)) < 0) {
            return null;  // no unit but more figures: a time, a date, a system number
        }
        if (!unit.isEmpty() && !sameUnit(unit, shape.group(2))) {
            if (shape.group(2).isEmpty() || !unit.matches("[^\\d]+")) {
                return null;
            }
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": the unit is "
                    + shape.group(2) + ", not " + unit);
        }
        String digits = number.group(1).replace(" ", "").replace(',', '.').replace("+", "");
        int decimals = decimals(shape.group(1).replace(" ", ""));
        BigDecimal given = new BigDecimal(digits);
        BigDecimal raw = given.movePointRight(decimals);
        if (raw.stripTrailingZeros().scale() > 0) {
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": it has "
                    + (decimals == 0 ? "no decimals" : decimals == 1 ? "one decimal" : decimals + " decimals"));
        }
        int value;
        try {
            value = raw.intValueExact();
        } catch (ArithmeticException e) {
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": " + ValueInfo.refusal(-10, words));
        }
        if (value < info.nominalMin || value > info.nominalMax) {
            return value;  // refused by its range, with the range in the message
        }
        // The value prints as given: its decimals were read right.
        String printed = controller.nativeFormatValue(entry.id, value);
        Matcher back = GROUPED.matcher(printed);
        if (!back.matches()) {
            back = NUMBER.matcher(printed);
        }
        if (back.matches() && new BigDecimal(back.group(1).replace(" ", "").replace(',', '.')).compareTo(given) == 0
                || decimals == 0 && cutNumber(printed, value)) {
            return value;
        }
        return null;
    }

    /** Digits the controller prints of a number at most; a wider one loses its first digits. */
    private static final long PRINTED_DIGITS = 1_000_000_000L;

    /**
     * Whether a value's text is the number cut to the controller's nine printed digits (a counter
     * beyond 999 999 999): --get then shows the whole number.
     */
    static boolean cutNumber(String text, int value) {
        long magnitude = Math.abs((long) value);
        return magnitude >= PRINTED_DIGITS
                && text.equals((value < 0 ? "-" : "") + String.format("%09d", magnitude % PRINTED_DIGITS));
    }

    /**
     * Texts of a shape the search cannot run through for a wide range: a time of day or a
     * duration (h:mm), a date (13.12.2026), days and hours (1d 0h), a system number (1-1-1).
     * The value found must print as given; null when none does.
     */
    private Integer shaped(ValueNames.Entry entry, ValueInfo info, String text) {
        List<Long> candidates = new ArrayList<>();
        int current = controller.getValues(new int[] {entry.id})[0];
        Matcher time = TIME.matcher(text);
        if (time.matches()) {
            // A time of day in minutes, or a duration in minutes or seconds.
            long minutes = Long.parseLong(time.group(1)) * 60 + Long.parseLong(time.group(2));
            candidates.add(minutes);
            candidates.add(minutes * 60);
        }
        Matcher date = DATE.matcher(text);
        if (date.matches()) {
            try {
                long days = java.time.temporal.ChronoUnit.DAYS.between(EPOCH, java.time.LocalDate.of(
                        Integer.parseInt(date.group(3)), Integer.parseInt(date.group(2)), Integer.parseInt(date.group(1))));
                // A date keeps the time of day the value holds.
                candidates.add(days * 86400 + Math.floorMod(current, 86400));
                candidates.add(days * 86400);
                candidates.add(days);
            } catch (java.time.DateTimeException e) {
                throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": no such date");
            }
        }
        Matcher daysHours = DAYS_HOURS.matcher(text);
        if (daysHours.matches()) {
            long hours = Long.parseLong(daysHours.group(1)) * 24 + Long.parseLong(daysHours.group(2));
            // Seconds that print so: the whole hours first, then the value's own seconds past them.
            candidates.add(hours * 3600);
            candidates.add(hours * 3600 + Math.floorMod(current, 3600));
            candidates.add(hours);
        }
        Matcher system = SYSTEM.matcher(text);
        if (system.matches()) {
            candidates.add(Long.parseLong(system.group(1)) * 10000 + Long.parseLong(system.group(2)) * 100
                    + Long.parseLong(system.group(3)));
        }
        // Leading zeros are what people type: 08:00 and 01.02.2026 read as 8:00 and 1.2.2026.
        String wanted = withoutLeadingZeros(normal(text));
        for (long candidate : candidates) {
            if (candidate >= Integer.MIN_VALUE && candidate <= Integer.MAX_VALUE
                    && withoutLeadingZeros(normal(controller.nativeFormatValue(entry.id, (int) candidate)))
                            .equals(wanted)) {
                return (int) candidate;
            }
        }
        if (system.matches()) {
            // Offered or not, the number is checked as such (the scheme table refuses it).
            return (int) (long) candidates.get(candidates.size() - 1);
        }
        if (date.matches() && DATE.matcher(controller.nativeFormatValue(entry.id, current)).matches()) {
            // A real date the date value does not reach (its count starts on 01.01.2001 and ends within
            // 32 bits): refused with the value's range, as a date within reach beyond it is.
            boolean before = java.time.LocalDate.of(Integer.parseInt(date.group(3)), Integer.parseInt(date.group(2)),
                    Integer.parseInt(date.group(1))).isBefore(EPOCH);
            throw refusal(entry, text, before ? -6 : -7, current);
        }
        return null;
    }

    /** The texts of a value's choices, when it has few enough to look its text up among them. */
    private Map<String, Integer> choices(ValueNames.Entry entry, ValueInfo info) {
        Map<String, Integer> texts = new LinkedHashMap<>();
        long count = ((long) info.nominalMax - info.nominalMin) / info.step + 1;
        if (count <= 0 || count > MAX_CHOICES) {
            return texts;
        }
        Map<String, Integer> numbered = count <= LISTED_CHOICES ? numberedChoices(entry, info) : null;
        if (numbered != null) {
            return numbered;
        }
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = controller.nativeFormatValue(entry.id, (int) v).trim();
            if (!text.isEmpty() && !NUMBER.matcher(text).matches()) {
                texts.putIfAbsent(text, (int) v);
            }
        }
        return texts;
    }

    /**
     * The texts of a short range's candidates when they are numbers that name choices rather than
     * count (a relay's manual speed in the production test: 0%, 30%, 70%, 100% for 0 to 3): each
     * a number, each once, not evenly spaced. Null for any other value.
     */
    private Map<String, Integer> numberedChoices(ValueNames.Entry entry, ValueInfo info) {
        Map<String, Integer> texts = new LinkedHashMap<>();
        List<BigDecimal> numbers = new ArrayList<>();
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = controller.nativeFormatValue(entry.id, (int) v).trim();
            Matcher number = NUMBER.matcher(text);
            if (!number.matches() || TIME.matcher(text).matches() || texts.putIfAbsent(text, (int) v) != null) {
                return null;
            }
            numbers.add(new BigDecimal(number.group(1).replace(',', '.')));
        }
        for (int i = 2; i < numbers.size(); i++) {
            BigDecimal before = numbers.get(i - 1).subtract(numbers.get(i - 2));
            if (numbers.get(i).subtract(numbers.get(i - 1)).compareTo(before) != 0) {
                return texts;
            }
        }
        return null;
    }

    /** A number and a unit after it, with or without blanks between them. */
    private static final Pattern NUMBER_AND_UNIT =
            Pattern.compile("\\s*([-+]?\\d+(?:[.,]\\d+)?)\\s*([\\p{L}°%µΩ].*?)\\s*");

    /**
     * The text as typed, then a number and its unit written the other ways: a unit is written after
     * a blank ("30 °C") and a percentage without one ("30%"), and a choice is found by its text
     * either way.
     */
    static List<String> spellings(String text) {
        List<String> spellings = new ArrayList<>(List.of(text));
        Matcher unit = NUMBER_AND_UNIT.matcher(text);
        if (unit.matches()) {
            for (String spelling : List.of(unit.group(1) + unit.group(2), unit.group(1) + " " + unit.group(2))) {
                if (!spellings.contains(spelling)) {
                    spellings.add(spelling);
                }
            }
        }
        return spellings;
    }

    private static String normal(String text) {
        return text.trim().replaceAll("\\s+", " ").toLowerCase(Locale.ROOT);
    }

    /** The text with each run of digits written without its leading zeros. */
    static String withoutLeadingZeros(String text) {
        return text.replaceAll("(?<!\\d)0+(?=\\d)", "");
    }

    private static boolean sameUnit(String given, String unit) {
        String a = normal(given).replace("°", "").replace("deg", "");
        String b = normal(unit).replace("°", "");
        return a.equals(b);
    }

    private static int decimals(String number) {
        int point = Math.max(number.indexOf('.'), number.indexOf(','));
        return point < 0 ? 0 : number.length() - point - 1;
    }

    /** A raw write (--set-raw); true when a setting was written. */
    private boolean setRaw(ValueCommand command) {
        Object[] parsed = split(names, command, words);
        ValueNames.Request request = (ValueNames.Request) parsed[0];
        int value = parseRaw((String) parsed[1]);
        int status = controller.nativeCheckRawWrite(request.entry.id, value);
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, ValueInfo.refusal(request.entry.name, status, words));
        }
        wrote = true;
        controller.setValues(request.requestWords(), new int[] {value});
        int[] back = controller.getValues(request.requestWords());
        String name = request.entry.name + (request.word >= 0 ? ":" + request.word : "");
        ValueInfo info = controller.describe(request.entry.id, 0);
        out.println(name + " = " + back[0] + " (raw; no change routines ran)"
                + (info.kept == ValueInfo.Kept.VOLATILE ? "   (volatile: not stored)" : ""));
        return info.kept == ValueInfo.Kept.SETTINGS;
    }

    // ---- Files

    private void export(ValueCommand command) {
        Path file = UserFiles.userPath(command.argument);
        UserFiles.checkWritable(file, controller.getSettings());
        byte[] buffers = controller.exportSettings();
        try {
            // Whole or not at all: a failed write leaves a file that was there as it was.
            DataFile.replace(file, buffers);
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot write " + file + ": " + cause(e, file, true));
        }
        out.println("Exported " + settingsIn(buffers) + " settings (" + buffers.length + " bytes, "
                + buffers.length / Controller.SETTINGS_BUFFER_SIZE + " settings buffers) to " + file);
    }

    private int settingsIn(byte[] buffers) {
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(buffers.length, buffers, survey);
        return survey[2];
    }

    /** Settings named in an import's refusal, before "and N more". */
    private static final int REFUSALS_NAMED = 5;

    /**
     * The bytes of a settings file. Every settings buffer holds one setting at least, so a file of
     * more buffers than there are settings is none: it is refused by its size, or once that many
     * bytes were read (a device, a pipe), without reading it whole.
     */
    private byte[] readSettingsFile(Path file) {
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(0, new byte[0], survey);
        long most = (long) Math.max(survey[4], 1) * Controller.SETTINGS_BUFFER_SIZE;
        String tooLarge = "the file is larger than a settings file can be (%s bytes; a settings file of "
                + survey[4] + " settings has at most " + most + ")";
        try {
            if (Files.isRegularFile(file) && Files.size(file) > most) {
                throw new UserError(ExitStatus.FILE, String.format(tooLarge, Long.toString(Files.size(file))));
            }
            byte[] bytes = DataFile.readAtMost(file, (int) Math.min(most, Integer.MAX_VALUE - 9));
            if (bytes.length > most) {
                throw new UserError(ExitStatus.FILE, String.format(tooLarge, "more than " + most));
            }
            return bytes;
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot read " + file + ": " + cause(e, file, false));
        }
    }

    /** Refuses a file with a value that a checked write would refuse, naming the first ones. */
    private void refuseWrongValues(byte[] buffers) {
        int[] refused = new int[3 * REFUSALS_NAMED];
        int count = controller.nativeCheckImportValues(buffers.length, buffers, refused);
        if (count == 0) {
            return;
        }
        List<String> named = new ArrayList<>();
        for (int i = 0; i < Math.min(count, REFUSALS_NAMED); i++) {
            int id = refused[3 * i];
            int value = refused[3 * i + 1];
            int reason = refused[3 * i + 2];
            ValueNames.Entry entry = names.byId(id);
            String name = entry != null ? entry.name : "value " + id;
            String why = ValueInfo.refusal(reason, words);
            if (reason == -6 || reason == -7) {
                ValueInfo info = controller.describe(id, value);
                why += "; it takes " + text(id, info.nominalMin) + " .. " + text(id, info.nominalMax);
            }
            named.add(name + " " + value + " (" + why + ")");
        }
        throw new UserError(ExitStatus.REFUSED, (count == 1 ? "a setting in it is" : count + " settings in it are")
                + " refused: " + String.join(", ", named)
                + (count > REFUSALS_NAMED ? " and " + (count - REFUSALS_NAMED) + " more" : ""));
    }

    private void importFrom(ValueCommand command) {
        Path file = UserFiles.userPath(command.argument);
        byte[] buffers = readSettingsFile(file);
        if (buffers.length == 0) {
            throw new UserError(ExitStatus.REFUSED, "the file is empty: no settings in it");
        }
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(buffers.length, buffers, survey);
        int chunks = survey[0];
        int bad = survey[1];
        int found = survey[2];
        int repeated = survey[3];
        int expected = survey[4];
        int shortBytes = survey[5];
        int skipped = survey[6];
        int unreadable = survey[7];
        if (bad >= 0) {
            throw new UserError(ExitStatus.REFUSED, "not a settings file: its settings buffer "
                    + (bad + 1) + " of " + chunks + " (at byte " + bad * Controller.SETTINGS_BUFFER_SIZE
                    + ") is damaged or of another kind");
        }
        List<String> faults = new ArrayList<>();
        if (shortBytes > 0) {
            faults.add("its last settings buffer is cut after " + shortBytes + " of "
                    + Controller.SETTINGS_BUFFER_SIZE + " bytes (" + buffers.length + " bytes in all)");
        }
        if (repeated > 0) {
            faults.add(repeated + " settings are in it more than once (two files joined?)");
        }
        if (skipped > 0) {
            faults.add(skipped + (skipped == 1 ? " setting in it is" : " settings in it are")
                    + " not in the form of its value (damaged?) and is left as it is");
        }
        if (found + skipped < expected) {
            // Keys that name no value where settings are missing: changed bytes, not a file cut short.
            faults.add("it holds " + found + " of the " + expected + " settings" + (unreadable > 0 ? ": "
                    + unreadable + (unreadable == 1 ? " setting" : " settings") + " in it cannot be read (damaged)"
                    : " (cut short?)"));
        }
        if (!faults.isEmpty() && !partial) {
            throw new UserError(ExitStatus.REFUSED, "not a whole settings file: "
                    + String.join("; ", faults) + "; --partial loads what it holds over the current settings");
        }
        refuseWrongValues(buffers);
        wrote = true;
        int status = controller.nativeImportSettings(buffers.length, buffers, partial);
        if (status < 0) {
            throw new UserError(ExitStatus.REFUSED, "the controller refused its settings (status "
                    + status + ")");
        }
        out.println("Imported " + status + " settings from " + file
                + (partial ? " over the current settings" + (faults.isEmpty() ? "" : " (" + String.join("; ", faults)
                        + ")") : ""));
    }

    private static String cause(IOException e, Path file, boolean writing) {
        return UserFiles.cause(e, file, writing);
    }
}
