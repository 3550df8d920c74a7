package de.zorvo.zorvovm;

import java.io.PrintStream;

/**
 * The refusal rule: a refused command line is told in one line, which ends with "Nothing was
 * changed." where the line held a change of the settings, whatever refused it.
 */
final class Refusal {
    private Refusal() {}

    /** Said last by the refusal of a command line that would have changed settings. */
    static final String NOTHING_CHANGED = "Nothing was changed.";

    /**
     * Prints a refusal of the command line: one line with its cause, which ends with
     * {@link #NOTHING_CHANGED} when the line held a change of the settings ({@link #holdsChange}),
     * whatever refused it (an option, a file, a value, the data directory); the caller tells it
     * only of refusals that come before a change or after the changes were taken back. A wrong
     * command line (an unknown option, a missing or malformed argument) is followed by where to
     * find help, a failure at run time (a refused value, a file, a port in use) by nothing, as the
     * help cannot mend it.
     */
    static void report(PrintStream err, UserError e, boolean lineChanges) {
        err.println("Error: " + (lineChanges ? sentence(e.getMessage()) + " " + NOTHING_CHANGED : e.getMessage()));
        if (e.status == ExitStatus.USAGE) {
            err.println("See run.sh --help.");
        }
    }

    /**
     * Whether the command line holds a command that changes settings (--set, --set-raw,
     * --import), read word by word as {@link CommandLine#parse} reads it, so that a line refused before its
     * change was parsed is known too: an option's argument is never an option.
     */
    static boolean holdsChange(String[] args) {
        for (String arg : args) {
            int equals = arg.indexOf('=');
            String word = arg.startsWith("--") && equals > 0 ? arg.substring(0, equals) : arg;
            for (ValueCommand.Kind kind : ValueCommand.Kind.values()) {
                if (kind.changes && kind.option.equals(word)) {
                    return true;
                }
            }
        }
        return false;
    }

    /** The message as a sentence of its own, so that another can follow it. */
    static String sentence(String message) {
        return message.isEmpty() || ".!?".indexOf(message.charAt(message.length() - 1)) >= 0 ? message : message + ".";
    }
}
