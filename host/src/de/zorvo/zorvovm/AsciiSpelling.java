package de.zorvo.zorvovm;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;

/**
 * The host's words in plain ASCII, for --ascii and for an output that takes ASCII only: one
 * spelling for everything the host prints (what the user gave is escaped instead, {@link GivenText}).
 */
final class AsciiSpelling {
    private AsciiSpelling() {}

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
}
