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

        Waiting(int lines, boolean more) {
            this.lines = lines;
            this.more = more;
        }
    }

    /**
     * Counts the lines that hold a command (not blank before a #) among the bytes the input
     * holds now, up to {@link #COUNTED_BYTES}; reads only what is there, never waits.
     */
    static Waiting waiting(InputStream in) {
        byte[] chunk = new byte[8192];
        int lines = 0;
        int read = 0;
        boolean command = false;
        boolean comment = false;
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
                        lines += command ? 1 : 0;
                        command = false;
                        comment = false;
                    } else if (b == '#') {
                        comment = true;
                    } else if (!comment && b != ' ' && b != '\t') {
                        command = true;
                    }
                }
            }
            return new Waiting(lines + (command ? 1 : 0), read >= COUNTED_BYTES && in.available() > 0);
        } catch (IOException e) {
            return new Waiting(lines + (command ? 1 : 0), false);
        }
    }

    /** In words, the lines of the input not run (null for none). */
    static String unrunLines(int lines, boolean more) {
        if (lines == 0) {
            // What was counted held no command: only the rest may.
            return more ? "The rest of the input was not read: the host stops." : null;
        }
        return (more ? "At least " : "") + lines + (lines == 1 ? " line of the input was" : " lines of the input were")
                + " not run: the host stops" + (more ? " (the rest of the input was not read)." : ".");
    }

    /**
     * In words, what of the standard input was not run when the host stopped before its console
     * read any (null for nothing): an input that never ends is told as such, not counted.
     */
    static String unrunInput() {
        String endless = endlessInput();
        if (endless != null) {
            return endless;
        }
        Waiting waiting = waiting(System.in);
        return unrunLines(waiting.lines, waiting.more);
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
