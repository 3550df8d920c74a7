package de.zorvo.zorvovm;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The host's ASCII output ({@link #asciiStream}), and what the user gave the host (names of files
 * and folders, where their links lead, the words of the command line and of the console's lines) as it shows it: beyond ASCII escaped byte by byte
 * ("caf\xc3\xa9.png"), never spelled as ASCII ("cafe.png" would be another name, "Language" for
 * "Languag\xc3\xa9" the very name a refusal suggests). Everything else the host prints is spelled
 * ({@link AsciiSpelling#plain}).
 *
 * <p>Names are escaped on every line (the host says what it wrote and read); the other words only
 * on failure lines, where a refusal quotes them, so that a value the controller shows ("20.5 °C",
 * "Français") keeps its spelling elsewhere.
 */
final class GivenText {
    /** Names of files and folders, each with how it is shown. */
    private static final Map<String, String> NAMES = new ConcurrentHashMap<>();
    /** Words of the command line and of the console's lines, each with how it is shown. */
    private static final Map<String, String> WORDS = new ConcurrentHashMap<>();

    private GivenText() {}

    static {
        // Where a link leads is a name as the system holds it, shown as the names the user gives.
        de.zorvo.zorvovm.platform.Way.onLinkNames(GivenText::name);
    }

    /**
     * The words of the command line ({@link #words}), in place of what an earlier one in this JVM
     * gave (the tests run several in one).
     */
    static synchronized void commandLine(String[] args, String[] shown) {
        NAMES.clear();
        WORDS.clear();
        asciiOutput = false;
        startNames = null;
        startWords = null;
        for (int i = 0; i < args.length; i++) {
            words(args[i], shown[i]);
        }
    }

    /** A name the user gave a file or folder, as written and as the path it names. */
    static void path(String written, Path path) {
        name(written);
        name(String.valueOf(path.getFileName()));
        for (Path at = path; at != null; at = at.getParent()) {
            name(at.toString());
        }
        // What the user typed after a symbolic link stays in the path the system reports.
        try {
            for (Path part : Path.of(written)) {
                name(part.toString());
            }
        } catch (java.nio.file.InvalidPathException e) {
            // Told where the name is used.
        }
    }

    /** A name the user gave (a file on the memory card, say). */
    static void name(String name) {
        add(NAMES, name, null);
    }

    /** What the command line and the start gave, kept while the console's lines come and go. Guarded by the class. */
    private static Map<String, String> startNames;
    private static Map<String, String> startWords;

    /**
     * A console line the user gave: its words and the names it uses stand beside the command
     * line's until the next line, not for the rest of the run (a long script would otherwise make
     * every printed line look through all of them).
     */
    static synchronized void consoleLine(String line) {
        if (startNames == null) {
            startNames = Map.copyOf(NAMES);
            startWords = Map.copyOf(WORDS);
        }
        NAMES.keySet().retainAll(startNames.keySet());
        WORDS.keySet().retainAll(startWords.keySet());
        words(line, null);
    }

    /**
     * Words the user gave: an argument of the command line or a console line; {@code shown} is how
     * one that held bytes other than UTF-8 reads with those bytes escaped, else null. A refusal
     * quotes an argument whole or a part of it: its parts at "=" and at commas, and its words
     * with letters beyond ASCII.
     */
    static void words(String given, String shown) {
        add(WORDS, given, shown);
        add(WORDS, given.strip(), shown != null ? shown.strip() : null);
        int equals = given.indexOf('=');
        if (equals >= 0) {
            boolean split = shown != null && shown.indexOf('=') >= 0;
            words(given.substring(0, equals), split ? shown.substring(0, shown.indexOf('=')) : null);
            words(given.substring(equals + 1), split ? shown.substring(shown.indexOf('=') + 1) : null);
            return;
        }
        if (given.indexOf(',') >= 0) {
            for (String part : given.split(",")) {
                words(part, null);
            }
            return;
        }
        for (String word : given.strip().split("\\s+")) {
            if (word.chars().anyMatch(c -> c >= 0x80 && Character.isLetter(c))) {
                add(WORDS, word, null);
            }
        }
    }

    private static void add(Map<String, String> into, String text, String shown) {
        if (!text.isEmpty() && text.chars().anyMatch(c -> c >= 0x80)) {
            into.putIfAbsent(text, escaped(shown != null ? shown : text));
        }
    }

    /** The text with each byte beyond ASCII as \xNN. */
    static String escaped(String text) {
        StringBuilder out = new StringBuilder(text.length() + 16);
        for (byte b : text.getBytes(StandardCharsets.UTF_8)) {
            if (b >= 0) {
                out.append((char) b);
            } else {
                out.append(String.format("\\x%02x", b & 0xFF));
            }
        }
        return out.toString();
    }

    /**
     * A line in ASCII: what the user gave escaped ({@link GivenText}), everything else spelled.
     * A given text counts where it stands alone, not as a part of a longer word; where two
     * overlap, the longer one.
     */
    static String ascii(String line) {
        java.util.List<Map.Entry<String, String>> given = new java.util.ArrayList<>(NAMES.entrySet());
        if (line.startsWith("Error:")) {
            given.addAll(WORDS.entrySet());
        }
        given.removeIf(each -> !line.contains(each.getKey()));
        if (given.isEmpty()) {
            return AsciiSpelling.plain(line);
        }
        given.sort((a, b) -> b.getKey().length() - a.getKey().length());
        String[] shown = new String[line.length()];
        int[] ends = new int[line.length()];
        boolean[] taken = new boolean[line.length()];
        for (Map.Entry<String, String> each : given) {
            String text = each.getKey();
            for (int at = line.indexOf(text); at >= 0; at = line.indexOf(text, at + 1)) {
                int end = at + text.length();
                if (!standsAlone(line, at, end) || anyTaken(taken, at, end)) {
                    continue;
                }
                java.util.Arrays.fill(taken, at, end, true);
                shown[at] = each.getValue();
                ends[at] = end;
            }
        }
        StringBuilder out = new StringBuilder(line.length() + 16);
        int plainFrom = 0;
        for (int at = 0; at < line.length(); ) {
            if (shown[at] == null) {
                at++;
                continue;
            }
            out.append(AsciiSpelling.plain(line.substring(plainFrom, at))).append(shown[at]);
            at = ends[at];
            plainFrom = at;
        }
        return out.append(AsciiSpelling.plain(line.substring(plainFrom))).toString();
    }

    private static boolean anyTaken(boolean[] taken, int at, int end) {
        for (int i = at; i < end; i++) {
            if (taken[i]) {
                return true;
            }
        }
        return false;
    }

    private static boolean standsAlone(String line, int at, int end) {
        boolean before = at == 0 || !Character.isLetterOrDigit(line.charAt(at - 1))
                || !Character.isLetterOrDigit(line.charAt(at));
        boolean after = end == line.length() || !Character.isLetterOrDigit(line.charAt(end))
                || !Character.isLetterOrDigit(line.charAt(end - 1));
        return before && after;
    }

    /** The host's lines go out in ASCII ({@link #asciiStream} was asked for). */
    private static volatile boolean asciiOutput;

    /** Whether the host's lines go out in ASCII: a line written past the streams is shown so too. */
    static boolean asciiOutput() {
        return asciiOutput;
    }

    /**
     * A stream that prints what is written to it in ASCII ({@link #ascii}), a line at a
     * time: the host's lines with --ascii or where the output takes ASCII only, whichever command
     * printed them. A stream that is one already is returned as it is.
     */
    static java.io.PrintStream asciiStream(java.io.PrintStream target) {
        asciiOutput = true;
        if (target instanceof AsciiStream) {
            return target;
        }
        try {
            // The default data directory is named by the launcher (or the system's folders) as a user names one.
            java.nio.file.Path data = de.zorvo.zorvovm.platform.HostSettings.defaultDataDirectory().toAbsolutePath();
            GivenText.path(data.toString(), data);
        } catch (RuntimeException e) {
            // A name the system cannot be given is told where the host uses it.
        }
        java.io.OutputStream lines = new java.io.OutputStream() {
            private final java.io.ByteArrayOutputStream line = new java.io.ByteArrayOutputStream();

            @Override
            public synchronized void write(int b) {
                line.write(b);
                if (b == '\n') {
                    pass();
                }
            }

            @Override
            public synchronized void flush() {
                pass();
                target.flush();
            }

            private void pass() {
                if (line.size() > 0) {
                    target.print(GivenText.ascii(line.toString(java.nio.charset.StandardCharsets.UTF_8)));
                    line.reset();
                }
            }
        };
        return new AsciiStream(lines);
    }

    private static final class AsciiStream extends java.io.PrintStream {
        AsciiStream(java.io.OutputStream lines) {
            super(lines, true, java.nio.charset.StandardCharsets.UTF_8);
        }
    }
}
