package de.zorvo.zorvovm;

import java.io.IOException;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The command-line access to the controller's values and settings: list, read and write values by
 * name or id, export the settings to a file and import them from one. Runs on a started controller;
 * settings that were written are saved before it returns.
 */
final class ValueCommands {
    /** How long a save may take: a storage that cannot be written fails within seconds. */
    private static final long SAVE_TIMEOUT_MILLIS = 30_000;
    /** Candidates a value's text is looked up among (choices, times of day). */
    private static final int MAX_CHOICES = 1500;

    enum Kind {
        GET("--get"), LIST("--list"), SET("--set"), SET_RAW("--set-raw"), EXPORT("--export"), IMPORT("--import");

        final String option;

        Kind(String option) {
            this.option = option;
        }
    }

    /** One command of the command line, in the order given. */
    static final class Command {
        final Kind kind;
        final String argument;

        Command(Kind kind, String argument) {
            this.kind = kind;
            this.argument = argument;
        }

        /** How the user wrote it, for messages. */
        String written() {
            return argument.isEmpty() ? kind.option : kind.option + " " + argument;
        }
    }

    /** Fields of the controller's survey of a settings file (Controller.nativeSurveySettings). */
    private static final int SURVEY_FIELDS = 7;

    private final Controller controller;
    private final ValueNames names;
    private final PrintStream out;
    private final PrintStream err;
    private final boolean partial;

    ValueCommands(Controller controller, ValueNames names, PrintStream out, PrintStream err, boolean partial) {
        this.controller = controller;
        this.names = names;
        this.out = out;
        this.err = err;
        this.partial = partial;
    }

    /**
     * Checks the value names and the forms of the commands before the controller starts; throws
     * the first problem.
     */
    static void check(ValueNames names, List<Command> commands) {
        for (Command command : commands) {
            try {
                switch (command.kind) {
                    case GET:
                        names.parse(command.argument);
                        break;
                    case SET:
                    case SET_RAW:
                        split(names, command);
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
     * Runs the commands in order; the first that fails ends the run with its status (what the
     * commands before it set is saved all the same).
     */
    int run(List<Command> commands) throws InterruptedException {
        boolean toSave = false;
        UserError failure = null;
        for (Command command : commands) {
            try {
                switch (command.kind) {
                    case GET:
                        get(names.parse(command.argument));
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
                failure = e.about(command);
                break;
            }
        }
        if (toSave) {
            // Every settings block is saved and read back, whichever the values were in (values
            // written raw included, which are not reported to the storage).
            out.println("Saving the settings...");
            SaveMonitor.SaveResult result = new SaveMonitor(controller).awaitSaved(SAVE_TIMEOUT_MILLIS);
            if (!result.saved) {
                err.println("Failed: " + result.reason + ".");
                return ExitStatus.FAILED;
            }
            out.println("The settings are saved.");
        }
        if (failure != null) {
            Main.report(err, failure);
            return failure.status;
        }
        String unread = new SaveMonitor(controller).unreadStorage();
        if (unread != null) {
            err.println("Failed: " + unread + ".");
            return ExitStatus.FAILED;
        }
        return ExitStatus.OK;
    }

    // ---- Reading

    private void get(ValueNames.Request request) {
        int[] values = controller.getValues(request.requestWords());
        ValueNames.Entry entry = request.entry;
        if (request.word >= 0) {
            out.println(entry.name + ":" + request.word + " = " + values[0] + String.format(" (0x%08X)", values[0]));
        } else if (entry.blockLength() == 0) {
            String text = controller.nativeFormatValue(entry.id, values[0]);
            out.println(entry.name + " = " + (text.isEmpty() ? "(no text)" : text) + "   [raw " + values[0] + "]");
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
        }
        out.println(found.size() + (found.size() == 1 ? " value" : " values"));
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
            return "constant " + text(entry.id, info.min);
        }
        return info.range(v -> text(entry.id, v));
    }

    /** A value's text, or its number when the value prints none. */
    private String text(int id, int value) {
        String text = controller.nativeFormatValue(id, value);
        return text.isEmpty() ? Integer.toString(value) : text;
    }

    // ---- Writing

    /** NAME=VALUE taken apart; the value's text is read once the controller runs. */
    private static Object[] split(ValueNames names, Command command) {
        String text = command.argument;
        int equals = text.indexOf('=');
        if (equals <= 0) {
            throw new IllegalArgumentException("needs NAME=VALUE");
        }
        ValueNames.Request request = names.parse(text.substring(0, equals));
        String value = text.substring(equals + 1).trim();
        if (value.isEmpty()) {
            throw new IllegalArgumentException("no value after \"=\"");
        }
        if (command.kind == Kind.SET_RAW) {
            if (request.entry.blockLength() > 0 && request.word < 0) {
                throw new IllegalArgumentException(request.entry.name + " is written a 4-byte word at a time: "
                        + request.entry.name + ":WORD=N");
            }
            parseRaw(value);
        } else if (request.word >= 0 || request.entry.blockLength() > 0) {
            throw new IllegalArgumentException(request.entry.name
                    + " is a block of bytes: write it a 4-byte word at a time with --set-raw NAME:WORD=N");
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
    private boolean set(Command command) {
        Object[] parsed = split(names, command);
        ValueNames.Entry entry = ((ValueNames.Request) parsed[0]).entry;
        String text = (String) parsed[1];
        ValueInfo info = controller.describe(entry.id, 0);
        refuseReadOnly(entry, info);
        int value = parseUserValue(entry, info, text);
        int status = controller.nativeSetValueChecked(entry.id, value);
        if (status != 0) {
            ValueInfo now = controller.describe(entry.id, value);
            String range = status >= -9 && status <= -6 ? "; " + entry.name + " takes "
                    + now.range(v -> text(entry.id, v)) : "";
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": "
                    + ValueInfo.refusal(status) + range);
        }
        ValueInfo target = info.isAlias() ? controller.describe(info.target, 0) : info;
        String shown = controller.format(entry.id);
        String note = target.kept == ValueInfo.Kept.VOLATILE
                ? "   (a reading of the running controller: not stored, it lasts until the next start)"
                : target.kept == ValueInfo.Kept.NOWHERE ? "   (not stored)" : "";
        out.println(entry.name + " = " + shown + "   [raw " + value + "]" + note);
        return target.kept == ValueInfo.Kept.SETTINGS || target.kept == ValueInfo.Kept.STORED;
    }

    private static void refuseReadOnly(ValueNames.Entry entry, ValueInfo info) {
        int status = info.isComputed() ? -2 : info.isGroup() ? -3 : 0;
        if (status == 0 && !info.isAlias() && info.min == info.max && info.nominalMin == info.nominalMax) {
            status = -5;
        }
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, entry.name + " cannot be set: " + ValueInfo.refusal(status));
        }
    }

    private static final Pattern TIME = Pattern.compile("\\s*(\\d{1,3}):([0-5]\\d)\\s*");
    private static final Pattern NUMBER = Pattern.compile("\\s*([-+]?\\d+(?:[.,]\\d+)?)\\s*(.*?)\\s*");

    /**
     * The value for a text as the user reads it: "raw:N" for the raw number; one of the value's
     * choices as it prints them (case does not matter); or a number, with or without the unit,
     * in the value's own decimals.
     */
    int parseUserValue(ValueNames.Entry entry, ValueInfo info, String text) {
        if (text.regionMatches(true, 0, "raw:", 0, 4)) {
            try {
                return parseRaw(text.substring(4).trim());
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, e.getMessage());
            }
        }
        Map<String, Integer> choices = choices(entry, info);
        Integer choice = choices.get(normal(text));
        if (choice != null) {
            return choice;
        }
        if (!choices.isEmpty() && choices.size() <= 40) {
            List<String> shown = new ArrayList<>();
            for (int v : choices.values()) {
                shown.add(controller.nativeFormatValue(entry.id, v));
            }
            throw new UserError(ExitStatus.REFUSED, "\"" + text + "\" is none of the choices of " + entry.name + ": "
                    + String.join(", ", shown) + " (or raw:N)");
        }
        Matcher time = TIME.matcher(text);
        if (time.matches()) {
            // A time of day in minutes (or a duration in seconds) when it prints back as given.
            long minutes = Long.parseLong(time.group(1)) * 60 + Long.parseLong(time.group(2));
            for (long candidate : new long[] {minutes, minutes * 60}) {
                if (candidate <= Integer.MAX_VALUE
                        && normal(controller.nativeFormatValue(entry.id, (int) candidate)).equals(normal(text))) {
                    return (int) candidate;
                }
            }
        }
        Matcher number = NUMBER.matcher(text);
        String sample = controller.nativeFormatValue(entry.id, info.min);
        Matcher shape = NUMBER.matcher(sample);
        if (number.matches() && shape.matches()) {
            String unit = number.group(2);
            if (!unit.isEmpty() && !sameUnit(unit, shape.group(2))) {
                throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": the unit is "
                        + shape.group(2) + ", not " + unit);
            }
            int decimals = decimals(shape.group(1));
            BigDecimal given = new BigDecimal(number.group(1).replace(',', '.').replace("+", ""));
            BigDecimal raw = given.movePointRight(decimals);
            if (raw.stripTrailingZeros().scale() > 0) {
                throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": it has "
                        + (decimals == 0 ? "no decimals" : decimals == 1 ? "one decimal" : decimals + " decimals"));
            }
            try {
                int value = raw.intValueExact();
                if (value < info.nominalMin || value > info.nominalMax) {
                    return value;  // refused by its range, with the range in the message
                }
                // The value prints as given: its decimals were read right.
                Matcher back = NUMBER.matcher(controller.nativeFormatValue(entry.id, value));
                if (back.matches() && new BigDecimal(back.group(1).replace(',', '.')).compareTo(given) == 0) {
                    return value;
                }
            } catch (ArithmeticException e) {
                throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": "
                        + ValueInfo.refusal(-10));
            }
        }
        throw new UserError(ExitStatus.REFUSED, "cannot read \"" + text + "\" as a value of " + entry.name
                + " (it reads like \"" + controller.format(entry.id) + "\"; a raw number is given as raw:N)");
    }

    /** The texts of a value's choices, when it has few enough to look its text up among them. */
    private Map<String, Integer> choices(ValueNames.Entry entry, ValueInfo info) {
        Map<String, Integer> texts = new LinkedHashMap<>();
        long count = ((long) info.nominalMax - info.nominalMin) / info.step + 1;
        if (count <= 0 || count > MAX_CHOICES) {
            return texts;
        }
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = normal(controller.nativeFormatValue(entry.id, (int) v));
            if (!text.isEmpty() && !NUMBER.matcher(text).matches()) {
                texts.putIfAbsent(text, (int) v);
            }
        }
        return texts;
    }

    private static String normal(String text) {
        return text.trim().replaceAll("\\s+", " ").toLowerCase(Locale.ROOT);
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
    private boolean setRaw(Command command) {
        Object[] parsed = split(names, command);
        ValueNames.Request request = (ValueNames.Request) parsed[0];
        int value = parseRaw((String) parsed[1]);
        int status = controller.nativeCheckRawWrite(request.entry.id, value);
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, request.entry.name + ": " + ValueInfo.refusal(status));
        }
        controller.setValues(request.requestWords(), new int[] {value});
        int[] back = controller.getValues(request.requestWords());
        String name = request.entry.name + (request.word >= 0 ? ":" + request.word : "");
        ValueInfo info = controller.describe(request.entry.id, 0);
        out.println(name + " = " + back[0] + " (raw; no change routines ran)"
                + (info.kept == ValueInfo.Kept.VOLATILE ? "   (volatile: not stored)" : ""));
        return info.kept == ValueInfo.Kept.SETTINGS;
    }

    // ---- Files

    private void export(Command command) {
        Path file = Main.userPath(command.argument);
        byte[] buffers = controller.exportSettings();
        try {
            Path parent = file.getParent();
            if (parent != null) {
                Files.createDirectories(parent);
            }
            Files.write(file, buffers);
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot write " + file + ": " + cause(e));
        }
        out.println("Exported " + settingsIn(buffers) + " settings (" + buffers.length + " bytes, "
                + buffers.length / Controller.SETTINGS_BUFFER_SIZE + " settings buffers) to " + file);
    }

    private int settingsIn(byte[] buffers) {
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(buffers.length, buffers, survey);
        return survey[2];
    }

    private void importFrom(Command command) {
        Path file = Main.userPath(command.argument);
        byte[] buffers;
        try {
            buffers = Files.readAllBytes(file);
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot read " + file + ": " + cause(e));
        }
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
        if (bad >= 0) {
            throw new UserError(ExitStatus.REFUSED, "not a settings file: its settings buffer "
                    + (bad + 1) + " of " + chunks + " (at byte " + bad * Controller.SETTINGS_BUFFER_SIZE
                    + ") is damaged or of another kind; nothing was loaded");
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
            faults.add("it holds " + found + " of the " + expected + " settings (cut short?)");
        }
        if (!faults.isEmpty() && !partial) {
            throw new UserError(ExitStatus.REFUSED, "not a whole settings file: "
                    + String.join("; ", faults) + ". Nothing was loaded; --partial loads what it holds over the"
                    + " current settings");
        }
        int status = controller.nativeImportSettings(buffers.length, buffers, partial);
        if (status < 0) {
            throw new UserError(ExitStatus.REFUSED, "the controller refused its settings (status "
                    + status + "); nothing was loaded");
        }
        out.println("Imported " + status + " settings from " + file
                + (partial ? " over the current settings" + (faults.isEmpty() ? "" : " (" + String.join("; ", faults)
                        + ")") : ""));
    }

    private static String cause(IOException e) {
        if (e instanceof NoSuchFileException) {
            return "no such file";
        }
        String message = e.getMessage();
        return e.getClass().getSimpleName().replace("Exception", "").replaceAll("([a-z])([A-Z])", "$1 $2")
                .toLowerCase(Locale.ROOT) + (message != null ? " (" + message + ")" : "");
    }
}
