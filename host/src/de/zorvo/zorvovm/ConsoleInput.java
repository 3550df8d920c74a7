package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.EntryKind;

import java.io.IOException;
import java.io.InputStream;

/**
 * What a console's input still holds when the host stops: its lines of commands counted without
 * waiting for more, and the stop's words for them (the console's own input, or the standard input
 * the host had not begun to read).
 */
final class ConsoleInput {
    private ConsoleInput() {}

    /** The most of the input the stop reads to count its lines. */
    static final int COUNTED_BYTES = 64 * 1024;

    /** Lines of commands that are already there on an input, counted without waiting. */
    static final class Waiting {
        final int lines;
        /** More input was there than was counted. */
        final boolean more;
        /** The first of them that changes something ({@link #changes}), or null. */
        final String firstChange;
        /** It is the first of them. */
        final boolean changeLeads;

        Waiting(int lines, boolean more, String firstChange, boolean changeLeads) {
            this.lines = lines;
            this.more = more;
            this.firstChange = firstChange;
            this.changeLeads = changeLeads;
        }
    }

    /**
     * Counts the lines that hold a command (not blank before a comment) among the bytes the input
     * holds now, up to {@link #COUNTED_BYTES}, and finds the first that changes something; reads
     * only what is there, never waits.
     */
    static Waiting waiting(InputStream in) {
        byte[] chunk = new byte[8192];
        int read = 0;
        Counted counted = new Counted();
        java.io.ByteArrayOutputStream line = new java.io.ByteArrayOutputStream();
        boolean more = false;
        try {
            for (int there; read < COUNTED_BYTES && (there = in.available()) > 0; ) {
                int n = in.read(chunk, 0, Math.min(Math.min(there, chunk.length), COUNTED_BYTES - read));
                if (n <= 0) {
                    break;
                }
                read += n;
                for (int i = 0; i < n; i++) {
                    byte b = chunk[i];
                    if (b == '\n' || b == '\r') {
                        counted.add(command(line));
                        line.reset();
                    } else if (line.size() < LONGEST_KEPT) {
                        line.write(b);
                    }
                }
            }
            more = read >= COUNTED_BYTES && in.available() > 0;
        } catch (IOException e) {
            // What was read before counts.
        }
        counted.add(command(line));
        return new Waiting(counted.lines, more, counted.firstChange, counted.changeLeads);
    }

    /** The lines counted so far, and the first of them that changes something. */
    private static final class Counted {
        int lines;
        String firstChange;
        boolean changeLeads;

        /** A line's command, or null for a line that holds none. */
        void add(String command) {
            if (command == null) {
                return;
            }
            if (firstChange == null && changes(command)) {
                firstChange = command;
                changeLeads = lines == 0;
            }
            lines++;
        }
    }

    /** The bytes of a line kept to name it: a longer one is named by its start. */
    private static final int LONGEST_KEPT = 256;

    /** A line's command, without its comment and blanks, or null where it holds none. */
    private static String command(java.io.ByteArrayOutputStream line) {
        byte[] bytes = line.toByteArray();
        int end = bytes.length;
        for (int i = 0; i < bytes.length; i++) {
            if (UserFiles.Lines.startsComment(bytes, i)) {
                end = i;
                break;
            }
        }
        String command = new String(bytes, 0, end, java.nio.charset.StandardCharsets.UTF_8).trim();
        return command.isEmpty() ? null : command;
    }

    /**
     * Whether a console line changes something the run keeps or the controller acts on: a value
     * set, an input set, a button, the memory card, a picture written. A mistyped one (a card
     * command or a button it does not know, a set without its value) would change nothing, and is
     * no change.
     */
    static boolean changes(String line) {
        String[] words = line.trim().split("\\s+");
        switch (words[0].toLowerCase(java.util.Locale.ROOT)) {
            case "set":
                return words.length >= 2 && line.indexOf('=') > 0;
            case "press":
            case "release":
            case "tap":
                return words.length == 2 && ButtonNames.parse(words[1]) >= 0;
            case "input":
            case "inputs":
                return words.length >= 3;
            case "card":
                return words.length >= 2 && CardCommands.isCommand(words[1]);
            case "png":
                return words.length >= 2;
            default:
                return false;
        }
    }

    /**
     * In words, the lines of the input not run (null for none): {@code read}, the ones the console
     * had read already, in their order, then those {@code waiting} on its input; the first that
     * changes something is named.
     */
    static String unrunLines(java.util.List<String> read, Waiting waiting) {
        int lines = read.size() + waiting.lines;
        if (lines == 0) {
            // What was counted held no command: only the rest may.
            return waiting.more ? "The rest of the input was not read: the host stops." : null;
        }
        String first = null;
        for (String line : read) {
            if (changes(line)) {
                first = line;
                break;
            }
        }
        first = first != null ? first : waiting.firstChange;
        String named = "";
        if (first != null) {
            String shown = visible(first.length() > SHOWN ? first.substring(0, SHOWN) + "..." : first);
            boolean leads = read.isEmpty() ? waiting.changeLeads : read.get(0).equals(first);
            named = lines == 1 ? " (" + shown + ")" : leads ? " (the first: " + shown + ")"
                    : " (the first change: " + shown + ")";
        }
        boolean more = waiting.more;
        return (more ? "At least " : "") + lines + (lines == 1 ? " line of the input was" : " lines of the input were")
                + " not run" + named + ": the host stops" + (more ? " (the rest of the input was not read)." : ".");
    }

    /**
     * A command as it is told back: a control character in it (a NUL, an escape) is not sent to
     * the terminal but shown by its number, a backslash, "u" and four hexadecimal digits.
     */
    static String visible(String line) {
        StringBuilder out = new StringBuilder(line.length());
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (c < 0x20 || c == 0x7F) {
                out.append(String.format(java.util.Locale.ROOT, "\\u%04X", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    /** The most of a line a stop's words show. */
    private static final int SHOWN = 60;

    /**
     * In words, what of the standard input was not run when the host stopped before its console
     * read any (null for nothing): an input that never ends is told as such, not counted.
     */
    static String unrunInput() {
        String endless = endlessInput();
        if (endless != null) {
            return endless;
        }
        return unrunLines(java.util.List.of(), waiting(System.in));
    }

    /** The stop's words for a standard input that never ends (/dev/zero), else null. */
    static String endlessInput() {
        String device = EntryKind.endlessDevice(STANDARD_INPUT);
        return device == null ? null : "The rest of the input was not read: it is " + device
                + ", which never ends; the host stops.";
    }

    /** The host's standard input as the system shows it to the process. */
    private static final java.nio.file.Path STANDARD_INPUT = java.nio.file.Path.of("/proc/self/fd/0");
}
