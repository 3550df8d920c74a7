package de.zorvo.zorvovm;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A value's text both ways: as the value commands print it (the controller's text, or the number
 * where it prints none), and the raw value of a text the user typed (a number in the value's
 * decimals and unit, a choice in the current language or in English, a date, a time, a
 * duration, a system number), with the refusal that says what the value takes.
 */
final class ValueTexts {
    private final Controller controller;
    /** The words its messages name the commands in. */
    private final ValueCommand.Words words;

    ValueTexts(Controller controller, ValueCommand.Words words) {
        this.controller = controller;
        this.words = words;
    }

    /** Choice values with at most this many candidates list them. */
    static final int LISTED_CHOICES = 64;

    /** Candidates a value's text is looked up among (choices, times of day). */
    private static final int MAX_CHOICES = 1500;

    /**
     * The candidates of a value's nominal range that the controller takes, as runs "1 .. 27, 100 .. 181"
     * (used for the preset numbers, which the range alone does not tell).
     */
    private String offeredRuns(int id, ValueInfo info) {
        return offeredRuns(controller, id, info, info.nominalMin);
    }

    static String offeredRuns(Controller controller, int id, ValueInfo info, long from) {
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
        Matcher ta = Patterns.TIME.matcher(first);
        Matcher tb = Patterns.TIME.matcher(second);
        if (ta.matches() && tb.matches()) {
            long minutes = Long.parseLong(tb.group(1)) * 60 + Long.parseLong(tb.group(2))
                    - Long.parseLong(ta.group(1)) * 60 - Long.parseLong(ta.group(2));
            return minutes / 60 + ":" + String.format("%02d", minutes % 60);
        }
        Matcher a = Patterns.NUMBER.matcher(first);
        Matcher b = Patterns.NUMBER.matcher(second);
        if (a.matches() && b.matches() && a.group(2).equals(b.group(2))) {
            BigDecimal difference = new BigDecimal(b.group(1).replace(',', '.'))
                    .subtract(new BigDecimal(a.group(1).replace(',', '.')));
            String unit = a.group(2);
            // A difference of Celsius temperatures is in kelvin, as the controller writes its own; one
            // of Fahrenheit temperatures in Fahrenheit degrees, the unit read beside it (degrees
            // Rankine, of the same size, would name a scale that no value on the line is in).
            unit = unit.equals("\u00b0C") ? "K" : unit;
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
    String text(int id, int value) {
        String text = controller.nativeFormatValue(id, value);
        return text.isEmpty() || cutNumber(text, value) ? Integer.toString(value) : text;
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

    /** A checked write refused: why, and for a value outside its range what the value takes. */
    UserError refusal(ValueNames.Entry entry, String text, int status, int value) {
        ValueInfo now = controller.describe(entry.id, value);
        String range = status >= -9 && status <= -6 ? "; " + entry.name + " takes "
                + now.range(v -> text(entry.id, v), stepText(entry, now)) : "";
        if (status == -14) {
            range = "; it offers " + offeredRuns(entry.id, now);
        }
        return new UserError(ExitStatus.REFUSED, text + " for " + entry.name + ": " + ValueInfo.refusal(status, words)
                + range);
    }

    /** The texts' patterns, made on their first use: a start that reads values needs none of them. */
    static final class Patterns {
        private Patterns() {}

        static final Pattern TIME = Pattern.compile("\\s*(\\d{1,3}):([0-5]\\d)\\s*");
        static final Pattern NUMBER = Pattern.compile("\\s*([-+]?\\d+(?:[.,]\\d+)?)\\s*(.*?)\\s*");
        /** Grouped numbers as the counters print them: "2 000.00". */
        static final Pattern GROUPED = Pattern.compile("\\s*([-+]?\\d{1,3}(?: \\d{3})+(?:[.,]\\d+)?)\\s*(.*?)\\s*");
        static final Pattern DATE = Pattern.compile("\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*");
        static final Pattern DAYS_HOURS = Pattern.compile("\\s*(\\d+)\\s*d,?\\s*(\\d+)\\s*h\\s*");
        static final Pattern SYSTEM = Pattern.compile("\\s*(\\d{1,2})-(\\d{1,2})-(\\d{1,2})\\s*");
        /** A number and a unit after it, with or without blanks between them. */
        static final Pattern NUMBER_AND_UNIT =
                Pattern.compile("\\s*([-+]?\\d+(?:[.,]\\d+)?)\\s*([\\p{L}°%µΩ].*?)\\s*");
    }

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
        Matcher number = Patterns.NUMBER.matcher(text);
        Matcher grouped = Patterns.GROUPED.matcher(text);
        if (grouped.matches()) {
            number = grouped;
        }
        String sample = controller.nativeFormatValue(entry.id, info.min);
        Matcher shape = Patterns.GROUPED.matcher(sample);
        if (!shape.matches()) {
            shape = Patterns.NUMBER.matcher(sample);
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
        Matcher back = Patterns.GROUPED.matcher(printed);
        if (!back.matches()) {
            back = Patterns.NUMBER.matcher(printed);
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
        Matcher time = Patterns.TIME.matcher(text);
        if (time.matches()) {
            // A time of day in minutes, or a duration in minutes or seconds.
            long minutes = Long.parseLong(time.group(1)) * 60 + Long.parseLong(time.group(2));
            candidates.add(minutes);
            candidates.add(minutes * 60);
        }
        Matcher date = Patterns.DATE.matcher(text);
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
        Matcher daysHours = Patterns.DAYS_HOURS.matcher(text);
        if (daysHours.matches()) {
            long hours = Long.parseLong(daysHours.group(1)) * 24 + Long.parseLong(daysHours.group(2));
            // Seconds that print so: the whole hours first, then the value's own seconds past them.
            candidates.add(hours * 3600);
            candidates.add(hours * 3600 + Math.floorMod(current, 3600));
            candidates.add(hours);
        }
        Matcher system = Patterns.SYSTEM.matcher(text);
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
        if (date.matches() && Patterns.DATE.matcher(controller.nativeFormatValue(entry.id, current)).matches()) {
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
            if (!text.isEmpty() && !Patterns.NUMBER.matcher(text).matches()) {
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
    Map<String, Integer> numberedChoices(ValueNames.Entry entry, ValueInfo info) {
        Map<String, Integer> texts = new LinkedHashMap<>();
        List<BigDecimal> numbers = new ArrayList<>();
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = controller.nativeFormatValue(entry.id, (int) v).trim();
            Matcher number = Patterns.NUMBER.matcher(text);
            if (!number.matches() || Patterns.TIME.matcher(text).matches() || texts.putIfAbsent(text, (int) v) != null) {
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

    /**
     * The text as typed, then a number and its unit written the other ways: a unit is written after
     * a blank ("30 °C") and a percentage without one ("30%"), and a choice is found by its text
     * either way.
     */
    static List<String> spellings(String text) {
        List<String> spellings = new ArrayList<>(List.of(text));
        Matcher unit = Patterns.NUMBER_AND_UNIT.matcher(text);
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
}
