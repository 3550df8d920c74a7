package de.zorvo.zorvovm;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;

/**
 * The display as lines of text, from the texts and marks the controller drew into its last frame:
 * one line per row of the screen, left to right; the title row underlined; the selected line
 * marked with "&gt;" and check boxes, radio buttons and switches as [x], [ ], (*), ( ), [on], [off];
 * the characters under an editor's cursor come in brackets from the controller.
 */
public final class ScreenText {
    /** Texts whose middles lie closer than this (pixels) stand in one row. */
    private static final int ROW_TOLERANCE = 5;
    /** The title's rule lies below this row. */
    private static final int TITLE_BOTTOM = 16;

    /** The marks that stand for a selected line. */
    private static final List<String> CURSORS = List.of("Bmp_Cursor", "Bmp_SparseCursor");
    /** Marks shown as text where they are drawn. */
    private static final Map<String, String> MARKS = Map.of(
            "Bmp_CheckOn", "[x]", "Bmp_CheckOff", "[ ]", "Bmp_RadioOn", "(*)", "Bmp_RadioOff", "( )",
            "Bmp_ToggleOn", "[on]", "Bmp_ToggleOff", "[off]", "Bmp_SparseChosen", "[x]", "Bmp_SparseStored", "[*]",
            "Bmp_SparseOther", "[ ]");

    private ScreenText() {}

    /** One text or mark of the frame. */
    static final class Item {
        final boolean image;
        final int x;
        final int y;
        final int width;
        final int height;
        final String text;

        Item(boolean image, int x, int y, int width, int height, String text) {
            this.image = image;
            this.x = x;
            this.y = y;
            this.width = width;
            this.height = height;
            this.text = text;
        }

        int middle() {
            return y + height / 2;
        }
    }

    /** The items of the controller's lines ("T x y w h\ttext" or "B x y w h\tname"). */
    static List<Item> parse(String record) {
        List<Item> items = new ArrayList<>();
        for (String line : record.split("\n")) {
            int tab = line.indexOf('\t');
            if (tab < 0) {
                continue;
            }
            String[] head = line.substring(0, tab).split(" ");
            if (head.length != 5) {
                continue;
            }
            items.add(new Item(head[0].equals("B"), Integer.parseInt(head[1]), Integer.parseInt(head[2]),
                    Integer.parseInt(head[3]), Integer.parseInt(head[4]), line.substring(tab + 1)));
        }
        return items;
    }

    /** The controller's screen as text lines, each starting with "> " (selected) or two spaces. */
    public static String render(Controller controller, boolean ascii) {
        return layout(parse(controller.nativeGetScreenText()), ascii);
    }

    static String layout(List<Item> items, boolean ascii) {
        List<Item> texts = new ArrayList<>();
        List<Item> cursors = new ArrayList<>();
        for (Item item : items) {
            if (!item.image) {
                texts.add(item);
            } else if (CURSORS.contains(item.text)) {
                cursors.add(item);
            } else if (MARKS.containsKey(item.text)) {
                texts.add(new Item(false, item.x, item.y, item.width, item.height, MARKS.get(item.text)));
            }
        }
        texts.sort(Comparator.comparingInt(Item::middle).thenComparingInt(i -> i.x));
        List<List<Item>> rows = new ArrayList<>();
        for (Item item : texts) {
            List<Item> last = rows.isEmpty() ? null : rows.get(rows.size() - 1);
            if (last != null && Math.abs(last.get(0).middle() - item.middle()) <= ROW_TOLERANCE) {
                last.add(item);
            } else {
                List<Item> row = new ArrayList<>();
                row.add(item);
                rows.add(row);
            }
        }
        StringBuilder screen = new StringBuilder();
        boolean ruled = false;
        for (List<Item> row : rows) {
            row.sort(Comparator.comparingInt(i -> i.x));
            int top = row.stream().mapToInt(i -> i.y).min().orElse(0);
            int bottom = row.stream().mapToInt(i -> i.y + i.height).max().orElse(0);
            if (!ruled && top >= TITLE_BOTTOM - 1 && screen.length() > 0) {
                screen.append("  ").append("-".repeat(40)).append('\n');
                ruled = true;
            }
            boolean selected = cursors.stream().anyMatch(c -> c.middle() >= top && c.middle() <= bottom);
            StringBuilder line = new StringBuilder(selected ? "> " : "  ");
            int end = Integer.MIN_VALUE;
            for (Item item : row) {
                // Texts apart on the screen stay apart; a label and its value by at least two spaces.
                if (end != Integer.MIN_VALUE) {
                    line.append(item.x - end > 8 ? "   " : " ");
                }
                line.append(item.text);
                end = item.x + item.width;
            }
            screen.append(ascii ? plain(line.toString().stripTrailing()) : line.toString().stripTrailing()).append('\n');
        }
        if (screen.length() == 0) {
            screen.append("  (no text on the screen)\n");
        }
        return screen.toString().stripTrailing();
    }

    /** The characters beyond ASCII that have a spelling of their own, each followed by it. */
    private static final String[] SPELLED = {
        // Signs.
        "\u00b0", "deg ", "\u276f", ">", "\u03a9", "Ohm", "\u2126", "Ohm", "\u00b5", "u", "\u03bc", "u",
        // German umlauts and sharp s.
        "\u00e4", "ae", "\u00f6", "oe", "\u00fc", "ue", "\u00c4", "Ae", "\u00d6", "Oe", "\u00dc", "Ue", "\u00df", "ss",
        // Letters with no accent to drop: dotless i, l and d with stroke, ligatures, o with stroke.
        "\u0131", "i", "\u0141", "L", "\u0142", "l", "\u0110", "D", "\u0111", "d", "\u00e6", "ae", "\u00c6", "Ae",
        "\u0153", "oe", "\u0152", "Oe", "\u00f8", "o", "\u00d8", "O", "\u0401", "Yo", "\u0451", "yo",
        // Typographic punctuation.
        "\u2026", "...", "\u2013", "-", "\u2014", "-", "\u00a0", " ",
        "\u201e", "\"", "\u201c", "\"", "\u201d", "\"", "\u00ab", "\"", "\u00bb", "\"",
        "\u201a", "'", "\u2018", "'", "\u2019", "'",
    };

    /** The Cyrillic letters A to ya (U+0410 to U+044F), in Latin letters as the Bulgarian and Russian
     *  texts read best in one table (the hard sign is the Bulgarian vowel). */
    private static final String[] CYRILLIC = {
        "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
        "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "A", "Y", "", "E", "Yu", "Ya",
        "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "a", "y", "", "e", "yu", "ya",
    };

    private static final java.util.Map<Character, String> SPELLING = new java.util.HashMap<>();

    static {
        for (int i = 0; i < SPELLED.length; i += 2) {
            SPELLING.put(SPELLED[i].charAt(0), SPELLED[i + 1]);
        }
        for (int i = 0; i < CYRILLIC.length; i++) {
            SPELLING.put((char) ('\u0410' + i), CYRILLIC[i]);
        }
    }

    /**
     * The text in ASCII, one rule for everything --ascii prints: the signs spelled out (deg, Ohm,
     * u), German umlauts as ae, oe, ue, Cyrillic and the letters without a base letter in Latin
     * letters, typographic punctuation in its ASCII form, other accented Latin letters without
     * their accent, and whatever else as '?'.
     */
    static String plain(String text) {
        StringBuilder ascii = new StringBuilder();
        for (char c : text.toCharArray()) {
            if (c < 128) {
                ascii.append(c);
                continue;
            }
            String spelled = SPELLING.get(c);
            ascii.append(spelled != null ? spelled : String.valueOf(baseLetter(c)));
        }
        return ascii.toString().replace("deg C", "degC").replace("deg F", "degF");
    }

    /** A Latin letter without its accent (c for c cedilla, C for C caron), else '?'. */
    private static char baseLetter(char c) {
        String decomposed = java.text.Normalizer.normalize(String.valueOf(c), java.text.Normalizer.Form.NFD);
        char base = decomposed.charAt(0);
        return base < 128 && Character.isLetter(base) ? base : '?';
    }

    /** Whether the standard output takes more than ASCII (a UTF-8 locale's); else the host prints ASCII. */
    static boolean outputTakesUnicode() {
        String encoding = System.getProperty("sun.stdout.encoding", Charset.defaultCharset().name());
        return Charset.isSupported(encoding) && Charset.forName(encoding).equals(StandardCharsets.UTF_8);
    }

    /**
     * A stream that prints what is written to it in ASCII ({@link GivenText#ascii}), a line at a
     * time: the host's lines with --ascii or where the output takes ASCII only, whichever command
     * printed them. A stream that is one already is returned as it is.
     */
    static java.io.PrintStream asciiStream(java.io.PrintStream target) {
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
