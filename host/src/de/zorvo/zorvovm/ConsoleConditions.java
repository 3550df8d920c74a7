package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

import java.util.Locale;
import java.util.function.BooleanSupplier;
import java.util.function.Supplier;

/**
 * The conditions of the console's "wait until": a relay or signal output on or off, the LED's
 * colour, or a value compared with one given as --set takes it.
 */
final class ConsoleConditions {
    private ConsoleConditions() {}

    /** Waits until the value commands can read the values (the plant set up). */
    interface ValuesReady {
        void await() throws InterruptedException;
    }

    /** A condition of "wait until": its test and what it looks at, in words. */
    static final class Condition {
        final BooleanSupplier test;
        final Supplier<String> now;

        Condition(BooleanSupplier test, Supplier<String> now) {
            this.test = test;
            this.now = now;
        }
    }

    private static final java.util.regex.Pattern COMPARISON =
            java.util.regex.Pattern.compile("(\\S+)\\s*(==|=|!=|<=|>=|<|>)\\s*(.+)");

    /**
     * The condition in {@code text}; {@code valuesReady} waits until the values can be read (a
     * value's condition names one).
     */
    static Condition of(String text, Controller controller, IoTerms terms, ValueNames names, ValueCommands values,
            ValuesReady valuesReady) throws InterruptedException {
        String[] words = text.split("\\s+");
        String first = words[0].toLowerCase(Locale.ROOT);
        Output output = controller.getComponent(Output.class);
        if ((first.equals("relay") || first.equals("output")) && words.length == 3 && output != null) {
            int channel = IoTerms.outputChannel(first + " " + words[1], output.getChannelCount());
            boolean on = onOff(words[2]);
            if (channel < 0) {
                throw new UserError(ExitStatus.USAGE, "which " + first + "? relay R1 to R7, output A to D");
            }
            return new Condition(() -> (output.getOutputValue(channel) != 0) == on,
                    () -> terms.outputText(output, channel));
        }
        Led led = controller.getComponent(Led.class);
        if (first.equals("led") && led != null) {
            String wanted = "LED " + text.substring(3).trim().toLowerCase(Locale.ROOT);
            return new Condition(() -> IoTerms.ledText(led).equals(wanted), () -> IoTerms.ledText(led));
        }
        java.util.regex.Matcher comparison = COMPARISON.matcher(text);
        if (comparison.matches()) {
            valuesReady.await();
            ValueNames.Entry entry;
            try {
                entry = names.parseReadable(comparison.group(1), ValueCommand.Words.CONSOLE).entry;
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, e.getMessage());
            }
            String operator = comparison.group(2);
            int wanted = values.valueOf(entry, comparison.group(3).trim());
            int[] request = {entry.id};
            return new Condition(() -> compare(controller.getValues(request)[0], operator, wanted),
                    () -> entry.name + " = " + values.textNow(entry.id));
        }
        throw new UserError(ExitStatus.USAGE, "cannot read the condition \"" + text
                + "\": relay R1 on|off, output A on|off, led green, NAME = VALUE (or != < <= > >=)");
    }

    private static boolean onOff(String word) {
        switch (word.toLowerCase(Locale.ROOT)) {
            case "on":
                return true;
            case "off":
                return false;
            default:
                throw new UserError(ExitStatus.USAGE, "on or off, not " + word);
        }
    }

    private static boolean compare(int value, String operator, int wanted) {
        switch (operator) {
            case "=":
            case "==":
                return value == wanted;
            case "!=":
                return value != wanted;
            case "<":
                return value < wanted;
            case "<=":
                return value <= wanted;
            case ">":
                return value > wanted;
            default:
                return value >= wanted;
        }
    }
}
