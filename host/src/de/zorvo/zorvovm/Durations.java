package de.zorvo.zorvovm;

import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** Lengths of time as a person writes them: 90 (seconds), 1.5s, 500ms, 5m, 2h, 1d, 1h30m. */
final class Durations {
    private static final Pattern PART = Pattern.compile("(\\d+(?:\\.\\d+)?)(ms|s|m|min|h|d)?");
    private static final long SECOND = 1_000_000_000L;

    private Durations() {}

    /** Nanoseconds of the text; throws IllegalArgumentException with the forms it takes. */
    static long parse(String text) {
        String given = text.trim().toLowerCase(Locale.ROOT);
        Matcher part = PART.matcher(given);
        double nanos = 0;
        int at = 0;
        while (at < given.length() && part.find(at) && part.start() == at) {
            double number = Double.parseDouble(part.group(1));
            String unit = part.group(2) == null ? "s" : part.group(2);
            switch (unit) {
                case "ms":
                    nanos += number * 1e6;
                    break;
                case "m":
                case "min":
                    nanos += number * 60 * SECOND;
                    break;
                case "h":
                    nanos += number * 3600 * SECOND;
                    break;
                case "d":
                    nanos += number * 86400 * SECOND;
                    break;
                default:
                    nanos += number * SECOND;
            }
            at = part.end();
        }
        if (given.isEmpty() || at != given.length() || nanos > 400.0 * 86400 * SECOND) {
            throw new IllegalArgumentException("not a time: \"" + text.trim()
                    + "\" (seconds, or with units: 500ms, 90s, 5m, 2h, 1d, 1h30m; at most 400 days)");
        }
        return Math.round(nanos);
    }

    /** A length of time in words: "20 ms", "1.5 s", "45 s", "1 h 30 min", "2 d 3 h". */
    static String text(long nanos) {
        long millis = Math.round(nanos / 1e6);
        if (millis < 60_000) {
            if (millis % 1000 == 0) {
                return millis / 1000 + " s";
            }
            // To the millisecond: the controller's time runs in ticks of 20 ms.
            return millis < 1000 ? millis + " ms"
                    : java.math.BigDecimal.valueOf(millis, 3).stripTrailingZeros().toPlainString() + " s";
        }
        long seconds = millis / 1000;
        long[] sizes = {86400, 3600, 60, 1};
        String[] units = {"d", "h", "min", "s"};
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < sizes.length; i++) {
            long count = seconds / sizes[i];
            seconds %= sizes[i];
            if (count > 0) {
                text.append(text.length() == 0 ? "" : " ").append(count).append(' ').append(units[i]);
            }
        }
        return text.toString();
    }
}
